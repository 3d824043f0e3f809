// Glossy reflection from a rough surface in the Torrance-Sparrow form: Fresnel term times microfacet
// distribution times shadowing-masking, with half vectors sampled from the distribution.
#pragma once

#include <cmath>

#include "core/scattering/lobe.h"

namespace quorvel {

// The unit half vector of a reflected pair turned into the upper hemisphere; false when lo + li is
// shorter than the grazing cut-off.
inline bool reflection_half_vector(const vector4_t& lo, const vector4_t& li, vector4_t& h)
{
    h = lo + li;
    const float length = std::sqrt(length_squared3(h));
    if (!(length >= bsdf_epsilon))
        return false;
    h = h * approx_reciprocal(length);
    if (h.z < 0.0f)
        h = -h;
    return true;
}

template <class Fresnel, class Distribution>
struct microfacet_reflection : lobe_head_t, lobe_functions_t<microfacet_reflection<Fresnel, Distribution>> {
    static constexpr std::uint32_t default_flags = lobe_flags::reflection | lobe_flags::glossy;

    spectral_value_t reflectance;
    Fresnel fresnel;
    Distribution distribution;

    // f |cos| with the second direction's cosine (the first's in the adjoint form).
    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& lo, const vector4_t& li, render_context_t&) const
    {
        lobe_value_t v;
        vector4_t h;
        if (!(lo.z * li.z > 0.0f) || !reflection_half_vector(lo, li, h))
            return v;
        const float cos_h = std::fabs(h.z);
        const float c = std::fabs(dot3(adjoint ? li : lo, h));
        float d, pdf_h;
        distribution.density_and_pdf(h, d, pdf_h);
        v.pdf = pdf_h / (4.0f * c);
        const float g = distribution.shadowing(cos_h, lo.z, li.z, c);
        v.value = reflectance * fresnel.reflectance(c) * (d * g / (4.0f * std::fabs(adjoint ? li.z : lo.z)));
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2& u2, render_context_t&) const
    {
        lobe_sample_t s;
        const vector4_t h = distribution.sample(u2[0], u2[1]);
        const float cos_h = h.z;
        float d, pdf_h;
        distribution.density_and_pdf(h, d, pdf_h);
        const float lo_h = dot3(lo, h);
        s.direction = 2.0f * lo_h * h - lo;
        const vector4_t& li = s.direction;
        // a half vector of no density (a horizontal one, or a power that underflowed) gives nothing
        if (!(lo.z * li.z > 0.0f) || !(pdf_h > 0.0f))
            return s;
        const float c = std::fabs(lo_h);
        s.pdf = pdf_h / (4.0f * c);
        const float g = distribution.shadowing(cos_h, lo.z, li.z, c);
        s.weight = reflectance * fresnel.reflectance(c) * (g * (d * c / pdf_h) / std::fabs(adjoint ? li.z : lo.z));
        if (reverse) {
            s.reverse_weight = s.weight;
            s.reverse_pdf = s.pdf;
        }
        return s;
    }
};

} // namespace quorvel
