// HGPhaseFunction: the Henyey-Greenstein phase function, whose one parameter g leans scattering forward
// (g > 0) or backward (g < 0).
#pragma once

#include <cmath>

#include "core/media/phase_function.h"

namespace quorvel {

// |g| is held below 1: at g = +-1 the function is a delta whose value is 0 everywhere it can be evaluated
// and whose sampled direction has no density, so every path through it would end.
constexpr float hg_g_limit = 0.999f;

// The g a node keeps of its input: NaN as 0, the rest held to the limit.
inline float held_hg_g(float g) { return std::isnan(g) ? 0.0f : std::fmax(-hg_g_limit, std::fmin(hg_g_limit, g)); }

// The Henyey-Greenstein value for c = dot(wo, wi), c = -1 being forward scattering.
inline float hg_value(float g, float c)
{
    const float d = (g + 2.0f * c) * g + 1.0f;
    // 1 + g^2 + 2gc is never below (1 - |g|)^2; rounding near the peak must not reach 0
    const float floor = (1.0f - std::fabs(g)) * (1.0f - std::fabs(g));
    const float dd = lane_fmax(d, floor);
    return (1.0f - g * g) * inverse_four_pi / (dd * std::sqrt(dd));
}

// The cosine between the drawn direction and the forward direction -wo.
inline float hg_sample_cosine(float g, float u)
{
    if (std::fabs(g) < 0.0001f)
        return 1.0f - 2.0f * u;
    const float s = (1.0f - g * g) / (1.0f - g + 2.0f * g * u);
    return lane_fmax(-1.0f, lane_fmin(1.0f, (1.0f + g * g - s * s) / (2.0f * g)));
}

class hg_phase_bsdf_t final : public phase_bsdf_t<hg_phase_bsdf_t> {
public:
    hg_phase_bsdf_t(label_t label, float g_) : phase_bsdf_t(label), g(g_) {}

    float value(float c) const { return hg_value(g, c); }
    float draw(const vector4_t& wo, const sml::float2& u, vector4_t& wi) const
    {
        const float cos_theta = hg_sample_cosine(g, u[0]);
        wi = direction_about_forward(wo, cos_theta, two_pi_float * u[1]);
        return hg_value(g, -cos_theta);
    }

    float g;
};

class hg_phase_function_imp_t final : public phase_function_node_t<hg_phase_function_imp_t> {
public:
    enum plug_index_t : std::int32_t { g_plug, label_plug };
    static constexpr float default_g = 0.8f;

    using phase_function_node_t::phase_function_node_t;
    static const node_class_data_t& class_data();

    void cache_source(std::int32_t index);
    bsdf_t* make_bsdf(memory_pool_t& pool, label_t label) const { return make_in_pool<hg_phase_bsdf_t>(pool, label, g_); }
    float g() const { return g_; }

private:
    float g_ = 0.0f;
};

class hg_phase_function_t final : public node_object_t<hg_phase_function_imp_t> {
public:
    using hg_phase_function_imp_t = quorvel::hg_phase_function_imp_t;
    using node_object_t<hg_phase_function_imp_t>::node_object_t;
};

} // namespace quorvel
