// The media a path point lies in: levels of nested volumes keyed by medium precedence, kept in the
// render context's pool. A shadow ray works on a pushed copy of the level, so its crossings never reach
// the path's own.
#pragma once

#include <climits>
#include <cstdint>

#include "core/framework/wavelengths.h"

namespace quorvel {

struct i_instance_t;
struct i_medium_t;

// Levels a stack holds: a kernel uses two (the path and its shadow rays).
constexpr int medium_stack_levels = 5;

// Instances of equal precedence are ordered by their index in the scene (-1 for the scene's null
// instance), which survives saving and reloading where an address would not.
void medium_stack_reset(medium_stack_t& stack, std::int32_t precedence, std::int32_t instance_index,
                        const i_instance_t* instance, i_medium_t* medium);
// Crossing the boundary of an instance that carries `medium`: entering when it is not on the level,
// leaving when it is.
void medium_stack_toggle(medium_stack_t& stack, std::int32_t instance_index, const i_instance_t* instance,
                         i_medium_t* medium);
// A copy of the current level becomes the current level; std::length_error past the last level.
void medium_stack_push(medium_stack_t& stack);
void medium_stack_pop(medium_stack_t& stack);

// What a surface between two media reads of the current level: the current medium and its precedence,
// and the medium of the next lower precedence (null where there is none, which reads as vacuum).
struct medium_sides_t {
    i_medium_t* current = nullptr;
    std::int32_t precedence = INT32_MIN;
    i_medium_t* below = nullptr;
};
medium_sides_t current_medium_sides(const medium_stack_t& stack);

// The medium of the lowest-indexed instance of the highest precedence; null on an empty level.
i_medium_t* current_medium(const medium_stack_t& stack);
const i_instance_t* current_medium_instance(const medium_stack_t& stack);

} // namespace quorvel
