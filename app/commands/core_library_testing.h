// The core build the application's tests drive, loaded as the application loads it, and the chained
// registry every stored graph is read through.
#pragma once

#include <dlfcn.h>

#include "app/GraphEditor/registry.h"
#include "app/commands/quorvel_node.h"
#include "core/api/quorvel.h"
#include "object_model/object_factory.h"

namespace dorevezuvi::testing {

using iface::iptr;
namespace api = quorvel::api;

// One core build for the whole program, as the application keeps it.
struct core_library_t {
    core_library_t()
    {
        handle = dlopen(QUORVEL_CORE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        auto create = reinterpret_cast<void (*)(iptr<api::i_quorvel_t>*)>(dlsym(handle, "quorvel_create"));
        if (create)
            create(&root);
    }
    void* handle = nullptr;
    iptr<api::i_quorvel_t> root;
};

inline core_library_t& core()
{
    static core_library_t* library = new core_library_t; // kept to the end: objects of the core outlive tests
    return *library;
}

// The chain the application reads every stored graph through: core, editor, and the wrappers.
inline iptr<iface::i_object_factory_t> chained_registry()
{
    iptr<iface::i_object_factory_t> chain;
    iface::multi_object_factory_t::create(nullptr, {core().root->object_factory(), GraphEditor::create_graph_editor_factory()},
                                          iface::i_object_factory_t::iid, chain.slot());
    register_wrapper_classes(*chain);
    return chain;
}

} // namespace dorevezuvi::testing
