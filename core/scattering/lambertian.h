// The ideal diffuse reflection lobe: radiance scattered equally into the hemisphere on the side the light
// came from, in proportion to a spectral reflectance, sampled with a cosine-weighted density.
#pragma once

#include <cmath>

#include "core/framework/float_math.h"

#include "core/scattering/lobe.h"

namespace quorvel {

constexpr float pi_f = 3.1415927f;
constexpr float inv_pi_f = 0.31830987f;
constexpr float two_pi_f = 6.2831855f;

// A cosine-weighted direction on the upper hemisphere; `s` is its cosine.
inline vector4_t cosine_hemisphere(const sml::float2& u2, float& s)
{
    const float phi = two_pi_f * u2[0];
    s = std::sqrt(u2[1]);
    const float r = std::sqrt(1.0f - u2[1]);
    float sin_phi, cos_phi;
    sin_cos(phi, sin_phi, cos_phi);
    return vector4_t{r * cos_phi, r * sin_phi, s, 0.0f};
}

struct lambertian_t : lobe_head_t, lobe_functions_t<lambertian_t> {
    static constexpr std::uint32_t default_flags = lobe_flags::reflection | lobe_flags::diffuse;

    spectral_value_t reflectance;

    // R |cos| / pi with the second direction's cosine, the first's in the adjoint form.
    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& lo, const vector4_t& li, render_context_t&) const
    {
        lobe_value_t v;
        if (lo.z * li.z > 0.0f) {
            v.pdf = std::fabs(li.z) * inv_pi_f;
            v.value = reflectance * ((adjoint ? std::fabs(lo.z) : std::fabs(li.z)) * inv_pi_f);
        }
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2& u2, render_context_t&) const
    {
        lobe_sample_t s;
        float cos_i;
        s.direction = cosine_hemisphere(u2, cos_i);
        if (lo.z < 0.0f)
            s.direction.z = -s.direction.z;
        s.pdf = cos_i / pi_f;
        const vector4_t& li = s.direction;
        if (lo.z * li.z > 0.0f) {
            s.weight = adjoint ? reflectance * (lo.z / li.z) : reflectance;
            if (reverse) {
                s.reverse_weight = adjoint ? reflectance : reflectance * (li.z / lo.z);
                s.reverse_pdf = std::fabs(lo.z) * inv_pi_f;
            }
        }
        return s;
    }
};

// A reflection lobe turned into a transmission lobe of the same shape: the second direction is mirrored
// through the shading plane. The adaptor's own flags and label are the ones reported.
template <class Brdf>
struct brdf_to_btdf : lobe_head_t, lobe_functions_t<brdf_to_btdf<Brdf>> {
    Brdf brdf;

    static vector4_t mirror(const vector4_t& w) { return vector4_t{w.x, w.y, -w.z, 0.0f}; }

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& lo, const vector4_t& li, render_context_t& context) const
    {
        return brdf.template eval_form<adjoint>(lo, mirror(li), context);
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& lo, const sml::float2& u2, render_context_t& context) const
    {
        lobe_sample_t s = brdf.template sample_form<adjoint, reverse>(lo, u2, context);
        s.direction = mirror(s.direction);
        return s;
    }
};

} // namespace quorvel
