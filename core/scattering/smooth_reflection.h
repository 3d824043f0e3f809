// Ideal mirror reflection about the shading normal, weighted by a Fresnel term. A delta lobe: it is never
// hit by evaluation and samples its one direction with pdf 1.
#pragma once

#include <cmath>

#include "core/scattering/lobe.h"

namespace quorvel {

template <class Fresnel>
struct specular_reflection : lobe_head_t, lobe_functions_t<specular_reflection<Fresnel>> {
    static constexpr std::uint32_t default_flags = lobe_flags::reflection | lobe_flags::singular;

    spectral_value_t reflectance;
    Fresnel fresnel;

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t&, const vector4_t&, render_context_t&) const
    {
        return lobe_value_t{};
    }

    // The weight carries no cosine: for a delta lobe value and weight coincide.
    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2&, render_context_t&) const
    {
        lobe_sample_t s;
        s.direction = vector4_t{-lo.x, -lo.y, lo.z, 0.0f};
        s.pdf = 1.0f;
        s.weight = fresnel.reflectance(std::fabs(lo.z)) * reflectance;
        if (reverse) {
            s.reverse_weight = s.weight;
            s.reverse_pdf = 1.0f;
        }
        return s;
    }
};

} // namespace quorvel
