// The pass-through lobe: a path continues along its own direction, tinted by a transmittance. Invisible
// materials and see-through parts of surfaces use it.
#pragma once

#include "core/scattering/lobe.h"

namespace quorvel {

struct straight_transmission_t : lobe_head_t, lobe_functions_t<straight_transmission_t> {
    static constexpr std::uint32_t default_flags = lobe_flags::transmission | lobe_flags::straight;

    spectral_value_t transmittance;

    // Only the exactly opposite direction (within 2^-16) passes; both forms are the same.
    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& lo, const vector4_t& li, render_context_t&) const
    {
        lobe_value_t v;
        if (dot3(lo, li) <= -1.0f + bsdf_epsilon) {
            v.value = transmittance;
            v.pdf = 1.0f;
        }
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2&, render_context_t&) const
    {
        lobe_sample_t s;
        s.direction = -lo;
        s.pdf = 1.0f;
        s.weight = transmittance;
        s.reverse_weight = transmittance;
        s.reverse_pdf = 1.0f;
        return s;
    }
};

} // namespace quorvel
