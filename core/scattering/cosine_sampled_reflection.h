// Reflection lobes of the form colour * shape(wa, wb) * |cos| / pi, sampled by the cosine: the two velvet
// lobes. A lobe supplies `shape(a, b)`, its factor for light going from b to a in forward transport; the
// adjoint forms use shape(b, a).
#pragma once

#include <cmath>

#include "core/scattering/lambertian.h"
#include "core/scattering/lobe.h"

namespace quorvel {

template <class Lobe>
struct cosine_sampled_reflection : lobe_head_t, lobe_functions_t<Lobe> {
    static constexpr std::uint32_t default_flags = lobe_flags::reflection | lobe_flags::diffuse;

    spectral_value_t colour;

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& lo, const vector4_t& li, render_context_t&) const
    {
        lobe_value_t v;
        if (lo.z * li.z > 0.0f) {
            v.pdf = std::fabs(li.z) * inv_pi_f;
            const float shape = adjoint ? self().shape(li, lo) : self().shape(lo, li);
            v.value = colour * (shape * (adjoint ? std::fabs(lo.z) : std::fabs(li.z)) * inv_pi_f);
        }
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2& u2, render_context_t&) const
    {
        lobe_sample_t s;
        float cos_i;
        s.direction = cosine_hemisphere(u2, cos_i);
        // to the first direction's side: the forward forms turn the whole direction, the adjoint ones mirror it
        if (lo.z < 0.0f)
            s.direction = adjoint ? vector4_t{s.direction.x, s.direction.y, -s.direction.z, 0.0f} : -s.direction;
        s.pdf = cos_i * inv_pi_f;
        const vector4_t& li = s.direction;
        if (lo.z * li.z > 0.0f) {
            const spectral_value_t c = colour * (adjoint ? self().shape(li, lo) : self().shape(lo, li));
            s.weight = adjoint ? c * (lo.z / li.z) : c;
            if (reverse) {
                s.reverse_weight = adjoint ? c : c * (li.z / lo.z);
                s.reverse_pdf = std::fabs(lo.z) * inv_pi_f;
            }
        }
        return s;
    }

private:
    const Lobe& self() const { return static_cast<const Lobe&>(*this); }
};

// Back scattering: strongest where the two directions meet, (clamped cosine between them)^k.
struct minnaert_t : cosine_sampled_reflection<minnaert_t> {
    float exponent = 0.0f;

    float shape(const vector4_t& a, const vector4_t& b) const
    {
        const float d = dot3(a, b);
        return std::pow(d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f, exponent);
    }
};

// Horizon scattering: a sheen that rises as the first direction nears the tangent plane, (1 - |cos|)^(e/2).
struct velvety_t : cosine_sampled_reflection<velvety_t> {
    float exponent = 0.0f;

    float shape(const vector4_t& a, const vector4_t&) const
    {
        return std::pow(std::sqrt(std::fmax(0.0f, 1.0f - std::fabs(a.z))), exponent);
    }
};

} // namespace quorvel
