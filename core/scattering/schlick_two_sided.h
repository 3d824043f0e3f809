// A thin translucent sheet: a diffuse base with a coat of its own on each face. The reflection lobe
// answers with the coat of the face both directions lie on; the transmission lobe passes the base
// through both coats.
#pragma once

#include "core/framework/float_math.h"
#include "core/scattering/schlick_coating.h"

namespace quorvel {

// Coated glossy-over-diffuse reflection on both faces (front: the side of Ns). Flags 17.
struct schlick_two_sided_reflection_t : lobe_head_t, lobe_functions_t<schlick_two_sided_reflection_t> {
    static constexpr std::uint32_t default_flags = lobe_flags::reflection | lobe_flags::glossy;

    spectral_value_t Rd;
    schlick_coat_t front;
    schlick_coat_t back;

    const schlick_coat_t& coat_of(bool below) const { return below ? back : front; }

    // V(a, b) / c_b, with the glossy term and Fresnel loss on either face.
    spectral_value_t symmetric_value(const schlick_coat_t& coat, const vector4_t& a, const vector4_t& b,
                                     const vector4_t& h) const
    {
        const float c_a = std::fabs(a.z), c_b = std::fabs(b.z);
        const spectral_value_t diffuse = Rd * coat.transmittance(c_a, c_b) * inv_pi_f;
        const spectral_value_t F = schlick_fresnel(coat.R0, std::fabs(dot3(b, h)));
        return (spectral_value_t(1.0f) - F) * diffuse + F * coat.glossy(c_a, c_b, h);
    }

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& a, const vector4_t& b, render_context_t&) const
    {
        lobe_value_t v;
        if (!(a.z * b.z > 0.0f))
            return v;
        const vector4_t h = approx_normalize(a + b);
        const schlick_coat_t& coat = coat_of(!(h.z > 0.0f));
        v.pdf = coat.pdf(std::fabs(b.z), std::fabs(dot3(a, h)), h);
        v.value = symmetric_value(coat, a, b, h) * std::fabs(adjoint ? a.z : b.z);
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& a, const sml::float2& u2, render_context_t&) const
    {
        lobe_sample_t s;
        const bool below = a.z <= 0.0f;
        const schlick_coat_t& coat = coat_of(below);
        vector4_t h;
        s.direction = sample_coated_reflection(coat, a, u2, below, h);
        const vector4_t& b = s.direction;
        if (!(a.z * b.z > 0.0f))
            return s;
        const float cos_ah = std::fabs(dot3(a, h));
        const float pdf = coat.pdf(std::fabs(b.z), cos_ah, h);
        if (!(pdf > 0.0f))
            return s;
        s.pdf = pdf;
        const spectral_value_t value = symmetric_value(coat, a, b, h) * std::fabs(adjoint ? a.z : b.z);
        s.weight = value / pdf;
        if (reverse) {
            s.reverse_pdf = coat.pdf(std::fabs(a.z), cos_ah, h);
            s.reverse_weight = value / s.reverse_pdf;
        }
        return s;
    }
};

// Diffuse transmission through the base and both coats: what the base does not reflect, tinted by Rt,
// losing each coat's Fresnel reflection and absorption. Flags 10.
struct schlick_transmission_t : lobe_head_t, lobe_functions_t<schlick_transmission_t> {
    static constexpr std::uint32_t default_flags = lobe_flags::transmission | lobe_flags::diffuse;

    spectral_value_t Rd;
    spectral_value_t Rt;
    spectral_value_t R0;
    spectral_value_t R0_b;
    spectral_value_t A;
    spectral_value_t A_b;
    float d = 0.0f;
    float d_b = 0.0f;

    // V(a, b) / c_b for a pair on opposite sides.
    spectral_value_t symmetric_value(const vector4_t& a, const vector4_t& b) const
    {
        const vector4_t sum = a + b;
        // b straight through a has no half vector; nearby pairs have |b.h| -> 0, so both coats reflect
        // everything and the limit is 0
        if (!(length_squared3(sum) >= bsdf_epsilon * bsdf_epsilon))
            return spectral_value_t(0.0f);
        const vector4_t h = approx_normalize(sum);
        const float cos_bh = std::fabs(dot3(b, h));
        const spectral_value_t one(1.0f);
        const spectral_value_t tau =
            lane_sqrt((one - schlick_fresnel(R0, cos_bh)) * (one - schlick_fresnel(R0_b, cos_bh)));
        spectral_value_t v = tau * Rt * (one - Rd) * inv_pi_f;
        if (d > 0.0f || d_b > 0.0f) {
            const float c_front = b.z > 0.0f ? std::fabs(b.z) : std::fabs(a.z);
            const float c_back = b.z > 0.0f ? std::fabs(a.z) : std::fabs(b.z);
            // a face whose depth is not above 0 absorbs nothing, as in the reflection lobe; a negative
            // depth would otherwise amplify
            spectral_value_t x(0.0f);
            if (d > 0.0f)
                x += A * (d / c_front);
            if (d_b > 0.0f)
                x += A_b * (d_b / c_back);
            v *= coat_absorption(x);
        }
        return v;
    }

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& a, const vector4_t& b, render_context_t&) const
    {
        lobe_value_t v;
        if (!(a.z * b.z < 0.0f))
            return v;
        v.pdf = std::fabs(b.z) * inv_pi_f;
        v.value = symmetric_value(a, b) * std::fabs(adjoint ? a.z : b.z);
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& a, const sml::float2& u2, render_context_t&) const
    {
        lobe_sample_t s;
        float sin_phi, cos_phi;
        sin_cos(two_pi_f * u2[0], sin_phi, cos_phi);
        const float r = std::sqrt(1.0f - u2[1]);
        const float cos_t = std::sqrt(u2[1]);
        s.direction = vector4_t{r * cos_phi, r * sin_phi, a.z > 0.0f ? -cos_t : cos_t, 0.0f};
        const vector4_t& b = s.direction;
        if (!(a.z * b.z < 0.0f))
            return s;
        s.pdf = cos_t * inv_pi_f;
        const spectral_value_t value = symmetric_value(a, b) * std::fabs(adjoint ? a.z : b.z);
        s.weight = value / s.pdf;
        if (reverse) {
            s.reverse_pdf = std::fabs(a.z) * inv_pi_f;
            s.reverse_weight = value / s.reverse_pdf;
        }
        return s;
    }

private:
    static spectral_value_t lane_sqrt(spectral_value_t v)
    {
        for (int i = 0; i < lanes; ++i)
            v.lane[i] = std::sqrt(v.lane[i]);
        return v;
    }
};

} // namespace quorvel
