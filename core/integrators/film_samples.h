// Turning an accumulator's output set into one film sample: every output's colour in CIE X, Y, Z.
#pragma once

#include <array>
#include <cstdint>

#include "core/integrators/integrator.h"
#include "core/integrators/path_accumulator.h"

namespace quorvel {

// Film layers: a camera sample's own film sample goes to "eye", light-tracing splats to "light".
constexpr std::int32_t eye_layer = 0;
constexpr std::int32_t light_layer = 1;

// Appends one film sample with one entry per output of `accumulator`, from set `set` times the context's
// path weight, at the list's tail; nothing when the accumulator has no outputs. An output's background set
// (the throughput t with which the path met the background) adds the white's known X, Y, Z plus the
// sample's estimate of (t - 1) times the white: exactly the white for t = 1, and on average t times the
// white for any t (where the path's course does not depend on the wavelengths it carries). An output whose
// light is not finite or has a negative luminance, or whose background throughput is not finite, is written
// as black: the count of such outputs is returned, for the caller's tally of dropped values.
std::int32_t append_film_sample(const path_accumulator_t& accumulator, int set, float film_x, float film_y,
                                float distance_value, float weight, std::int32_t layer,
                                film_sample_list_t& samples, render_context_t& context);

// The colour of the background's white (the illuminant basis white of luminance 1) in CIE X, Y, Z, from
// the shared tables over the sampled wavelengths.
const std::array<float, 3>& background_white_xyz();

// Appends one film sample with a single entry for `output`, the colour of `value` times the context's path
// weight; a colour that is not finite or has a negative component is written as black and reported
// (true) so that the caller can count it.
bool append_single_film_sample(const spectral_value_t& value, std::int32_t output, float film_x, float film_y,
                               float distance_value, film_sample_list_t& samples, render_context_t& context);

} // namespace quorvel
