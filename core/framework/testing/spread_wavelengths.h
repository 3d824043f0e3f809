// The path wavelengths that tests and benchmarks draw at: spread evenly over the range, lane weight 1.
#pragma once

#include "core/framework/wavelengths.h"

namespace quorvel::testing {

// Fills `sample`'s wavelengths with lane i at (i + 1/2) / lanes of the range and points `context` at it.
inline void spread_wavelengths(pixel_sample_head_t& sample, render_context_t& context)
{
    spectral_value_t u;
    for (int i = 0; i < lanes; ++i)
        u.lane[i] = (i + 0.5f) / lanes;
    fill_wavelength_set(sample.wavelengths, u, 0.0f);
    context.pixel_sample = &sample;
    context.lane_weight = spectral_value_t(1.0f);
}

} // namespace quorvel::testing
