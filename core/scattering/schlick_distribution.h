// Schlick's rational microfacet distribution with its own shadowing term: a zenith factor Z, an azimuth
// factor for anisotropic highlights and the warp that samples them. The rough metals and the coated
// glossy-diffuse lobes use these factors.
#pragma once

#include <cmath>

#include "core/framework/float_math.h"

#include "core/scattering/lobe.h"
#include "core/scattering/power_cosine_distribution.h"

namespace quorvel {

constexpr float schlick_pi_f = 3.14159274f;
constexpr float schlick_half_pi_f = 1.57079637f;
constexpr float schlick_two_pi_f = 6.28318548f;

// Z = r / (1 + (r - 1) t^2)^2 of a half vector's cosine t.
inline float schlick_zenith(float r, float t)
{
    const float q = 1.0f + (r - 1.0f) * t * t;
    return r / (q * q);
}

// G(v) = v / (r - (r - 1) v).
inline float schlick_geometric(float r, float v) { return v / (r - (r - 1.0f) * v); }

// The azimuth factor of a unit half vector for the anisotropy `an` (magnitude the strength, sign the axis:
// the highlight's half vectors lie along T for an > 0, along S otherwise); 1 when isotropic or along the
// normal.
inline float schlick_azimuth(float an, const vector4_t& h)
{
    const float L = std::sqrt(h.x * h.x + h.y * h.y);
    if (!(L > 0.0f))
        return 1.0f;
    const float p = 1.0f - std::fabs(an);
    const float w = (an > 0.0f ? h.x : h.y) / L;
    return std::sqrt(p / (p * p + w * w * (1.0f - p * p)));
}

// The density per radian of the azimuth that `schlick_sample_azimuth` draws for the half vector `h`. The
// warp only resembles the azimuth factor: a density must be the one sampled, not the factor over 2 pi.
inline float schlick_azimuth_pdf(float an, const vector4_t& h)
{
    const float p = 1.0f - std::fabs(an);
    // isotropic, or the normal itself, whose azimuth is undefined (a set of no measure)
    if (!(p < 1.0f) || (h.x == 0.0f && h.y == 0.0f))
        return inv_two_pi_f;
    // the angle from the axis that carries the highlight, over a quarter turn
    const float ax = std::fabs(h.x), ay = std::fabs(h.y);
    const float y = (an > 0.0f ? std::atan2(ax, ay) : std::atan2(ay, ax)) / schlick_half_pi_f;
    const float q = p * p + y * y * (1.0f - p * p);
    return inv_two_pi_f * p * p / (q * std::sqrt(q));
}

// An azimuth from u in [0, 1): a quarter turn and a position inside it, warped towards the highlight's
// axis; uniform when isotropic.
inline float schlick_sample_azimuth(float an, float u)
{
    if (an == 0.0f)
        return schlick_two_pi_f * u;
    const float p = 1.0f - std::fabs(an);
    const auto g = [p](float x) { return schlick_half_pi_f * std::sqrt(p * p * x * x / (1.0f - x * x * (1.0f - p * p))); };
    const float s = 4.0f * u;
    float phi;
    if (s < 1.0f)
        phi = g(s);
    else if (s < 2.0f)
        phi = schlick_pi_f - g(2.0f - s);
    else if (s < 3.0f)
        phi = schlick_pi_f + g(s - 2.0f);
    else
        phi = schlick_two_pi_f - g(4.0f - s);
    return an > 0.0f ? phi + schlick_half_pi_f : phi;
}

// A half vector on the upper hemisphere whose squared cosine follows Z (from xi) and whose azimuth
// follows the warp (from u).
inline vector4_t schlick_sample_half(float r, float an, float xi, float u)
{
    const float below = r * (1.0f - xi) + xi;
    const float cos2 = below > 0.0f ? std::fmin(1.0f, xi / below) : 0.0f;
    const float cos_h = std::sqrt(cos2);
    const float sin_h = std::sqrt(std::fmax(0.0f, 1.0f - cos2));
    float sin_phi, cos_phi;
    sin_cos(schlick_sample_azimuth(an, u), sin_phi, cos_phi);
    return vector4_t{cos_phi * sin_h, sin_phi * sin_h, cos_h, 0.0f};
}

// The density per solid angle of the half vectors `schlick_sample_half` draws: Z over the squared cosine,
// the azimuth's density, and 2t from d(t^2) to the solid angle. Z t / pi when isotropic.
inline float schlick_half_pdf(float r, float an, const vector4_t& h)
{
    const float t = std::fabs(h.z);
    return 2.0f * t * schlick_zenith(r, t) * schlick_azimuth_pdf(an, h);
}

struct schlick_distribution_t {
    // r > 0; the smaller, the smoother.
    float roughness = 0.01f;
    // in [-1, 1]; 0 is isotropic
    float anisotropy = 0.0f;

    // D(h) = Z A / pi, and the density of the half vectors `sample` draws (D(h) cos_h when isotropic: D
    // alone does not integrate to 1 over the hemisphere).
    void density_and_pdf(const vector4_t& h, float& density, float& pdf) const
    {
        const float cos_h = std::fabs(h.z);
        const float z = schlick_zenith(roughness, cos_h);
        if (anisotropy == 0.0f) {
            density = z * inv_pi_f;
            pdf = density * cos_h;
            return;
        }
        density = z * schlick_azimuth(anisotropy, h) * inv_pi_f;
        pdf = 2.0f * cos_h * z * schlick_azimuth_pdf(anisotropy, h);
    }

    // u0 sets the azimuth, u1 the polar angle: cos_h^2 = u1 / (r (1 - u1) + u1).
    vector4_t sample(float u0, float u1) const { return schlick_sample_half(roughness, anisotropy, u1, u0); }

    // G(v) = v / (r - (r - 1) v) for each of the two cosines.
    float shadowing(float, float cos_o, float cos_i, float) const { return g1(std::fabs(cos_o)) * g1(std::fabs(cos_i)); }

    float g1(float v) const { return schlick_geometric(roughness, v); }

    static constexpr float inv_pi_f = 0.318309886f;
};

} // namespace quorvel
