// Small steps that the bidirectional kernel, its strategies and its weights share.
#pragma once

#include <cstdint>

#include "core/integrators/kernel_helpers.h"
#include "core/scene/hit.h"

namespace quorvel {

// The flags word of a hit's material table; 0 for a hit without one.
inline std::uint32_t record_flags(const surface_hit_t& hit) { return hit.shading ? hit.shading->flags : 0u; }

// The scattering symbol of a joined or stored vertex: singular, else glossy, else diffuse.
inline lpe_symbol_t scattering_symbol(std::uint32_t flags)
{
    const lpe_symbols_t& s = lpe_symbols();
    return flags & lobe_flags::singular ? s.singular : flags & lobe_flags::glossy ? s.glossy : s.diffuse;
}

inline lpe_number_t scattering_number(std::uint32_t flags)
{
    return flags & lobe_flags::singular ? lpe_singular : flags & lobe_flags::glossy ? lpe_glossy : lpe_diffuse;
}

// A point of a surface moved off it by its position error bound `error`, to the side that `direction`
// leaves it on. A computed point lies up to that error off its surface, on either side: a ray that leaves
// a point of a closed shell inwards, close to the tangent, would otherwise run outside the shell all the
// way from a point that rounding put just outside it, and pass from the inside to the outside without
// crossing the shell.
inline vector4_t off_surface(const vector4_t& P, const vector4_t& Ng, float error, const vector4_t& direction)
{
    return P + Ng * (dot3(Ng, direction) < 0.0f ? -error : error);
}

// How likely roulette would keep a path through a vertex of value `value` (f |cos|) and density `pdf`:
// the largest lane of value / pdf times the lane weight, held to [1e-5, 1]; 0 without a density.
inline float roulette_factor(const spectral_value_t& value, float pdf, const render_context_t& context)
{
    if (!(pdf > 0.0f))
        return 0.0f;
    return held_to(largest_lane(value * (1.0f / pdf) * context.lane_weight), 1e-5f, 1.0f);
}

} // namespace quorvel

#include "core/integrators/bidirectional_factory.h"

namespace quorvel {

// What the weights read of one join: its two ends, the join's geometry and each end's density and roulette
// factor toward the other.
struct bidirectional_integrator_instance_t::join_t {
    std::int32_t s = 0;
    std::int32_t t = 0;
    const path_vertex_t* y = nullptr; // the eye end
    const path_vertex_t* z = nullptr; // the light end; null for a sampled light point
    vector4_t to_light;               // unit, from the eye end toward the light end
    float d2 = 0.0f;
    float cos_eye = 0.0f;
    float cos_light = 0.0f;
    float pdf_eye = 0.0f;   // the eye end's density toward the light end
    float pdf_light = 0.0f; // the light end's density toward the eye end
    float rho_eye = 0.0f;
    float rho_light = 0.0f;
    float roulette = 1.0f; // the roulette product of the pass-throughs the join crossed
};

// A function of several lobes reports the densities of the lobe that drew a direction; the weights read
// the whole function's, both ways, which this puts in their place (the drawn weight stays the lobe's, an
// estimate of the whole function by itself). `eye`: sampled as the eye's, else as the light's adjoint.
void whole_densities(const bsdf_t& bsdf, const vector4_t& wo, bool eye, bsdf_sample_t& drawn,
                     spectral_value_t& reverse_weight, float& reverse_density, render_context_t& context);

// A join end's density and roulette factor toward `toward`, of its whole scattering function.
inline void whole_join_density(const bsdf_t& bsdf, const vector4_t& wo, const vector4_t& toward, bool adjoint,
                               float& pdf, float& rho, render_context_t& context)
{
    // the drawn lobe of a one-lobe function is the whole function: the join's eval already gave both
    if (bsdf.matches(lobe_flags::all) == 1)
        return;
    float whole = 0.0f;
    const spectral_value_t value = adjoint ? bsdf.eval_adjoint_pdf(wo, toward, lobe_flags::all, whole, context)
                                           : bsdf.eval_pdf(wo, toward, lobe_flags::all, whole, context);
    if (whole > 0.0f) {
        pdf = whole;
        rho = roulette_factor(value, whole, context);
    }
}

} // namespace quorvel
