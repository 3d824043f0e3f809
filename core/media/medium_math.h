// Arithmetic that every medium shares: attenuation that stays defined on infinite segments and for
// coefficients from bad input, and the clamps of the media's scalar plugs.
#pragma once

#include <cfloat>
#include <cmath>

#include "core/framework/wavelength_math.h"
#include "core/framework/wavelengths.h"

namespace quorvel {

// fmax and fmin as comparisons, so that they stay in registers instead of calling the C library where
// the instruction set has no NaN-aware maximum: a NaN argument yields the other one, as with std::fmax.
inline float lane_fmax(float a, float b) { return a > b || b != b ? a : b; }
inline float lane_fmin(float a, float b) { return a < b || b != b ? a : b; }

// A coefficient as the media use it: negative and NaN lanes are 0, infinite ones the largest float, so
// that a product with a distance of 0 is 0 rather than NaN.
inline float held_coefficient(float sigma)
{
    // written as comparisons, which become the vector max and min
    const float positive = sigma > 0.0f ? sigma : 0.0f;
    return positive < FLT_MAX ? positive : FLT_MAX;
}
inline spectral_value_t held_coefficients(spectral_value_t sigma)
{
    for (int i = 0; i < lanes; ++i)
        sigma.lane[i] = held_coefficient(sigma.lane[i]);
    return sigma;
}

// e^(-sigma d) for sigma >= 0 and d >= 0 (either may be infinite): exactly 1 where sigma is 0, whatever
// the distance (a lane that does not attenuate transmits fully, also to infinity, instead of 0 x inf),
// and exactly 0 once the exponent passes the float range.
inline float attenuation(float sigma, float d)
{
    const float x = sigma * d;
    const float e = lane_exp(-x);
    return select_lane(sigma > 0.0f, select_lane(x < 87.0f, e, 0.0f), 1.0f);
}
inline spectral_value_t attenuation(const spectral_value_t& sigma, float d)
{
    spectral_value_t result;
    for (int i = 0; i < lanes; ++i)
        result.lane[i] = attenuation(sigma.lane[i], d);
    return result;
}

// sigma e^(-sigma d), 0 where sigma is 0: the density of a free flight of rate sigma ending at d.
inline float flight_density(float sigma, float d) { return sigma * attenuation(sigma, d); }

inline float largest(const spectral_value_t& v)
{
    float m = v.lane[0];
    for (int i = 1; i < lanes; ++i)
        m = lane_fmax(m, v.lane[i]);
    return m;
}

// A scalar plug's value held to [low, high]; NaN takes `fallback`.
inline float held_value(float value, float low, float high, float fallback)
{
    return std::isnan(value) ? fallback : std::fmin(high, std::fmax(low, value));
}

// The length of a segment; a NaN or inverted range is empty.
inline float segment_length(float t_near, float t_far)
{
    const float d = t_far - t_near;
    return d > 0.0f ? d : 0.0f;
}

} // namespace quorvel
