// modo-sim: a fake Modo for tests. It exports the SDK layer's host side, loads the real plug-in library
// unchanged through its module entry, builds scenes from JSON and runs a script of user actions:
//   init                         run "quorvel.init"
//   do [<type>]                  run "quorvel.do", with the attribute "type" when given
//   time <seconds>               move the time slider
//   channel <item> <name> <val>  set a channel of an item of the current scene (the listeners hear it)
//   open <scene.json>            open a scene file; it becomes the current scene ("scene.open")
//   save                         write the current scene back to its file ("scene.save")
//   save-as <scene.json>         write it under a new name, which it keeps ("scene.saveAs")
//   close                        destroy the current scene; the one opened before it becomes current
//   exit                         destroy every scene, shut the module down and unload it
// and the driver's shared verbs (plugins/testing/fake_host_driver.h).
// Every dialog and event goes to the log, one line each.
#include <dlfcn.h>

#include <fstream>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "host_model.h"
#include "plugins/testing/fake_host_driver.h"
#include "scene_json.h"

namespace {

namespace pt = boost::property_tree;
using modo_standin::host;

struct open_scene_t {
    std::unique_ptr<modo_standin::scene_t> scene;
    pt::ptree document;
};

struct simulator_t final : fake_host::host_t {
    explicit simulator_t(fake_host::driver_t& driver_) : driver(driver_)
    {
        host().message = [this](const std::string& title, const std::string& text, bool ok_cancel) {
            return driver.show_message(title, text, ok_cancel);
        };
        driver.add_verb("init", [this](std::istringstream&) { run_command("quorvel.init"); });
        driver.add_verb("do", [this](std::istringstream& words) {
            std::string type;
            if (words >> type)
                run_command("quorvel.do", {{0u, type}});
            else
                run_command("quorvel.do");
        });
        driver.add_verb("time", [this](std::istringstream& words) {
            words >> host().time;
            show("time " + std::to_string(host().time));
        });
        driver.add_verb("channel", [this](std::istringstream& words) {
            std::string item, name, value;
            words >> item >> name >> value;
            channel(item, name, value);
        });
        driver.add_verb("open", [this](std::istringstream& words) {
            std::string path;
            words >> path;
            open(path);
        });
        driver.add_verb("save", [this](std::istringstream&) { save("", "scene.save"); });
        driver.add_verb("save-as", [this](std::istringstream& words) {
            std::string path;
            words >> path;
            save(path, "scene.saveAs");
        });
        driver.add_verb("close", [this](std::istringstream&) { close(); });
        driver.add_verb("exit", [this](std::istringstream&) { unload(); });
    }

    fake_host::driver_t& driver;
    void* library = nullptr;
    CLxModule module;
    std::vector<open_scene_t> scenes;

    void show(const std::string& line) { driver.show(line); }

    void load(const std::string& path) override
    {
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
        auto entry = reinterpret_cast<LXtModuleCreate>(dlsym(library, "_ILxModule_Create"));
        if (!entry)
            throw std::runtime_error("the plug-in has no module entry");
        show(std::string("module ") + (LXx_OK(entry(&module)) ? "loaded" : "failed"));
        for (const auto& [name, server] : host().servers)
            show("server " + name);
    }

    void unload() override
    {
        if (!library)
            return;
        while (!scenes.empty())
            close();
        host().shut_down();
        dlclose(library);
        library = nullptr;
        show("unloaded");
    }

    void make_current()
    {
        host().current_scene = scenes.empty() ? nullptr : scenes.back().scene.get();
    }

    void run_command(const std::string& name, const std::vector<std::pair<unsigned, std::string>>& attributes = {})
    {
        show("command " + name + (host().execute(name, attributes) ? " done" : " unknown"));
    }

    void open(const std::string& path)
    {
        std::ifstream in(path);
        if (!in)
            throw std::runtime_error("cannot read the scene " + path);
        open_scene_t opened;
        opened.scene = modo_sim::read_scene(in, opened.document);
        opened.scene->file_name = path;
        scenes.push_back(std::move(opened));
        make_current();
        show("opened " + path);
        run_command("scene.open");
    }

    void save(const std::string& path, const char* command)
    {
        if (scenes.empty())
            throw std::runtime_error("no scene to save");
        auto& current = scenes.back();
        const std::string target = path.empty() ? current.scene->file_name.value_or("") : path;
        if (target.empty())
            throw std::runtime_error("the scene has no file name");
        pt::write_json(target, current.document);
        current.scene->file_name = target;
        show("saved " + target);
        run_command(command);
    }

    void close()
    {
        if (scenes.empty())
            return;
        host().notify_scene_destroyed(*scenes.back().scene);
        show("closed " + scenes.back().scene->file_name.value_or("(untitled)"));
        scenes.pop_back();
        make_current();
    }

    void channel(const std::string& item_name, const std::string& name, const std::string& value)
    {
        if (scenes.empty())
            throw std::runtime_error("no scene");
        modo_standin::item_t* item = scenes.back().scene->find(item_name);
        if (!item)
            throw std::runtime_error("no item " + item_name);
        std::istringstream text(value);
        modo_standin::value_t set;
        if (text >> set.d && text.eof()) {
            set.kind = set.d == double(int(set.d)) ? modo_standin::value_t::integer : modo_standin::value_t::real;
            set.i = int(set.d);
        } else {
            set.kind = modo_standin::value_t::text;
            set.s = value;
        }
        item->set_channel(name, set);
        // the document written back on save keeps the new value
        if (auto items = scenes.back().document.get_child_optional("items"))
            for (auto& entry : *items)
                if (entry.second.get<std::string>("name", "") == item_name)
                    entry.second.put_child(pt::ptree::path_type("channels/" + name, '/'), pt::ptree(value));
        host().notify_channel(*item, name);
        show("channel " + item_name + " " + name);
    }
};

} // namespace

int main(int argc, char** argv)
{
    return fake_host::run(argc, argv, "modo-sim",
                          [](fake_host::driver_t& driver) { return std::make_unique<simulator_t>(driver); });
}
