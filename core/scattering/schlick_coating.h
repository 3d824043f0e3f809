// A diffuse base under a glossy dielectric coat in Schlick's rational form: the coat's zenith, azimuth
// and geometric factors, its Fresnel approximation and absorption, the half-vector sampler, and the
// one-sided coated reflection lobe built from them.
#pragma once

#include <cmath>

#include "core/framework/float_math.h"

#include "core/framework/wavelength_math.h"
#include "core/scattering/lambertian.h"
#include "core/scattering/lobe.h"
#include "core/scattering/schlick_distribution.h"

namespace quorvel {

constexpr float four_pi_f = 12.566371f;

// exp(-x) per lane; a NaN lane (an endless depth with no absorption, inf * 0) absorbs nothing.
inline spectral_value_t coat_absorption(const spectral_value_t& x)
{
    spectral_value_t r;
    for (int i = 0; i < lanes; ++i)
        r.lane[i] = lane_exp(select_lane(x.lane[i] == x.lane[i], -x.lane[i], 0.0f));
    return r;
}

// Schlick's Fresnel approximation from the reflectance at normal incidence, per lane.
inline spectral_value_t schlick_fresnel(const spectral_value_t& R0, float cos_bh)
{
    const float m = 1.0f - cos_bh;
    const float m2 = m * m;
    return R0 + (spectral_value_t(1.0f) - R0) * (m2 * m2 * m);
}

// One face's coat: reflectance at normal incidence, absorption per depth, depth (not above 0: none),
// roughness in [1e-7, 1], anisotropy in [-0.9999, 0.9999] (the sign picks the axis) and the
// multi-bounce switch.
struct schlick_coat_t {
    spectral_value_t R0;
    spectral_value_t A;
    float d = 0.0f;
    float r = 1.0f;
    float an = 0.0f;
    bool mb = false;

    float zenith(float t) const { return schlick_zenith(r, t); }
    float azimuth(const vector4_t& h) const { return schlick_azimuth(an, h); }
    float geometric(float v) const { return schlick_geometric(r, v); }

    // exp(-d A (1/c_a + 1/c_b)): what the coat absorbs on the way in and out.
    spectral_value_t transmittance(float c_a, float c_b) const
    {
        if (!(d > 0.0f))
            return spectral_value_t(1.0f);
        return coat_absorption(A * (d * (c_a + c_b) / (c_a * c_b)));
    }

    // GG Z Psi / (4 pi c_a c_b), plus the multi-bounce term when switched on.
    float glossy(float c_a, float c_b, const vector4_t& h) const
    {
        const float gg = geometric(c_a) * geometric(c_b);
        const float D = four_pi_f * c_a * c_b;
        float S = gg * zenith(std::fabs(h.z)) * azimuth(h) / D;
        if (mb)
            S += std::fmin(std::fmax((1.0f - gg) / D, 0.0f), 1.0f);
        return S;
    }

    // The lobe's density of b given a: half the cosine-weighted density and half the reflected
    // half-vector density.
    float pdf(float c_b, float cos_ah, const vector4_t& h) const
    {
        return c_b * inv_two_pi_f + 0.5f * schlick_half_pdf(r, an, h) / (4.0f * cos_ah);
    }
};

// The coated lobes' shared sampler of a reflected direction from `a` on a's side: the diffuse branch
// for u2[0] < 0.5, the coat's half vector otherwise. `h` receives the pair's half vector; the result
// is on a's side only when the sample is usable (a.z b.z > 0).
inline vector4_t sample_coated_reflection(const schlick_coat_t& coat, const vector4_t& a, const sml::float2& u2,
                                          bool below, vector4_t& h)
{
    if (u2[0] < 0.5f) {
        float sin_phi, cos_phi;
        sin_cos(two_pi_f * (2.0f * u2[0]), sin_phi, cos_phi);
        const float cos_t = std::sqrt(u2[1]);
        const float sin_t = std::sqrt(1.0f - u2[1]);
        const vector4_t b{sin_t * cos_phi, sin_t * sin_phi, below ? -cos_t : cos_t, 0.0f};
        h = approx_normalize(a + b);
        return b;
    }
    h = schlick_sample_half(coat.r, coat.an, 2.0f * u2[0] - 1.0f, u2[1]);
    if (below)
        h.z = -h.z;
    return 2.0f * dot3(a, h) * h - a;
}

// The coated reflection lobe of GlossyDiffuseScattering: a diffuse base of colour Rd under one coat
// whose highlight exists in front of the shading normal only. Flags 17.
struct schlick_reflection_t : lobe_head_t, lobe_functions_t<schlick_reflection_t> {
    static constexpr std::uint32_t default_flags = lobe_flags::reflection | lobe_flags::glossy;

    spectral_value_t Rd;
    schlick_coat_t coat;

    // V(a, b) / c_b, the part symmetric in the pair.
    spectral_value_t symmetric_value(const vector4_t& a, const vector4_t& b, const vector4_t& h) const
    {
        const float c_a = std::fabs(a.z), c_b = std::fabs(b.z);
        const spectral_value_t diffuse = Rd * coat.transmittance(c_a, c_b) * inv_pi_f;
        if (all_zero(coat.R0))
            return diffuse;
        const spectral_value_t F = schlick_fresnel(coat.R0, std::fabs(dot3(b, h)));
        if (a.z > 0.0f && b.z > 0.0f)
            return (spectral_value_t(1.0f) - F) * diffuse + F * coat.glossy(c_a, c_b, h);
        return (spectral_value_t(1.0f) - F) * diffuse;
    }

    template <bool adjoint>
    lobe_value_t eval_form(const vector4_t& a, const vector4_t& b, render_context_t&) const
    {
        lobe_value_t v;
        if (!(a.z * b.z > 0.0f))
            return v;
        const vector4_t h = approx_normalize(a + b);
        v.pdf = coat.pdf(std::fabs(b.z), std::fabs(dot3(a, h)), h);
        v.value = symmetric_value(a, b, h) * std::fabs(adjoint ? a.z : b.z);
        return v;
    }

    template <bool adjoint, bool reverse>
    lobe_sample_t sample_form(const vector4_t& a, const sml::float2& u2, render_context_t&) const
    {
        lobe_sample_t s;
        vector4_t h;
        s.direction = sample_coated_reflection(coat, a, u2, a.z < 0.0f, h);
        const vector4_t& b = s.direction;
        if (!(a.z * b.z > 0.0f))
            return s;
        const float cos_ah = std::fabs(dot3(a, h));
        const float pdf = coat.pdf(std::fabs(b.z), cos_ah, h);
        if (!(pdf > 0.0f))
            return s;
        s.pdf = pdf;
        const spectral_value_t value = symmetric_value(a, b, h) * std::fabs(adjoint ? a.z : b.z);
        s.weight = value / pdf;
        if (reverse) {
            s.reverse_pdf = coat.pdf(std::fabs(a.z), cos_ah, h);
            s.reverse_weight = value / s.reverse_pdf;
        }
        return s;
    }

private:
    static bool all_zero(const spectral_value_t& v)
    {
        bool zero = true;
        for (int i = 0; i < lanes; ++i)
            zero &= v.lane[i] == 0.0f;
        return zero;
    }
};

} // namespace quorvel
