// rhino-sim: a fake Rhino for tests. It exports the SDK stand-in, loads the real plug-in library unchanged,
// checks its exports, builds documents from JSON and runs a script of user actions:
//   open <document.json> [read-flags <n>]    open a document (the plug-in reads its stored data, then the
//                                             end-of-open notification)
//   new                                       a new empty document (the new-document notification)
//   save <document.json> [write-flags <n>]   save: ask the plug-in, let it write, store its bytes (hex)
//   render | cleanup | close                  the plug-in's commands, run by the user
//   script <render|cleanup|close>             the same command run from a script
//   unload                                    unload the plug-in
// and the driver's shared verbs (plugins/testing/fake_host_driver.h). Every message box, command result and
// callback result goes to the log, one line each.
#include <dlfcn.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include <boost/property_tree/json_parser.hpp>

#include "document_json.h"
#include "plugins/testing/fake_host_driver.h"
#include "rhinoSdk.h"

namespace {

namespace pt = boost::property_tree;

std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) {
        const auto code = unsigned(c);
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            // The shift binds tighter than the or: 0xe9 gives 0xc0 | 3 = 0xc3, then 0x80 | 0x29 =
            // 0xa9. This is the reverse of wide() in the document reader.
            out += char(0xc0 | code >> 6);
            out += char(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += char(0xe0 | code >> 12);
            out += char(0x80 | (code >> 6 & 0x3f));
            out += char(0x80 | (code & 0x3f));
        } else {
            out += char(0xf0 | code >> 18);
            out += char(0x80 | (code >> 12 & 0x3f));
            out += char(0x80 | (code >> 6 & 0x3f));
            out += char(0x80 | (code & 0x3f));
        }
    }
    return out;
}

struct simulator_t final : fake_host::host_t {
    explicit simulator_t(fake_host::driver_t& driver_) : driver(driver_)
    {
        // This handler and the verbs capture this, so the simulator must stay at one address; main
        // creates it on the heap.
        rhino_standin::message_box() = [this](HWND, const std::wstring& text, const std::wstring& caption, unsigned type) {
            const bool ok_cancel = type == MB_OKCANCEL;
            return driver.show_message(narrow(caption), narrow(text), ok_cancel) ? IDOK : IDCANCEL;
        };
        // The empty document already exists here, since members are initialised before the
        // constructor body. Commands thus have a document before any open or new.
        rhino_standin::set_current_document(document.get());
        for (const char* verb : {"open", "save"})
            driver.add_verb(verb, [this, verb = std::string(verb)](std::istringstream& words) {
                std::string path, flag_word;
                // The defaults hold when the line ends after the path: an extraction from a stream
                // that has run out leaves flags unchanged, so a bare open passes 2 and a bare save
                // 0.
                unsigned flags = verb == "open" ? 2u : 0u;
                words >> path >> flag_word >> flags;
                verb == "open" ? open(path, flags) : save(path, flags);
            });
        driver.add_verb("new", [this](std::istringstream&) { new_document(); });
        for (const char* verb : {"render", "cleanup", "close"})
            driver.add_verb(verb, [this, verb = std::string(verb)](std::istringstream&) { command(verb, true); });
        driver.add_verb("script", [this](std::istringstream& words) {
            std::string which;
            words >> which;
            command(which, false);
        });
        driver.add_verb("unload", [this](std::istringstream&) { unload(); });
    }

    fake_host::driver_t& driver;
    void* library = nullptr;
    CRhinoPlugIn* plug_in = nullptr;
    std::unique_ptr<CRhinoDoc> document = std::make_unique<CRhinoDoc>();
    pt::ptree tree;

    void show(const std::string& line) { driver.show(line); }

    template <class T>
    T symbol(const char* name)
    {
        // T must match the function's real signature, because the cast below cannot check it. A
        // missing export throws, which ends load() at that point.
        void* found = dlsym(library, name);
        if (!found)
            throw std::runtime_error(std::string("the plug-in does not export ") + name);
        return reinterpret_cast<T>(found);
    }

