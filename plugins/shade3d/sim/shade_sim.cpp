// shade-sim: a fake Shade3D for tests. It loads the real plug-in library unchanged, checks its exports,
// makes its window and runs a script of user actions over scenes built from JSON:
//   open <scene.json>             open a scene and make it current (the scene-opened notification)
//   switch <n>                    make the n-th open scene (from 0, in opening order) current
//   button <0|1|2>                press render, clear or close in the plug-in's window
//   save <scene.json>             save the current scene (the saving notification), streams included
//   close                         close the current scene (the scene-closed notification)
//   cleanup                       the clean-up notification
//   answer <ok|cancel>            how the user answers the next message boxes
//   wait-file <path> <seconds>    wait until a file exists (for the application's frame)
//   move-file <from> <to>         rename a file, so that the next wait sees a fresh one
//   unload                        release the window and unload the plug-in
// Every message box and window call goes to the log, one line each.
#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include <boost/property_tree/json_parser.hpp>

#include "shade_scene.h"

namespace {

namespace pt = boost::property_tree;

struct simulator_t {
    explicit simulator_t(std::ostream& out) : log(out) {}
    std::ostream& log;
    void* library = nullptr;
    shade_sim::shade_t shade;
    sxsdk::window_interface* window = nullptr;
    std::vector<shade_sim::scene_t*> scenes;
    int answer = 1;

    void show(const std::string& line) { log << line << std::endl; }

    template <class T>
    T symbol(const char* name)
    {
        void* found = dlsym(library, name);
        if (!found)
            throw std::runtime_error(std::string("the plug-in does not export ") + name);
        return reinterpret_cast<T>(found);
    }

    void load(const std::string& path)
    {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
        show(std::string("plug-in ") + symbol<sxsdk_get_name_t>("get_name")() + " " +
             shade_sim::uuid_text(symbol<sxsdk_get_uuid_t>("get_uuid")()));
        show(std::string("resident ") + (symbol<sxsdk_is_resident_t>("is_resident")() ? "true" : "false"));
        const char* group = symbol<sxsdk_get_group_name_t>("get_group_name")();
        show(std::string("group ") + (group ? group : "none"));
        if (!symbol<sxsdk_has_interface_t>("has_interface")(sxsdk::window_iid))
            throw std::runtime_error("the plug-in has no window");
        shade.find_resource = symbol<sxsdk_find_resource_t>("sxsdk_find_resource");
        void* made = nullptr;
        symbol<sxsdk_create_interface_t>("create_interface")(sxsdk::window_iid, 0, &made, &shade, nullptr);
        if (!made)
            throw std::runtime_error("the plug-in made no window");
        window = static_cast<sxsdk::window_interface*>(made);
        window->initialize();
        show("window " + std::to_string(shade.window_width) + "x" + std::to_string(shade.window_height) + " \"" +
             shade.window_title + "\" version " + std::to_string(window->get_shade_version()) + " id " +
             shade_sim::uuid_text(window->get_uuid()));
        for (const auto& button : shade.buttons)
            show("button " + std::to_string(button->id) + " " + std::to_string(button->width) + "x" +
                 std::to_string(button->height) + " image " + std::to_string(button->image_width) + "x" +
                 std::to_string(button->image_height) + " " + std::to_string(button->image_bytes) + " bytes");
    }

    void unload()
    {
        if (window) {
            window->release();
            window = nullptr;
        }
        for (auto* scene : scenes)
            scene->release();
        scenes.clear();
        shade.current = nullptr;
        if (library) {
            dlclose(library);
            library = nullptr;
            show("unloaded");
        }
    }

    shade_sim::scene_t& current()
    {
        if (!shade.current)
            throw std::runtime_error("no scene is open");
        return *shade.current;
    }

    void open(const std::string& path)
    {
        pt::ptree document;
        pt::read_json(path, document);
        auto* scene = shade_sim::make_scene(shade, document);
        scenes.push_back(scene);
        shade.current = scene;
        window->scene_opened(scene);
        show("opened " + path);
    }

    void save(const std::string& path)
    {
        shade_sim::scene_t& scene = current();
        window->scene_saving(&scene);
        pt::write_json(path, scene.document());
        show(std::string("saved ") + path + (scene.streams.empty() ? " without data" : " with data"));
    }

    void close()
    {
        shade_sim::scene_t& scene = current();
        window->scene_closed(&scene);
        scenes.erase(std::find(scenes.begin(), scenes.end(), &scene));
        scene.release();
        shade.current = scenes.empty() ? nullptr : scenes.back();
        show("closed");
    }

    void run(std::istream& script)
    {
        for (std::string line; std::getline(script, line);) {
            std::istringstream words(line);
            std::string verb;
            if (!(words >> verb) || verb[0] == '#')
                continue;
            if (verb == "open" || verb == "save") {
                std::string path;
                words >> path;
                verb == "open" ? open(path) : save(path);
            } else if (verb == "switch") {
                std::size_t index = 0;
                words >> index;
                if (index >= scenes.size())
                    throw std::runtime_error("no open scene " + std::to_string(index));
                shade.current = scenes[index];
                show("switched " + std::to_string(index));
            } else if (verb == "button") {
                int id = 0;
                words >> id;
                shade_sim::shade_t::button_t* pressed = nullptr;
                for (const auto& button : shade.buttons)
                    if (button->id == id)
                        pressed = button.get();
                if (!pressed)
                    throw std::runtime_error("no button " + std::to_string(id));
                window->pushbutton_clicked(*pressed);
                show("pressed " + std::to_string(id));
            } else if (verb == "close") {
                close();
            } else if (verb == "cleanup") {
                window->cleanup();
                show("cleaned up");
            } else if (verb == "answer") {
                std::string which;
                words >> which;
                answer = which == "cancel" ? 2 : 1;
            } else if (verb == "wait-file") {
                std::string path;
                double seconds = 0;
                words >> path >> seconds;
                const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
                while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                show(std::string("file ") + (std::filesystem::exists(path) ? "present " : "missing ") + path);
            } else if (verb == "move-file") {
                std::string from, to;
                words >> from >> to;
                std::filesystem::rename(from, to);
                show("moved " + from);
            } else if (verb == "unload") {
                unload();
            } else {
                throw std::runtime_error("unknown script line: " + line);
            }
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: shade-sim <plug-in library> <script> [log]\n";
        return 2;
    }
    std::ofstream log_file;
    if (argc > 3)
        log_file.open(argv[3], std::ios::app);
    std::ostream& log = argc > 3 ? static_cast<std::ostream&>(log_file) : std::cout;
    simulator_t simulator(log);
    simulator.shade.log = [&simulator](const std::string& line) { simulator.show(line); };
    simulator.shade.message_box = [&simulator](const std::string& caption, const std::string& text, int buttons) {
        std::string shown = text;
        for (std::size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at))
            shown.replace(at, 1, "\\n");
        simulator.show("message " + caption + " | " + shown + " | " + (buttons == 3 ? "ok-cancel" : "ok"));
        return buttons == 3 ? simulator.answer : 1;
    };
    try {
        simulator.load(argv[1]);
        std::ifstream script(argv[2]);
        if (!script)
            throw std::runtime_error(std::string("cannot read the script ") + argv[2]);
        simulator.run(script);
        simulator.unload();
    } catch (const std::exception& error) {
        simulator.show(std::string("error ") + error.what());
        simulator.unload();
        return 1;
    }
    return 0;
}
