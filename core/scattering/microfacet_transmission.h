// Refraction through a rough interface in the microfacet form: the generalised half vector, Fresnel
// transmission, the normal distribution and its shadowing-masking.
#pragma once

#include <cmath>

#include "core/scattering/smooth_transmission.h"

namespace quorvel {

template <class Fresnel, class Distribution>
struct microfacet_transmission : lobe_head_t, lobe_functions_t<microfacet_transmission<Fresnel, Distribution>> {
    static constexpr std::uint32_t default_flags = lobe_flags::transmission | lobe_flags::glossy;

    spectral_value_t transmittance;
    Fresnel fresnel;
    Distribution distribution;

    // The plain value carries the squared index ratio, as the smooth lobe's plain weight does, so that the
    // two agree as the roughness goes to 0; the adjoint value is the same function without it.
    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& lo, const vector4_t& li, render_context_t& context) const
    {
        lobe_value_t v;
        if (!(lo.z * li.z < 0.0f))
            return v;
        const float e = fresnel.eta.lane[collapse_to_primary_lane(fresnel.eta, context)];
        vector4_t a = li + e * lo;
        if (a.z < 0.0f)
            a = -a;
        const float aa = length_squared3(a);
        if (!(aa > 0.0f) || !(aa <= FLT_MAX))
            return v;
        const vector4_t h = a * reciprocal_sqrt(aa);
        // only facets that face each direction from its own side refract the pair, as sampling makes them
        if (!(dot3(lo, h) * lo.z > 0.0f) || !(dot3(li, h) * li.z > 0.0f))
            return v;
        const float cos_h = std::fabs(h.z);
        const float c_o = std::fabs(dot3(lo, h));
        const float c_i = std::fabs(dot3(li, h));
        float d, pdf_h;
        distribution.density_and_pdf(cos_h, d, pdf_h);
        v.pdf = c_i * pdf_h / aa;
        const float g = distribution.shadowing(cos_h, lo.z, li.z, c_o);
        const float scale = c_i * c_o * g * d / (std::fabs(lo.z) * aa);
        v.value = (spectral_value_t(1.0f) - fresnel.reflectance(c_i, c_o)) * transmittance *
                  (adjoint ? scale : scale * e * e);
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2& u2, render_context_t& context) const
    {
        lobe_sample_t s;
        const vector4_t h = distribution.sample(u2[0], u2[1]);
        const float cos_h = h.z;
        float d, pdf_h;
        distribution.density_and_pdf(cos_h, d, pdf_h);
        const float e = fresnel.eta.lane[collapse_to_primary_lane(fresnel.eta, context)];
        const float c = dot3(lo, h);
        const float k = 1.0f - e * e * (1.0f - c * c);
        // total internal reflection at this microfacet, a half vector of no density, or a facet turned away
        // from wo (its refraction is not the map whose density the lobe reports)
        if (!(k > 0.0f) || !(pdf_h > 0.0f) || !(c * lo.z > 0.0f))
            return s;
        const float ct = std::sqrt(k);
        const float side = lo.z > 0.0f ? -ct : ct;
        const float b = e * c + side;
        s.direction = b * h - e * lo;
        const vector4_t& li = s.direction;
        const float b2 = b * b;
        const float cos_o = std::fabs(lo.z), cos_i = std::fabs(li.z);
        if (!(b2 > 0.0f) || !(cos_o > 0.0f) || !(cos_i > 0.0f))
            return s;
        s.pdf = pdf_h * ct / b2;
        const float abs_c = std::fabs(c);
        const float g = distribution.shadowing(cos_h, lo.z, li.z, abs_c);
        const spectral_value_t w =
            (spectral_value_t(1.0f) - fresnel.reflectance(ct, abs_c)) * transmittance * ((d * abs_c * g) / pdf_h);
        const spectral_value_t unscaled = adjoint ? w / cos_i : w / cos_o;
        s.weight = adjoint ? unscaled : unscaled * (e * e);
        if (reverse) {
            s.reverse_weight = unscaled;
            s.reverse_pdf = pdf_h * abs_c * e * e / b2;
        }
        return s;
    }
};

} // namespace quorvel
