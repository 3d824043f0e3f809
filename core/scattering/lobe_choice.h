// How composite and mixed scattering functions weigh their lobes or children and pick one of them with
// one uniform number: one rule for both.
#pragma once

#include "core/framework/wavelengths.h"

namespace quorvel {

// The weight of a lobe in a choice made by evaluation: the mean of value / pdf times the context weight,
// raised to 0 when negative or NaN (a lobe of pdf 0 is never chosen).
inline float selection_weight(const spectral_value_t& value, float pdf, const spectral_value_t& context_weight)
{
    const float t = mean(value / pdf * context_weight);
    return t > 0.0f ? t : 0.0f;
}

// The weight of a lobe in a choice made by sampling: the mean of its sample weight times the context
// weight, unclamped, so that a NaN weight spoils the total and the choice gives nothing.
inline float selection_weight(const spectral_value_t& weight, const spectral_value_t& context_weight)
{
    return mean(weight * context_weight);
}

// The index of the entry that u in [0, 1) picks in proportion to the weights t[0..n) of total `total`:
// entries of weight not above 0 are skipped; rounding that walks past the end keeps the last positive
// entry. -1 when the total is not positive (or NaN).
inline int choose_lobe(const float* t, int n, float total, float u)
{
    if (!(total > 0.0f))
        return -1;
    float x = u * total;
    int candidate = -1;
    for (int i = 0; i < n; ++i) {
        if (!(t[i] > 0.0f))
            continue;
        candidate = i;
        x -= t[i];
        if (x < 0.0f)
            break;
    }
    return candidate;
}

} // namespace quorvel
