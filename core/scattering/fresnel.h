// Fresnel terms of the dielectric lobes: the exact unpolarised reflectance of a smooth interface between
// two dielectrics for every lane at once, and the term that reflects everything.
#pragma once

#include <cmath>

#include "core/scattering/lobe.h"

namespace quorvel {

struct fresnel_dielectric_t {
    // The index on the side the light arrives from over the index on the far side, per lane.
    spectral_value_t eta;

    // F at the absolute cosine c of the arriving direction; 1 in lanes with total internal reflection.
    spectral_value_t reflectance(float c) const
    {
        const float s2 = std::fmax(0.0f, 1.0f - c * c);
        spectral_value_t e_c, k, ct;
        for (int i = 0; i < lanes; ++i) {
            const float kk = 1.0f - eta.lane[i] * eta.lane[i] * s2;
            k.lane[i] = kk > 0.0f ? kk : 0.0f;
            ct.lane[i] = std::sqrt(k.lane[i]);
            e_c.lane[i] = eta.lane[i] * c;
        }
        const spectral_value_t r_s = (e_c - ct) * approx_reciprocal(ct + e_c);
        const spectral_value_t r_p = (spectral_value_t(c) - eta * ct) * approx_reciprocal(spectral_value_t(c) + eta * ct);
        const spectral_value_t f = 0.5f * (r_s * r_s + r_p * r_p);
        spectral_value_t result;
        for (int i = 0; i < lanes; ++i)
            result.lane[i] = select_lane(k.lane[i] == 0.0f, 1.0f, f.lane[i]);
        return result;
    }

    // F from the cosines on both sides, when the caller knows the refracted one; symmetric in them.
    spectral_value_t reflectance(float cos_1, float cos_2) const
    {
        const spectral_value_t e1 = eta * cos_1, e2 = eta * cos_2;
        const spectral_value_t r_s = (e1 - spectral_value_t(cos_2)) * approx_reciprocal(e1 + spectral_value_t(cos_2));
        const spectral_value_t r_p = (spectral_value_t(cos_1) - e2) * approx_reciprocal(spectral_value_t(cos_1) + e2);
        return 0.5f * (r_s * r_s + r_p * r_p);
    }
};

// Reflects everything at every angle: the glossy lobe of surfaces described by colours alone.
struct fresnel_none_t {
    spectral_value_t reflectance(float) const { return spectral_value_t(1.0f); }
};

} // namespace quorvel
