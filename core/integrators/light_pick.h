// Light picks: the emitter elements chosen once per pass for every pixel-sample record, so that kernels
// start their next-event estimates without a search of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/wavelengths.h"

namespace quorvel {

struct i_emission_t;
struct light_sample_t;
struct camera_sample_t;
class emission_sampler_t;

// A picked emitter element: the emitter's prepared sample, the element's position in the emission
// sampler, the probability of the pick, and the element's instance and id there (what a light point
// drawn from it is named by).
struct alignas(32) light_pick_t {
    const light_sample_t* sample;
    const i_emission_t* emitter;
    std::int32_t index;
    float density;
    std::int32_t instance;
    std::int32_t element;
};

// Picks an emitter element with uv[0], prepares its light sample from the remapped number, uv[1] and `u3`,
// and fills `pick`; false when nothing can be picked (no elements, a pick without mass or without an
// emitter, no light sample).
bool pick_light(const emission_sampler_t& lights, const sml::float2& uv, float u3, light_pick_t& pick,
                render_context_t& context);

// One list per pixel-sample record of the pass, each of the integrator's light-sample count; null entries
// pick nothing. The picks live in the pool they were made from.
using light_pick_table_t = std::vector<std::vector<const light_pick_t*>>;

// Fills `table` for `records`: pick j of record i from element j of its 2D array `array_2d` (the pick and
// the light point's first two numbers) and of its 1D array `array_1d` (the third). `context` is pointed
// at each record in turn.
void build_light_picks(light_pick_table_t& table, const std::vector<camera_sample_t>& records,
                       std::int32_t light_samples, std::int32_t array_2d, std::int32_t array_1d,
                       const emission_sampler_t* lights, render_context_t& context);

} // namespace quorvel
