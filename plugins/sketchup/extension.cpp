// The SketchUp extension's entry: the module Quorvel with its twelve functions, the toolbar and the observer
// classes, and one record per model owning the model's host adapter and host-link client. Built three times;
// the builds differ in the name of their entry and in the folder made current for the scripts.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "integration/client.h"
#include "integration/message.h"
#include "integration/text.h"
#include "ruby_calls.h"
#include "sketchup_host.h"

#ifndef QUORVEL_SKETCHUP_ENTRY
#error "the build names its entry"
#endif
#ifndef QUORVEL_SKETCHUP_PLUGIN_DATA_FOLDER
#define QUORVEL_SKETCHUP_PLUGIN_DATA_FOLDER 0
#endif

namespace QuorvelSketchUp {

namespace {

using QuorvelIntegration::i_client_t;

class QuorvelSketchUpPlugin {
public:
    QuorvelSketchUpPlugin(sketchup_host_t* host, i_client_t* client) : host_(host), client_(client) {}
    // The client goes first: while it quits the application it may still ask the adapter for the owner
    // of its message boxes.
    ~QuorvelSketchUpPlugin()
    {
        client_->release();
        host_->release();
    }
    QuorvelSketchUpPlugin(const QuorvelSketchUpPlugin&) = delete;
    QuorvelSketchUpPlugin& operator=(const QuorvelSketchUpPlugin&) = delete;