    void load(const std::string& path) override
    {
        // RTLD_NOW resolves the functions at once, so one that the host does not export fails here
        // and not in the middle of a script. Static objects in the library run their constructors
        // during this call.
        library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
        show("sdk " + std::to_string(symbol<int (*)()>("RhinoPlugInSdkVersion")()) + " " +
             std::to_string(symbol<int (*)()>("RhinoPlugInSdkServiceRelease")()));
        show("plug-in " + narrow(symbol<const wchar_t* (*)()>("RhinoPlugInName")()) + " " +
             narrow(symbol<const wchar_t* (*)()>("RhinoPlugInId")()));
        // Read after dlopen, because the plug-in object enters itself in the registry when it is
        // constructed.
        plug_in = rhino_standin::loaded_plug_in();
        if (!plug_in)
            throw std::runtime_error("the library made no plug-in object");
        if (auto* application = rhino_standin::application_object())
            application->InitInstance();
        show(std::string("loaded ") + (plug_in->OnLoadPlugIn() ? "true" : "false"));
    }

    void unload() override
    {
        // Makes a second unload do nothing.
        if (!plug_in)
            return;
        // Both callbacks run code from the library, so they must come before dlclose.
        plug_in->OnUnloadPlugIn();
        if (auto* application = rhino_standin::application_object())
            application->ExitInstance();
        plug_in = nullptr;
        dlclose(library);
        library = nullptr;
        show("unloaded");
    }

    void set_document(std::unique_ptr<CRhinoDoc> next)
    {
        // The old document is destroyed by this assignment and clears its own registry entry; the
        // next line then enters the new one.
        document = std::move(next);
        rhino_standin::set_current_document(document.get());
    }

    void open(const std::string& path, unsigned read_flags)
    {
        // Reading goes into locals first, so a file that cannot be parsed or built throws with the
        // old document and tree still in place.
        pt::ptree next_tree;
        auto next = rhino_sim::read_document(path, next_tree);
        tree = next_tree;
        set_document(std::move(next));
        if (auto data = tree.get_optional<std::string>("plugin_data")) {
            ON_BinaryArchive archive(rhino_sim::from_hex(*data));
            CRhinoFileReadOptions options;
            options.m_flags = read_flags;
            show(std::string("read ") + (plug_in->ReadDocument(*document, archive, options) ? "true" : "false"));
        }
        for (auto* watcher : rhino_standin::watchers())
            if (watcher->IsEnabled())
                watcher->OnEndOpenDocument(*document, nullptr, false, false);
        show("opened " + path);
    }

    void new_document()
    {
        tree = pt::ptree();
        set_document(std::make_unique<CRhinoDoc>());
        for (auto* watcher : rhino_standin::watchers())
            if (watcher->IsEnabled())
                watcher->OnNewDocument(*document);
        show("new");
    }

    void save(const std::string& path, unsigned write_flags)
    {
        CRhinoFileWriteOptions options;
        options.m_flags = write_flags;
        // Old data goes first; otherwise a plug-in that declines to write would leave the bytes of
        // an earlier save in the file.
        tree.erase("plugin_data");
        const bool asked = plug_in->CallWriteDocument(options) != 0;
        show(std::string("write asked ") + (asked ? "true" : "false"));
        if (asked) {
            ON_BinaryArchive archive;
            const bool written = plug_in->WriteDocument(*document, archive, options) != 0;
            show(std::string("written ") + (written ? "true" : "false") + " " + std::to_string(archive.Bytes().size()));
            // Bytes from a write that answered false are dropped, and an empty result leaves no
            // plugin_data, so a later open does not call ReadDocument.
            if (written && !archive.Bytes().empty())
                tree.put("plugin_data", rhino_sim::to_hex(archive.Bytes()));
        }
        // What is saved is the tree as it was read, plus plugin_data; changes made to the document
        // objects do not reach the file.
        pt::write_json(path, tree);
        show("saved " + path);
    }

    // The plug-in's command for a verb: "render" runs QuorvelRhinoRender.
    void command(const std::string& verb, bool interactive)
    {
        // Only the first letter is raised and the rest is kept, so the verb must otherwise match
        // the command name's case.
        const std::wstring name = L"QuorvelRhino" + std::wstring(1, wchar_t(std::toupper(verb[0]))) +
                                  std::wstring(verb.begin() + 1, verb.end());
        for (auto* command : rhino_standin::commands())
            if (name == command->EnglishCommandName()) {
                CRhinoCommandContext context;
                context.m_doc = document.get();
                context.m_interactive = interactive;
                const auto result = command->RunCommand(context);
                show("command " + narrow(name) + " " + std::to_string(int(result)));
                // Stops at the first match; the exception after the loop is reached only when no
                // registered command has the name.
                return;
            }
        throw std::runtime_error("no command " + narrow(name));
    }
};

} // namespace

int main(int argc, char** argv)
{
    return fake_host::run(argc, argv, "rhino-sim",
                          [](fake_host::driver_t& driver) { return std::make_unique<simulator_t>(driver); });
}
