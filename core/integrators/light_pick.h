// Light picks: the emitter elements chosen once per pass for every pixel-sample record, so that kernels
// start their next-event estimates without a search of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/spectral.h"

namespace quorvel {

struct i_emission_t;
struct light_sample_t;
struct camera_sample_t;

// A position in a piecewise-constant distribution over n cells with cumulative table cdf[0..n].
struct distribution_sample_t {
    std::int32_t index;
    float value;   // continuous, in [0, 1)
    float density; // n times the chosen cell's mass; 0 for a cell without mass
};

// Finds the first cdf entry not below u; its cell is held to [0, n - 1], so u at or past the last entry
// still selects the last cell.
distribution_sample_t sample_distribution_1d(const float* cdf, std::int32_t n, float inv_n, float u);

// What picking an emitter element with one number gives: the element's emitter and element id, the
// probability of the pick (0: nothing picked) and the number remapped into the chosen cell.
struct light_choice_t {
    const i_emission_t* emitter = nullptr;
    std::int32_t element = 0;
    std::int32_t index = 0;
    float probability = 0.0f;
    float remapped_u = 0.0f;
};

// The render's emitter table as the integrators pick from it.
class light_picker_t {
public:
    virtual ~light_picker_t() = default;
    virtual std::int32_t element_count() const = 0;
    virtual light_choice_t pick(float u) const = 0;
};

struct alignas(32) light_pick_t {
    const light_sample_t* sample;
    const i_emission_t* emitter;
    std::int32_t index;
    float density;
};

// One list per pixel-sample record of the pass, each of the integrator's light-sample count; null entries
// pick nothing. The picks live in the pool they were made from.
using light_pick_table_t = std::vector<std::vector<const light_pick_t*>>;

// Fills `table` for `records`: pick j of record i from element j of its 2D array `array_2d` (the pick and
// the light point's first two numbers) and of its 1D array `array_1d` (the third). `context` is pointed
// at each record in turn.
void build_light_picks(light_pick_table_t& table, const std::vector<camera_sample_t>& records,
                       std::int32_t light_samples, std::int32_t array_2d, std::int32_t array_1d,
                       const light_picker_t* lights, render_context_t& context);

} // namespace quorvel
