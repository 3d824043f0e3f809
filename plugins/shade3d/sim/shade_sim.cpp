// shade-sim: a fake Shade3D for tests. It loads the real plug-in library unchanged, checks its exports,
// makes its window and runs a script of user actions over scenes built from JSON:
//   open <scene.json>             open a scene and make it current (the scene-opened notification)
//   switch <n>                    make the n-th open scene (from 0, in opening order) current
//   button <0|1|2>                press render, clear or close in the plug-in's window
//   save <scene.json>             save the current scene (the saving notification), streams included
//   close                         close the current scene (the scene-closed notification)
//   cleanup                       the clean-up notification
//   unload                        release the window and unload the plug-in
// and the driver's shared verbs (plugins/testing/fake_host_driver.h). Every message box and window call goes
// to the log, one line each.
#include <dlfcn.h>

#include <algorithm>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "plugins/testing/fake_host_driver.h"
#include "shade_scene.h"

namespace {

namespace pt = boost::property_tree;

// Drives a plug-in through its window: the constructor binds script verbs to methods, load brings
// up the library and window, and each verb then changes the scene list or calls a notification on
// the window. The shade member is the host side handed to the plug-in; it records the window calls
// that load and press read back. Each pointer in scenes owns one reference, given up in close or
// unload, while shade.current only borrows one of them. The verbs that use the window need load to
// have succeeded first.
struct simulator_t final : fake_host::host_t {
    explicit simulator_t(fake_host::driver_t& driver_) : driver(driver_)
    {
        // These callbacks and the verbs below capture this, so the simulator must stay at one
        // address; main builds it on the heap through make_unique.
        shade.log = [this](const std::string& line) { show(line); };
        shade.message_box = [this](const std::string& caption, const std::string& text, int buttons) {
            // Buttons value 3 means OK and Cancel, so only then is the driver told that the box
            // can be cancelled. Its true or false becomes the SDK's 1 (OK) or 2 (Cancel).
            return driver.show_message(caption, text, buttons == 3) ? 1 : 2;
        };
        for (const char* verb : {"open", "save"})
            driver.add_verb(verb, [this, verb = std::string(verb)](std::istringstream& words) {
                std::string path;
                words >> path;
                verb == "open" ? open(path) : save(path);
            });
        driver.add_verb("switch", [this](std::istringstream& words) {
            std::size_t index = 0;
            words >> index;
            // A missing number leaves the index at 0, the first open scene. With two scenes open,
            // 0 and 1 pass and 2 raises.
            if (index >= scenes.size())
                throw std::runtime_error("no open scene " + std::to_string(index));
            shade.current = scenes[index];
            show("switched " + std::to_string(index));
        });
        driver.add_verb("button", [this](std::istringstream& words) {
            int id = 0;
            words >> id;
            press(id);
        });
        driver.add_verb("close", [this](std::istringstream&) { close(); });
        driver.add_verb("cleanup", [this](std::istringstream&) {
            window->cleanup();
            show("cleaned up");
        });
        driver.add_verb("unload", [this](std::istringstream&) { unload(); });
    }

    fake_host::driver_t& driver;
    void* library = nullptr;
    shade_sim::shade_t shade;
    sxsdk::window_interface* window = nullptr;
    std::vector<shade_sim::scene_t*> scenes;

    void show(const std::string& line) { driver.show(line); }

    void press(int id)
    {
        shade_sim::shade_t::button_t* pressed = nullptr;
        // The loop runs to the end, so if two buttons share an id the later one in the list is
        // pressed.
        for (const auto& button : shade.buttons)
            if (button->id == id)
                pressed = button.get();
        if (!pressed)
            throw std::runtime_error("no button " + std::to_string(id));
        window->pushbutton_clicked(*pressed);
        show("pressed " + std::to_string(id));
    }

    // The cast can't check the signature: T must be the sxsdk.h function type that belongs to this
    // exported name.
    template <class T>
    T symbol(const char* name)
    {
        void* found = dlsym(library, name);
        if (!found)
            throw std::runtime_error(std::string("the plug-in does not export ") + name);
        return reinterpret_cast<T>(found);
    }

    void load(const std::string& path) override
    {
        // RTLD_NOW resolves the library's functions here, so an unresolved one fails the load
        // instead of a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
        // afterwards.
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
        // Set before the window is made, so that the resource lookup is in place once the window
        // starts calling the host.
        shade.find_resource = symbol<sxsdk_find_resource_t>("sxsdk_find_resource");
        // Starts as null so that a create_interface call that stores nothing is noticed below.
        void* made = nullptr;
        symbol<sxsdk_create_interface_t>("create_interface")(sxsdk::window_iid, 0, &made, &shade, nullptr);
        if (!made)
            throw std::runtime_error("the plug-in made no window");
        // The pointer passes through void*, so this cast holds only if the plug-in stored a
        // window_interface pointer, not one to a derived or other base type.
        window = static_cast<sxsdk::window_interface*>(made);
        // Must come before the logging: the size, title and buttons shown next are what the window
        // has asked of the host by the end of this call.
        window->initialize();
        show("window " + std::to_string(shade.window_width) + "x" + std::to_string(shade.window_height) + " \"" +
             shade.window_title + "\" version " + std::to_string(window->get_shade_version()) + " id " +
             shade_sim::uuid_text(window->get_uuid()));
        for (const auto& button : shade.buttons)
            show("button " + std::to_string(button->id) + " " + std::to_string(button->width) + "x" +
                 std::to_string(button->height) + " image " + std::to_string(button->image_width) + "x" +
                 std::to_string(button->image_height) + " " + std::to_string(button->image_bytes) + " bytes");
    }

    // The order matters: the window's code lives in the library, so it is released while the
    // library is still mapped, and dlclose comes last. Pointers are nulled and the list emptied,
    // so a second call does nothing and logs nothing.
    void unload() override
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
        // The new scene's single reference passes to the list. A file that fails to parse raises
        // before this, leaving the list and the current scene as they were.
        auto* scene = shade_sim::make_scene(shade, document);
        scenes.push_back(scene);
        // Made current before the notification, so a plug-in that asks the host during
        // scene_opened finds the new scene there.
        shade.current = scene;
        window->scene_opened(scene);
        show("opened " + path);
    }

    void save(const std::string& path)
    {
        shade_sim::scene_t& scene = current();
        // The notification goes first because the plug-in may store its streams during it;
        // document() then takes the streams as they stand, and the log line reports whether there
        // are any.
        window->scene_saving(&scene);
        pt::write_json(path, scene.document());
        show(std::string("saved ") + path + (scene.streams.empty() ? " without data" : " with data"));
    }

    void close()
    {
        shade_sim::scene_t& scene = current();
        // The plug-in is told while the scene is still alive and current; the reference is dropped
        // only after the scene has left the list.
        window->scene_closed(&scene);
        scenes.erase(std::find(scenes.begin(), scenes.end(), &scene));
        scene.release();
        // Falls back to the most recently opened scene left, not the one used before. With scenes
        // A, B and C open and A current, closing A makes C current.
        shade.current = scenes.empty() ? nullptr : scenes.back();
        show("closed");
    }
};

} // namespace

int main(int argc, char** argv)
{
    return fake_host::run(argc, argv, "shade-sim",
                          [](fake_host::driver_t& driver) { return std::make_unique<simulator_t>(driver); });
}