    sketchup_host_t* host() const { return host_; }
    i_client_t* client() const { return client_; }

private:
    sketchup_host_t* host_;
    i_client_t* client_;
};

using plugin_ptr = std::shared_ptr<QuorvelSketchUpPlugin>;

// Entries are never erased: an empty one still marks a model that has been seen.
std::map<VALUE, plugin_ptr>& plugin_records()
{
    static std::map<VALUE, plugin_ptr> records;
    return records;
}

std::mutex plugin_mutex;
// Set while a model-level function runs: a modal box lets SketchUp run the toolbar again on this same
// thread, and that nested call must not wait for the lock its caller holds.
bool plugin_busy = false;
// The models that have an entry, kept alive so that no later model can take the VALUE of one collected.
VALUE kept_models = Qnil;
std::thread::id ruby_thread;
std::atomic<bool> ruby_running{false};

VALUE active_model() { return call(top_constant("Sketchup"), "active_model"); }

plugin_ptr get_plugin(VALUE model)
{
    auto& records = plugin_records();
    auto entry = records.find(model);
    if (entry == records.end()) {
        rb_ary_push(kept_models, model);
        entry = records.emplace(model, nullptr).first;
    }
    if (!entry->second) {
        sketchup_host_t* host = create_sketchup_host();
        if (!host)
            throw std::bad_alloc();
        i_client_t* client = nullptr;
        try {
            client = QuorvelIntegration::create_client(host);
        } catch (...) {
            host->release();
            throw;
        }
        entry->second = std::make_shared<QuorvelSketchUpPlugin>(host, client);
    }
    return entry->second;
}

VALUE get_data_dictionary(VALUE model) { return call(model, "attribute_dictionary", {new_string("QuorvelRT"), Qtrue}); }

void delete_data_dictionary(VALUE model)
{
    const VALUE dictionaries = call(model, "attribute_dictionaries");
    if (!NIL_P(dictionaries))
        call(dictionaries, "delete", {new_string("QuorvelRT")});
}

void init_plugin(VALUE model)
{
    if (plugin_records().count(model))
        return;
    get_plugin(model)->client()->update(&model);
    VALUE dictionary = get_data_dictionary(model);
    get_plugin(model)->client()->load_data(&dictionary);
    evaluate("Sketchup.active_model.add_observer(QuorvelModelObserver.new)\n"
             "Sketchup.active_model.materials.add_observer(QuorvelMaterialsObserver.new)\n");
}

void drop_plugin(VALUE model)
{
    auto& records = plugin_records();
    const auto entry = records.find(model);
    if (entry == records.end() || !entry->second)
        return;
    const plugin_ptr record = entry->second;
    record->client()->close();
    entry->second.reset();
}

// A new or opened model replaces the one before it, and quitting ends every model: each record still
// live is dropped, so that no application is left without the model it belonged to.
void drop_every_plugin()
{
    for (auto& [model, record] : plugin_records())
        if (record)
            drop_plugin(model);
}

// A model-level function: under plugin_mutex, nothing when a call of this thread already holds it.
template <class Body>
VALUE model_function(Body&& body)
{
    if (plugin_busy)
        return Qtrue;
    outcome_t outcome;
    {
        std::lock_guard<std::mutex> hold(plugin_mutex);
        plugin_busy = true;
        outcome = capture([&] {
            const VALUE model = active_model();
            if (!NIL_P(model))
                body(model);
        });
        plugin_busy = false;
    }
    return finish(outcome);
}

// An event function: without the lock, on the active model's record.
template <class Body>
VALUE event_function(Body&& body)
{
    return guarded([&] {
        const VALUE model = active_model();
        if (!NIL_P(model))
            body(*get_plugin(model)->host());
    });
}

VALUE new_model(VALUE) { return model_function([](VALUE) { drop_every_plugin(); }); }
VALUE open_model(VALUE) { return model_function([](VALUE) { drop_every_plugin(); }); }
VALUE quit(VALUE) { return model_function([](VALUE) { drop_every_plugin(); }); }

VALUE pre_save_model(VALUE)
{
    return model_function([](VALUE model) {
        const plugin_ptr record = get_plugin(model);
        const bool fetched = record->client()->fetch_data();
        delete_data_dictionary(model);
        if (fetched) {
            VALUE dictionary = get_data_dictionary(model);
            record->client()->save_data(&dictionary);
        }
    });
}

VALUE render(VALUE)
{
    return model_function([](VALUE model) {
        init_plugin(model);
        get_plugin(model)->client()->render(&model);
    });
}

VALUE clear(VALUE)
{
    return model_function([](VALUE model) {
        init_plugin(model);
        if (get_plugin(model)->client()->clear(&model)) {
            get_plugin(model)->client()->close();
            drop_plugin(model);
        }
    });
}

VALUE close(VALUE)
{
    return model_function([](VALUE model) {
        init_plugin(model);
        get_plugin(model)->client()->close();
    });
}

VALUE entity_modified(VALUE, VALUE entity)
{
    return event_function([&](sketchup_host_t& host) { host.entity_modified(entity); });
}

VALUE parent_entity_modified(VALUE, VALUE parent, VALUE entity_id)
{
    return event_function([&](sketchup_host_t& host) { host.parent_entity_modified(parent, entity_id); });
}

VALUE material_modified(VALUE, VALUE material)
{
    return event_function([&](sketchup_host_t& host) { host.material_modified(material); });
}

VALUE tool_state_changed(VALUE, VALUE name, VALUE id, VALUE state)
{
    return event_function([&](sketchup_host_t& host) { host.tool_state_changed(name, id, state); });
}

VALUE active_path_changed(VALUE, VALUE path)
{
    return event_function([&](sketchup_host_t& host) { host.active_path_changed(path); });
}

// The client's boxes are SketchUp's: UI.messagebox on the interpreter's thread. The client's receive
// thread never calls Ruby; its boxes go to the standard error stream with the default answer.
int host_message_box(void* owner, const std::wstring& caption, const std::wstring& text, int buttons)
{
    using namespace QuorvelIntegration;
    const bool with_cancel = (buttons & message_cancel) != 0;
    if (!ruby_running || std::this_thread::get_id() != ruby_thread) {
        std::cerr << wide_to_utf8(caption) << ": " << wide_to_utf8(text) << std::endl;
        return with_cancel ? message_cancel : message_ok;
    }
    (void)owner;
    int answer = message_cancel;
    const outcome_t outcome = capture([&] {
        const VALUE ui = top_constant("UI");
        const VALUE type = constant(rb_cObject, with_cancel ? "MB_OKCANCEL" : "MB_OK");
        const VALUE chosen = call(ui, "messagebox", {new_string(wide_to_utf8(text)), type, new_string(wide_to_utf8(caption))});
        if (chosen == constant(rb_cObject, "IDOK"))
            answer = message_ok;
    });
    if (outcome.state)
        rb_set_errinfo(Qnil);
    return answer;
}

// Ruby ends: the records still held are disposed of while the interpreter can still be asked anything.
void on_ruby_end(VALUE)
{
    std::lock_guard<std::mutex> hold(plugin_mutex);
    const outcome_t outcome = capture([] {
        for (auto& [model, record] : plugin_records())
            record.reset();
    });
    (void)outcome;
    ruby_running = false;
}

// The folder made current for the scripts. SketchUp 2013 and 2014 keep an extension's data beside its
// module file; SketchUp 8 keeps it in "QuorvelSketchUp" of its own plug-in folder, the folder it requires
// its extensions from, which holds the module file. Either way the folder follows from the module's own
// file, never from the process's program (here the Ruby interpreter, not the host).
std::string module_folder()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&module_folder), &info) || !info.dli_fname)
        return ".";
    const std::filesystem::path own_folder = std::filesystem::absolute(info.dli_fname).parent_path();
#if QUORVEL_SKETCHUP_PLUGIN_DATA_FOLDER
    return (own_folder / "QuorvelSketchUp").string();
#else
    return own_folder.string();
#endif
}

