// The render core's builds are shared libraries beside the program; one is loaded for the life of the process.
#include "app/application/core_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include "app/GraphEditor/registry.h"
#include "app/application/cpu_level.h"
#include "app/application/message_box.h"
#include "app/commands/quorvel_node.h"
#include "integration/object_factory.h"
#include "object_model/object_factory.h"

namespace dorevezuvi {
namespace {

// Each thread keeps its own text, so a failed load on one thread cannot replace what another is
// about to report. A successful call does not clear it, so it describes the latest failure only
// right after a null result.
thread_local std::string last_error;

void record_loader_error()
{
    // dlerror clears the message as it returns it, so it is called once and the result kept. Null
    // must not reach the string assignment and becomes empty text instead.
    const char* text = dlerror();
    last_error = text ? text : "";
}

using create_function_t = void (*)(iface::iptr<quorvel::api::i_quorvel_t>*);

} // namespace

void* load_library(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "/" + name + ".so";
    // RTLD_NOW resolves every symbol at load, so a build with an unresolved function fails here,
    // where bind_core can still fall back, and not at a later call. RTLD_LOCAL keeps its names out
    // of other libraries' lookups; the entry is found through the handle.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        record_loader_error();
    return module;
}

void* get_symbol(void* module, const char* name)
{
    // Drops any older pending message, so that the text recorded below belongs to this lookup.
    dlerror();
    void* symbol = dlsym(module, name);
    if (!symbol)
        record_loader_error();
    return symbol;
}

std::string last_error_text()
{
    return last_error.empty() ? "No error message has been recorded" : last_error;
}

std::uint32_t active_processor_count()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, which the cast alone would turn into 4294967295 processors.
    return count > 0 ? std::uint32_t(count) : 1u;
}

iface::iptr<iface::i_object_factory_t> make_chained_registry(const iface::iptr<iface::i_object_factory_t>& core_registry)
{
    // every reader of a transfer or of host project data resolves the scene-description classes here
    iface::iptr<iface::i_object_factory_t> scene_description;
    QuorvelIntegration::register_integration_factory(nullptr, iface::i_object_factory_t::iid, scene_description.slot());
    iface::iptr<iface::i_object_factory_t> chain;
    iface::multi_object_factory_t::create(nullptr,
                                          {core_registry, GraphEditor::create_graph_editor_factory(), scene_description},
                                          iface::i_object_factory_t::iid, chain.slot());
    // These classes are registered in the chain itself, so it has to exist first.
    register_wrapper_classes(*chain);
    return chain;
}

bool bind_core(std::ostream& log, const std::string& app_folder, std::uint32_t level, core_binding_t& binding)
{
    log << "CPU info: " << level << '\n';
    const auto build = core_build_for_level(level);
    if (!build) {
        log << "Failed to find a suitable Quorvel library" << '\n';
        log.flush();
        show_message("The CPU doesn't support the required features", "Message");
        return false;
    }
    // The line is left open for "done" or "failed" to finish it, and flushed before the load: if
    // loading ends the process, the log still names the build.
    log << build->log_text << std::flush;
    void* module = load_library(app_folder, build->library);
    if (!module) {
        log << "failed, error: " << last_error_text() << '\n';
        log << "Loading baseline SSE3..." << std::flush;
        // Only levels of 5 and up get this far, so the processor can run the baseline build.
        module = load_library(app_folder, "quorvel-sse3");
        if (!module) {
            const std::string error = last_error_text();
            log << "failed, error: " << error << '\n';
            log.flush();
            show_message("Failed to load Quorvel library, error: " + error, "Message");
            return false;
        }
    }
    log << "done" << '\n';
    // Set before the entry is looked up: after a false return module may be non-null while
    // engine_root is still empty.
    binding.module = module;

    log << "Getting symbol from dll..." << std::flush;
    auto create = reinterpret_cast<create_function_t>(get_symbol(module, "quorvel_create"));
    if (!create) {
        // A build without its entry is as unusable as a missing one.
        const std::string error = last_error_text();
        log << "Failed to get symbol from dll!" << '\n';
        log.flush();
        show_message("Failed to load Quorvel library, error: " + error, "Message");
        return false;
    }
    log << "done" << '\n';

    log << "Creating Quorvel object factory..." << std::flush;
    create(&binding.engine_root);
    if (!binding.engine_root)
        throw std::runtime_error("quorvel_create returned no engine root");
    binding.core_registry = binding.engine_root->object_factory();
    log << "done" << '\n';
    binding.object_factory = make_chained_registry(binding.core_registry);
    log.flush();
    return true;
}

} // namespace dorevezuvi
