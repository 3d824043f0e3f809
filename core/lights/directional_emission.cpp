// DirectionalEmission: class data, the texture it reads, and the mapping between directions and the
// texture's coordinates with the density carried between them.
#include "core/lights/directional_emission.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/rgb_color.h"

namespace quorvel {

using namespace light_constants;

// Turns a texture over the sphere into light: a direction becomes (u, v) to look up value and
// density, and a drawn (u, v) becomes a direction to sample. Both ways use the same frame S, T, Ns
// and the same change of density to solid angle, so evaluation and sampling agree only while the
// two mappings stay exact inverses. The node takes the texture and its sampling from one plug at
// update, and the scattering functions made afterwards read through those pointers.
bool direction_to_uv(const vector4_t& d, const vector4_t& S, const vector4_t& T, const vector4_t& Ns, float& u,
                     float& v)
{
    const float x = dot3(d, S), y = dot3(d, T), z = dot3(d, Ns);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return false;
    // the angle from -Ns by its tangent: exact near the poles, where an arc cosine loses half its bits, and
    // defined for a vector that rounding took just past unit length
    v = 1.0f - std::atan2(std::sqrt(x * x + y * y), -z) / pi;
    float phi = std::atan2(-y, -x);
    if (phi < 0.0f)
        phi += two_pi;
    u = phi / two_pi;
    return true;
}

// At u = 0.25, v = 0.5 both angles are pi / 2, which gives -T. The result has unit length only if
// S, T and Ns are orthonormal.
vector4_t uv_to_direction(float u, float v, const vector4_t& S, const vector4_t& T, const vector4_t& Ns)
{
    const float theta = pi * (1.0f - v);
    const float phi = two_pi * u;
    const float s = std::sin(theta);
    return S * (-s * std::cos(phi)) + T * (-s * std::sin(phi)) + Ns * (-std::cos(theta));
}

namespace {

// p over (u, v) to solid angle at theta' = pi (1 - v); 0 at the poles and for no density.
float solid_angle_density(float p_uv, float v)
{
    // A patch du dv covers 2 pi^2 sin theta' of solid angle, hence the division; p = 1 at v = 0.5
    // gives 1 / 19.739 = 0.0507. The test is s > 0 rather than s != 0 because the sine of a
    // rounded pi can come out slightly negative.
    const float s = std::sin(pi * (1.0f - v));
    return p_uv > 0.0f && s > 0.0f ? p_uv / (two_pi_squared * s) : 0.0f;
}

} // namespace

spectral_value_t directional_bsdf_t::evaluate(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask,
                                              bool adjoint, std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                              render_context_t& context) const
{
    // The side is judged by the geometric normal, while the texture lookup below uses the shading
    // frame.
    const float c = dot3(wi, Ng);
    // Set before the admission test, so a rejected direction still reports its lobe. The lobe says
    // whether wo and wi share a side; a tangent wi gives a product of 0 and counts as back.
    flags_out = dot3(wo, Ng) * c > 0.0f ? light_front_lobe : light_back_lobe;
    label_out = label;
    pdf = 0.0f;
    // Admission looks at the side of wi alone, not at wo. A cosine of 0 or NaN fails both
    // comparisons.
    const bool admitted = (admits(mask, light_front_lobe) && c > 0.0f) || (admits(mask, light_back_lobe) && c < 0.0f);
    float u = 0.0f, v = 0.0f;
    if (!admitted || !direction_to_uv(wi, S, T, Ns, u, v))
        return spectral_value_t(0.0f);
    const sml::float2 point{u, v};
    pdf = solid_angle_density(sampling_->pdf(point), v);
    const spectral_value_t value = emitted_light(texture_->evaluate_illuminant(point, context));
    return adjoint ? value * std::fabs(c) : value;
}

spectral_value_t directional_bsdf_t::sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2,
                                                    float, std::uint32_t mask, std::uint32_t& flags_out,
                                                    label_t& label_out, render_context_t& context) const
{
    // Cleared first, so that the early returns hand back a zero density, no lobe and a null label.
    sample.pdf = 0.0f;
    flags_out = 0;
    label_out = label_t();
    if (matches(mask) == 0)
        return spectral_value_t(0.0f);
    const sample_2d_t drawn = sampling_->sample(u2);
    const float u = drawn.point[0], v = drawn.point[1];
    const float pdf = std::isfinite(u) && std::isfinite(v) ? solid_angle_density(drawn.pdf, v) : 0.0f;
    // Written as a negation so that NaN is refused too; the last line divides by this density.
    if (!(pdf > 0.0f))
        return spectral_value_t(0.0f);
    sample.direction = uv_to_direction(u, v, S, T, Ns);
    sample.pdf = pdf;
    const float c = dot3(sample.direction, Ng);
    // A direction exactly in the surface plane carries no light; the density stays set, but the
    // lobe and label stay empty.
    if (c == 0.0f)
        return spectral_value_t(0.0f);
    flags_out = dot3(wo, Ng) * c > 0.0f ? light_front_lobe : light_back_lobe;
    label_out = label;
    // This is the adjoint value of evaluate divided by the density.
    return emitted_light(texture_->evaluate_illuminant(drawn.point, context)) * (std::fabs(c) / pdf);
}

const node_class_data_t& directional_emission_imp_t::class_data()
{
    // Built once, on the first call, and shared by later callers.
    static const node_class_data_t data(node_class_description_t{
        clsids::DirectionalEmission,
        node_class_info(clsids::DirectionalEmission, answered_interfaces()),
        "Directionally varying emission. This node scatters the emitted light at a point on the surface along "
        "directions specified by a texture, such as a photometric (IES) profile or an environment map.",
        {},
        {plug_declaration_t{scale_plug,
                            "scale",
                            {iids::i_2d_spectrum_t, iids::i_y_samplable_2d_t},
                            false,
                            rgb_spectrum_t::default_source(sml::float3{1.0f, 1.0f, 1.0f}),
                            iface::any_map{{"desc", std::string("Texture specifing the amount of emission in every "
                                                                "direction.")},
                                           {"ui-name", std::string("Map")}}},
         label_plug(label_plug_index)}});
    return data;
}

void directional_emission_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case scale_plug:
        // Both pointers come from the same source and must change together, or directions would be
        // drawn from one map and valued by another. While either is null, make_light_bsdf returns
        // null.
        texture_ = source_as<i_2d_spectrum_t>(scale_plug);
        sampling_ = source_as<i_y_samplable_2d_t>(scale_plug);
        break;
    case label_plug_index:
        label_ = label_of_source(plug);
        break;
    default:
        break;
    }
}

QUORVEL_NODE_CLASS(node_class_of<directional_emission_t>());

} // namespace quorvel
