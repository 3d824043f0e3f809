// RayleighPhaseFunction: scattering by particles much smaller than the wavelength, proportional to
// 1 + cos^2 of the scattering angle.
#pragma once

#include <cmath>

#include "core/media/phase_function.h"

namespace quorvel {

// 3/(16 pi) in single precision.
constexpr float rayleigh_norm = 0.059683103f;

inline float rayleigh_value(float c) { return (1.0f + c * c) * rayleigh_norm; }

// The cosine to the forward direction whose distribution (mu^3 + 3 mu + 4) / 8 equals u, in closed form.
// The cube roots are real ones: a - d is always negative.
inline float rayleigh_sample_cosine(float u)
{
    const float a = 2.0f * (2.0f * u - 1.0f);
    const float d = std::sqrt(1.0f + a * a);
    return std::cbrt(a + d) + std::cbrt(a - d);
}

class rayleigh_phase_bsdf_t final : public phase_bsdf_t<rayleigh_phase_bsdf_t> {
public:
    explicit rayleigh_phase_bsdf_t(label_t label) : phase_bsdf_t(label) {}

    float value(float c) const { return rayleigh_value(c); }
    float draw(const vector4_t& wo, const sml::float2& u, vector4_t& wi) const
    {
        const float mu = rayleigh_sample_cosine(u[0]);
        wi = direction_about_forward(wo, mu, two_pi_float * u[1]);
        return rayleigh_value(mu);
    }
};

class rayleigh_phase_function_imp_t final : public phase_function_node_t<rayleigh_phase_function_imp_t> {
public:
    enum plug_index_t : std::int32_t { label_plug };

    using phase_function_node_t::phase_function_node_t;
    static const node_class_data_t& class_data();

    bsdf_t* make_bsdf(memory_pool_t& pool, label_t label) const
    {
        return make_in_pool<rayleigh_phase_bsdf_t>(pool, label);
    }
};

class rayleigh_phase_function_t final : public node_object_t<rayleigh_phase_function_imp_t> {
public:
    using rayleigh_phase_function_imp_t = quorvel::rayleigh_phase_function_imp_t;
    using node_object_t<rayleigh_phase_function_imp_t>::node_object_t;
};

} // namespace quorvel
