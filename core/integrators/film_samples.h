// Turning an accumulator's output set into one film sample: every output's colour in CIE X, Y, Z.
#pragma once

#include <array>
#include <cstdint>

#include "core/integrators/integrator.h"
#include "core/integrators/lpe_symbol.h"
#include "core/integrators/path_accumulator.h"

namespace quorvel {

// Film layers: a camera sample's own film sample goes to "eye", light-tracing splats to "light".
constexpr std::int32_t eye_layer = 0;
constexpr std::int32_t light_layer = 1;

// The background met at the end of a path, into output set `k` of `accumulator` in its current state.
// The camera's own ray that met it through no event (`seen_directly`: no surface passed, no medium crossed
// but a vacuum) is counted for the film sample, which adds the white's known X, Y, Z, of luminance exactly 1,
// so that the coverage over open sky is exactly 0. Every other path adds, as light, the white's values at the
// sample's wavelengths times its throughput: that estimate is unbiased however the path's course depended
// on its wavelengths, and as dim as the throughput.
inline void accumulate_background(path_accumulator_t& accumulator, bool seen_directly,
                                  const spectral_value_t& throughput, int k, const render_context_t& context)
{
    if (accumulator.state() < 0)
        return;
    if (seen_directly)
        accumulator.accumulate_background_seen_directly(k);
    else
        accumulator.accumulate(throughput * context.wavelengths().illuminant_basis()[basis_white], k);
}

// The background as the last event of a path, into output set 0: the event walked from the current state in
// a state of its own, which its accumulation then leaves.
inline void add_background_event(path_accumulator_t& accumulator, bool seen_directly,
                                 const spectral_value_t& throughput, const render_context_t& context)
{
    accumulator.push_state();
    accumulator.move(lpe_background, lpe_none, lpe_symbol_t());
    accumulate_background(accumulator, seen_directly, throughput, 0, context);
    accumulator.pop_state();
}

// Appends one film sample with one entry per output of `accumulator`, from set `set` times the context's
// path weight, plus the white's known X, Y, Z for each time the output's background set counts the
// background seen directly, at the list's tail; nothing when the accumulator has no outputs. An output whose
// light is not finite or has a negative luminance is written as black: the count of such outputs is
// returned, for the caller's tally of dropped values.
std::int32_t append_film_sample(const path_accumulator_t& accumulator, int set, float film_x, float film_y,
                                float distance_value, float weight, std::int32_t layer,
                                film_sample_list_t& samples, render_context_t& context);

// The colour of the background's white (the illuminant basis white of luminance 1) in CIE X, Y, Z, from
// the shared tables over the sampled wavelengths.
const std::array<float, 3>& background_white_xyz();

// Appends one film sample for a kernel that files its light under one output: one entry for each output of
// `accumulator`, as append_film_sample makes it from set `set` (the background the kernel met along the path
// it walked the automaton by), with the colour of `value` times the context's path weight added to the entry
// of `output` (an entry of its own when no rule set gives `output`). A colour that is not finite or has a
// negative component is left out: the count of values left out is returned, for the caller's tally.
std::int32_t append_light_film_sample(const spectral_value_t& value, std::int32_t output,
                                      const path_accumulator_t& accumulator, int set, float film_x, float film_y,
                                      float distance_value, film_sample_list_t& samples, render_context_t& context);

} // namespace quorvel
