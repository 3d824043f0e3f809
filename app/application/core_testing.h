// The AVX build bound once for a test program, as the start-up binds it.
#pragma once

#include <sstream>

#include "app/application/core_binding.h"

namespace dorevezuvi::testing {

inline const core_binding_t& bound_core()
{
    static core_binding_t* binding = [] {
        auto* made = new core_binding_t; // kept to the end: objects of the core outlive tests
        std::ostringstream log;
        bind_core(log, QUORVEL_CORE_DIR, 11, *made);
        return made;
    }();
    return *binding;
}

} // namespace dorevezuvi::testing
