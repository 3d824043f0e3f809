// Stand-in for reading the path's medium stack until the integrators define its entries: what the
// dielectric scattering needs of it (the current medium, its precedence level, the medium one level
// below). Until then every path reads as travelling through vacuum: no current medium.
#pragma once

#include <cstdint>
#include <limits>

#include "core/framework/spectral.h"

namespace quorvel {
struct i_medium_t;
}

namespace quorvel::standins {

struct medium_stack_top_t {
    // the medium of the first entry of the highest level; null for vacuum
    i_medium_t* current = nullptr;
    // that level's precedence; the lowest precedence there is when the stack holds no medium
    std::int32_t precedence = std::numeric_limits<std::int32_t>::min();
    // the medium of the first entry of the next lower level; null when there is none (vacuum)
    i_medium_t* below = nullptr;
};

medium_stack_top_t read_medium_stack(const medium_stack_t& stack);

} // namespace quorvel::standins
