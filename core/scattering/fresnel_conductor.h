// The Fresnel reflectance of a conductor with a refraction coefficient n and an absorption coefficient k
// per lane: metals and the flakes of metallic paint.
#pragma once

#include "core/scattering/lobe.h"

namespace quorvel {

struct fresnel_conductor_t {
    spectral_value_t n;
    spectral_value_t k;

    // F at the absolute cosine c, all lanes at once. The perpendicular term is 0/0 only where n = k = 0
    // at c = 0; its limit there is 1.
    spectral_value_t reflectance(float c) const
    {
        const spectral_value_t t = n * n + k * k;
        const spectral_value_t two_nc = (2.0f * c) * n;
        const spectral_value_t a = t * (c * c) + spectral_value_t(1.0f);
        const spectral_value_t par = (a - two_nc) * approx_reciprocal(a + two_nc);
        const spectral_value_t b = t + spectral_value_t(c * c);
        const spectral_value_t below = b + two_nc;
        const spectral_value_t perp = (b - two_nc) * approx_reciprocal(below);
        spectral_value_t result;
        for (int i = 0; i < lanes; ++i)
            result.lane[i] = 0.5f * (par.lane[i] + select_lane(below.lane[i] > 0.0f, perp.lane[i], 1.0f));
        return result;
    }
};

// The coefficients a conductor keeps of its inputs: negative lanes and lanes that are not numbers count as
// 0, and lanes are bounded so that n^2 + k^2 stays finite.
inline spectral_value_t conductor_coefficient(const spectral_value_t& v)
{
    constexpr float largest = 1e15f;
    spectral_value_t r;
    for (int i = 0; i < lanes; ++i)
        r.lane[i] = v.lane[i] > 0.0f ? (v.lane[i] < largest ? v.lane[i] : largest) : 0.0f;
    return r;
}

} // namespace quorvel