const char* const toolbar_script = R"RUBY(
quorvel_toolbar = UI::Toolbar.new("Quorvel RT")
quorvel_command = UI::Command.new("Quorvel Render") { Quorvel.render }
quorvel_command.small_icon = "icons/render16.png"
quorvel_command.large_icon = "icons/render.png"
quorvel_command.tooltip = "Render"
quorvel_command.status_bar_text = "Render with Quorvel"
quorvel_command.menu_text = "Render with Quorvel"
quorvel_toolbar.add_item(quorvel_command)
quorvel_command = UI::Command.new("Clear Quorvel") { Quorvel.clear }
quorvel_command.small_icon = "icons/clear16.png"
quorvel_command.large_icon = "icons/clear.png"
quorvel_command.tooltip = "Clear"
quorvel_command.status_bar_text = "Clear Quorvel data"
quorvel_command.menu_text = "Clear Quorvel"
quorvel_command.set_validation_proc { MF_ENABLED }
quorvel_toolbar.add_item(quorvel_command)
quorvel_command = UI::Command.new("Close Quorvel") { Quorvel.close }
quorvel_command.small_icon = "icons/close16.png"
quorvel_command.large_icon = "icons/close.png"
quorvel_command.tooltip = "Close"
quorvel_command.status_bar_text = "Close Quorvel"
quorvel_command.menu_text = "Close Quorvel"
quorvel_toolbar.add_item(quorvel_command)
quorvel_toolbar.show
)RUBY";

const char* const observer_script = R"RUBY(
class QuorvelModelObserver < Sketchup::ModelObserver
  def onPreSaveModel(app)
    Quorvel.preSaveModel
  end
  def onActivePathChanged(model)
    Quorvel.activePathChanged(model.active_path)
  end
end
class QuorvelEntitiesObserver < Sketchup::EntitiesObserver
  def onElementAdded(entities, entity)
    Quorvel.entityModified(entities.parent)
  end
  def onElementModified(entities, entity)
    Quorvel.entityModified(entity)
  end
  def onElementRemoved(entities, entity_id)
    Quorvel.parentEntityModified(entities.parent, entity_id)
  end
end
class QuorvelMaterialsObserver < Sketchup::MaterialsObserver
  def onMaterialChange(materials, material)
    Quorvel.materialModified(material)
  end
  def onMaterialRemove(materials, material)
    Quorvel.materialModified(material)
  end
end
class QuorvelToolsObserver < Sketchup::ToolsObserver
  def onActiveToolChanged(tools, tool_name, tool_id)
  end
  def onToolStateChanged(tools, tool_name, tool_id, tool_state)
    Quorvel.toolStateChanged(tool_name, tool_id, tool_state)
  end
end
class DorevezUviObserver < Sketchup::AppObserver
  def onNewModel(app)
    Quorvel.newModel
  end
  def onOpenModel(model)
    Quorvel.openModel
  end
  def onQuit()
    Quorvel.quit()
  end
end
$quorvelEntitiesObserver = QuorvelEntitiesObserver.new
Sketchup.add_observer(DorevezUviObserver.new)
)RUBY";

using function_t = VALUE (*)(ANYARGS);

void define_module()
{
    const VALUE module = rb_define_module("Quorvel");
    rb_define_module_function(module, "newModel", reinterpret_cast<function_t>(new_model), 0);
    rb_define_module_function(module, "openModel", reinterpret_cast<function_t>(open_model), 0);
    rb_define_module_function(module, "quit", reinterpret_cast<function_t>(quit), 0);
    rb_define_module_function(module, "preSaveModel", reinterpret_cast<function_t>(pre_save_model), 0);
    rb_define_module_function(module, "render", reinterpret_cast<function_t>(render), 0);
    rb_define_module_function(module, "clear", reinterpret_cast<function_t>(clear), 0);
    rb_define_module_function(module, "close", reinterpret_cast<function_t>(close), 0);
    rb_define_module_function(module, "entityModified", reinterpret_cast<function_t>(entity_modified), 1);
    rb_define_module_function(module, "parentEntityModified", reinterpret_cast<function_t>(parent_entity_modified), 2);
    rb_define_module_function(module, "materialModified", reinterpret_cast<function_t>(material_modified), 1);
    rb_define_module_function(module, "toolStateChanged", reinterpret_cast<function_t>(tool_state_changed), 3);
    rb_define_module_function(module, "activePathChanged", reinterpret_cast<function_t>(active_path_changed), 1);
}

} // namespace

} // namespace QuorvelSketchUp

extern "C" __attribute__((visibility("default"))) void QUORVEL_SKETCHUP_ENTRY()
{
    using namespace QuorvelSketchUp;
    define_module();
    kept_models = rb_ary_new();
    rb_gc_register_address(&kept_models);
    ruby_thread = std::this_thread::get_id();
    ruby_running = true;
    QuorvelIntegration::set_message_function(host_message_box);
    rb_set_end_proc(on_ruby_end, Qnil);
    const outcome_t outcome = capture([] {
        // The folder goes to Ruby as a string of its own, never spliced into Ruby text.
        call(rb_cDir, "chdir", {new_string(module_folder())});
        evaluate(toolbar_script);
        evaluate(observer_script);
    });
    finish(outcome);
}
