// The power-cosine (Blinn) distribution of microfacet normals and the V-cavity shadowing-masking term
// that the microfacet lobes apply.
#pragma once

#include <cmath>

#include "core/framework/float_math.h"

#include "core/scattering/lobe.h"

namespace quorvel {

constexpr float inv_two_pi_f = 0.159154937f;
constexpr float two_pi_sample_f = 6.28318548f;

// min(1, 2 cos_h |cos_o| / cos_oh, 2 cos_h |cos_i| / cos_oh).
inline float v_cavity_shadowing(float cos_h, float cos_o, float cos_i, float cos_oh)
{
    const float g_o = 2.0f * cos_h * std::fabs(cos_o) / cos_oh;
    const float g_i = 2.0f * cos_h * std::fabs(cos_i) / cos_oh;
    return std::fmin(1.0f, std::fmin(g_o, g_i));
}

struct power_cosine_distribution_t {
    float exponent = 1.0f;

    // D(h) = (n + 2) / (2 pi) cos_h^n and the density of sampled half vectors (n + 1) / (2 pi) cos_h^n,
    // from one power.
    void density_and_pdf(float cos_h, float& density, float& pdf) const
    {
        const float p = std::pow(cos_h, exponent) * inv_two_pi_f;
        density = p * (exponent + 2.0f);
        pdf = p * (exponent + 1.0f);
    }
    void density_and_pdf(const vector4_t& h, float& density, float& pdf) const
    {
        density_and_pdf(std::fabs(h.z), density, pdf);
    }
    float density(float cos_h) const { return std::pow(cos_h, exponent) * inv_two_pi_f * (exponent + 2.0f); }
    float pdf(float cos_h) const { return std::pow(cos_h, exponent) * inv_two_pi_f * (exponent + 1.0f); }

    // A half vector with h.z >= 0: u0 sets the azimuth, u1 the polar angle.
    vector4_t sample(float u0, float u1) const
    {
        const float cos_h = std::pow(u1, 1.0f / (exponent + 1.0f));
        const float sin_h = std::sqrt(std::fmax(0.0f, 1.0f - cos_h * cos_h));
        float sin_phi, cos_phi;
        sin_cos(two_pi_sample_f * u0, sin_phi, cos_phi);
        vector4_t h{cos_phi * sin_h, sin_phi * sin_h, cos_h, 0.0f};
        if (h.z < 0.0f)
            h = -h;
        return h;
    }

    // Each distribution brings its own shadowing-masking term; this one the V-cavity.
    float shadowing(float cos_h, float cos_o, float cos_i, float cos_oh) const
    {
        return v_cavity_shadowing(cos_h, cos_o, cos_i, cos_oh);
    }
};


} // namespace quorvel
