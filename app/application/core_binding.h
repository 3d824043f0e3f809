// Loading the render-core build that the processor runs, its engine root, and the chained class registry
// through which every stored object graph of the application is read.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/api/quorvel.h"
#include "object_model/interfaces.h"

namespace dorevezuvi {

// folder + "/" + name + ".so", or null; last_error_text then says why.
void* load_library(const std::string& folder, const std::string& name);
void* get_symbol(void* module, const char* name);
// The text of the calling thread's last loader error; "No error message has been recorded" when none.
std::string last_error_text();
std::uint32_t active_processor_count();

// Chains the core registry with the editor's and the scene-description registries and registers the
// application's three wrapper classes in the chain.
iface::iptr<iface::i_object_factory_t> make_chained_registry(const iface::iptr<iface::i_object_factory_t>& core_registry);

struct core_binding_t {
    void* module = nullptr; // never unloaded
    iface::iptr<quorvel::api::i_quorvel_t> engine_root;
    iface::iptr<iface::i_object_factory_t> core_registry;
    iface::iptr<iface::i_object_factory_t> object_factory; // the chained registry
};

// The start-up's binding step for a processor of `level`, its lines written to `log`; every failure shows
// its message and returns false.
bool bind_core(std::ostream& log, const std::string& app_folder, std::uint32_t level, core_binding_t& binding);

} // namespace dorevezuvi
