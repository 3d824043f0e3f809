// Straight transmission through a thin slice of dielectric: what the Fresnel term does not reflect,
// attenuated along the path through the slice, without bending or shifting the ray.
#pragma once

#include <cmath>

#include "core/scattering/lobe.h"
#include "core/scattering/smooth_transmission.h"

namespace quorvel {

template <class Fresnel>
struct thin_transmission : lobe_head_t, lobe_functions_t<thin_transmission<Fresnel>> {
    static constexpr std::uint32_t default_flags = lobe_flags::transmission | lobe_flags::straight;

    // ln of the transmittance through a thickness of 1, so that any path length costs one exponential
    spectral_value_t log_transmittance;
    Fresnel fresnel;
    float thickness = 0.0f;

    // A (1 - F) for the outside cosine c. At c = 0 (a shading normal tilted against the geometric one) the
    // path through the slice is endless and the Fresnel term reflects everything: nothing passes.
    spectral_value_t value_at(float c, render_context_t& context) const
    {
        if (!(c > 0.0f))
            return spectral_value_t(0.0f);
        const float e_h = fresnel.eta.lane[collapse_to_primary_lane(fresnel.eta, context)];
        const float t = std::sqrt(std::fmax(0.0f, 1.0f - e_h * e_h * std::fmax(0.0f, 1.0f - c * c)));
        const spectral_value_t e_c = fresnel.eta * c, e_t = fresnel.eta * t;
        const spectral_value_t r1 = (e_c - spectral_value_t(t)) * approx_reciprocal(e_c + spectral_value_t(t));
        const spectral_value_t r2 = (spectral_value_t(c) - e_t) * approx_reciprocal(spectral_value_t(c) + e_t);
        const spectral_value_t passed = spectral_value_t(1.0f) - 0.5f * (r1 * r1 + r2 * r2);
        const float length = thickness * approx_reciprocal(c);
        spectral_value_t attenuation;
        for (int i = 0; i < lanes; ++i) {
            // an endless path through a clear slice (inf * 0) keeps everything; exp stays finite
            const float x = length * log_transmittance.lane[i];
            attenuation.lane[i] = std::exp(select_lane(x == x, x < 88.0f ? x : 88.0f, 0.0f));
        }
        return attenuation * passed;
    }

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& lo, const vector4_t& li, render_context_t& context) const
    {
        lobe_value_t v;
        if (dot3(lo, li) <= -1.0f + bsdf_epsilon) {
            v.value = value_at(std::fabs(adjoint ? li.z : lo.z), context);
            v.pdf = 1.0f;
        }
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2&, render_context_t& context) const
    {
        lobe_sample_t s;
        s.direction = -lo;
        s.pdf = 1.0f;
        s.weight = value_at(std::fabs(lo.z), context);
        if (reverse) {
            s.reverse_weight = s.weight;
            s.reverse_pdf = 1.0f;
        }
        return s;
    }
};

} // namespace quorvel
