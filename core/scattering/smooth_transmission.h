// Ideal refraction through a smooth interface between two dielectrics, weighted by what the Fresnel term
// does not reflect. A dispersing path is first reduced to its primary lane, whose index bends it.
#pragma once

#include <cmath>

#include "core/scattering/lobe.h"

namespace quorvel {

// When the relative index differs between lanes (a lane that is not a number counts as different), the
// path keeps only its primary lane, which then carries the estimate of all N: the context weight becomes
// N there and 0 elsewhere. Returns the primary lane.
inline int collapse_to_primary_lane(const spectral_value_t& eta, render_context_t& context)
{
    int p = context.pixel_sample ? context.pixel_sample->wavelengths.selected_lane : 0;
    p = p < 0 ? 0 : p >= lanes ? lanes - 1 : p;
    bool same = true;
    for (int i = 0; i < lanes; ++i)
        same = same && eta.lane[i] == eta.lane[0];
    if (!same) {
        context.lane_weight = spectral_value_t(0.0f);
        context.lane_weight.lane[p] = static_cast<float>(lanes);
    }
    return p;
}

// a / b where b is positive; 0 where a direction in the shading plane leaves nothing to divide by.
inline float ratio_or_zero(float a, float b) { return b > 0.0f ? a / b : 0.0f; }

template <class Fresnel>
struct specular_transmission : lobe_head_t, lobe_functions_t<specular_transmission<Fresnel>> {
    static constexpr std::uint32_t default_flags = lobe_flags::transmission | lobe_flags::singular;

    spectral_value_t transmittance;
    Fresnel fresnel;

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t&, const vector4_t&, render_context_t&) const
    {
        return lobe_value_t{};
    }

    // The plain weight carries the squared index ratio (radiance is compressed into the denser medium),
    // the adjoint one the ratio of cosines.
    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2&, render_context_t& context) const
    {
        lobe_sample_t s;
        const float e = fresnel.eta.lane[collapse_to_primary_lane(fresnel.eta, context)];
        const float k = 1.0f - e * e * (1.0f - lo.z * lo.z);
        // total internal reflection in the primary lane (or an index that is not a number): no direction
        if (!(k >= 0.0f))
            return s;
        const float ct = std::sqrt(k);
        s.direction = vector4_t{-e * lo.x, -e * lo.y, lo.z > 0.0f ? -ct : ct, 0.0f};
        s.pdf = 1.0f;
        const float cos_o = std::fabs(lo.z);
        const spectral_value_t x = (spectral_value_t(1.0f) - fresnel.reflectance(cos_o, ct)) * transmittance;
        const spectral_value_t squared = x * (e * e);
        s.weight = adjoint ? x * ratio_or_zero(cos_o, ct) : squared;
        if (reverse) {
            s.reverse_weight = adjoint ? squared : x * ratio_or_zero(ct, cos_o);
            s.reverse_pdf = 1.0f;
        }
        return s;
    }
};

} // namespace quorvel
