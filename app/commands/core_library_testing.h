// The core build the application's tests drive, loaded as the application loads it, and the chained
// registry every stored graph is read through.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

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
        if (!handle) {
            const char* reason = dlerror();
            failure = std::string("the core build does not load: ") + (reason ? reason : QUORVEL_CORE_LIBRARY);
            return;
        }
        auto create = reinterpret_cast<void (*)(iptr<api::i_quorvel_t>*)>(dlsym(handle, "quorvel_create"));
        if (create)
            create(&root);
        if (!root)
            failure = std::string("the core build ") + QUORVEL_CORE_LIBRARY + " makes no root";
    }
    void* handle = nullptr;
    iptr<api::i_quorvel_t> root;
    std::string failure;
};

inline core_library_t& core()
{
    static core_library_t* library = new core_library_t; // kept to the end: objects of the core outlive tests
    return *library;
}

// A core that does not load fails the test where one must be there: under CI, and wherever the build made
// the file (a broken build must not pass as skipped). Only a tree without the file skips.
inline bool core_must_load()
{
    const char* ci = std::getenv("CI");
    return (ci && std::strcmp(ci, "true") == 0) || std::filesystem::exists(QUORVEL_CORE_LIBRARY);
}

// For a fixture's SetUp: fails or skips the test when the core is not there.
#define QUORVEL_REQUIRE_CORE()                                                                                \
    do {                                                                                                      \
        if (!::dorevezuvi::testing::core().root) {                                                            \
            if (::dorevezuvi::testing::core_must_load())                                                      \
                FAIL() << ::dorevezuvi::testing::core().failure;                                              \
            GTEST_SKIP() << ::dorevezuvi::testing::core().failure;                                            \
        }                                                                                                     \
    } while (false)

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
