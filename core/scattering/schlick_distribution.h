// Schlick's rational microfacet distribution, isotropic, with its own shadowing term: the rough metals.
#pragma once

#include <cmath>

#include "core/scattering/lobe.h"
#include "core/scattering/power_cosine_distribution.h"

namespace quorvel {

struct schlick_distribution_t {
    // r > 0; the smaller, the smoother.
    float roughness = 0.01f;

    // D(h) = Z / pi with Z = r / (1 + (r - 1) cos_h^2)^2. Half vectors are sampled with the density
    // D(h) cos_h (D alone does not integrate to 1 over the hemisphere).
    void density_and_pdf(float cos_h, float& density, float& pdf) const
    {
        const float q = 1.0f + (roughness - 1.0f) * cos_h * cos_h;
        density = roughness / (q * q) * inv_pi_f;
        pdf = density * cos_h;
    }

    // u0 sets the azimuth, u1 the polar angle: cos_h^2 = u1 / (r (1 - u1) + u1).
    vector4_t sample(float u0, float u1) const
    {
        const float below = roughness * (1.0f - u1) + u1;
        const float cos2 = below > 0.0f ? std::fmin(1.0f, u1 / below) : 0.0f;
        const float cos_h = std::sqrt(cos2);
        const float sin_h = std::sqrt(std::fmax(0.0f, 1.0f - cos2));
        float sin_phi, cos_phi;
        sincosf(two_pi_sample_f * u0, &sin_phi, &cos_phi);
        return vector4_t{cos_phi * sin_h, sin_phi * sin_h, cos_h, 0.0f};
    }

    // G(v) = v / (r - (r - 1) v) for each of the two cosines.
    float shadowing(float, float cos_o, float cos_i, float) const { return g1(std::fabs(cos_o)) * g1(std::fabs(cos_i)); }

    float g1(float v) const { return v / (roughness - (roughness - 1.0f) * v); }

    static constexpr float inv_pi_f = 0.318309886f;
};

} // namespace quorvel
