// ConeEmission: class data, the cone read from its plugs, and the spot light's scattering function.
#include "core/lights/cone_emission.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

using namespace light_constants;

namespace {

// Turns two angles in degrees into a cone shape and scatters emitted light inside it. The node
// stores its plugs' sources first and reads their values in on_update, where the shape is built.
// Angles lose their sign, stop at 180 and become 0 when not finite, so the cosines derived from
// them are finite. Evaluation and sampling take both the density and the falloff from the same
// shape, which keeps them consistent with each other.
float usable_angle(float degrees)
{
    const float magnitude = std::fabs(degrees);
    return std::isfinite(magnitude) ? std::min(magnitude, 180.0f) : 0.0f;
}

// The limit of 90 is part of this description only; usable_angle accepts up to 180.
iface::any_map angle_info(const char* ui_name, const char* desc)
{
    return iface::any_map{{"desc", std::string(desc)},        {"ui-name", std::string(ui_name)},
                          {"widget_type", std::string("edit+slider")}, {"slider_scale", std::string("linear")},
                          {"min", 0.0f},                       {"max", 90.0f},
                          {"slider_min", 0.0f},                {"slider_max", 90.0f}};
}

} // namespace

// The angle runs from the axis to the rim. At 30 degrees the cosine is 0.866, the solid angle
// about 0.842 and the density about 1.188.
cone_shape_t cone_shape_t::from_degrees(float cone_degrees, float falloff_degrees)
{
    cone_shape_t shape;
    shape.angle = usable_angle(cone_degrees) * radians_per_degree;
    shape.cos_angle = std::cos(shape.angle);
    shape.cos_falloff = std::cos(usable_angle(falloff_degrees) * radians_per_degree);
    // 4 pi sin^2(angle / 2) equals 2 pi (1 - cos(angle)), but keeps its digits for narrow cones,
    // where the subtraction would cancel them.
    const float half = std::sin(0.5f * shape.angle);
    const float solid_angle = half * four_pi * half;
    // Density 0 marks a cone of no width; evaluate and sample_adjoint both test for it and return
    // black.
    shape.density = solid_angle > 0.0f ? 1.0f / solid_angle : 0.0f;
    return shape;
}

// Full strength inside the falloff angle, then a fourth power down to 0 at the rim. With 30 and 25
// degrees, a cosine midway between 0.866 and 0.906 gives d = 0.5 and so 1/16 of full strength.
float cone_shape_t::factor(float c) const
{
    if (c > cos_falloff)
        return inv_two_pi;
    const float span = cos_falloff - cos_angle;
    // falloff at or beyond the rim: no falloff zone, and the rim itself dark
    if (!(span > 0.0f))
        return c > cos_angle ? inv_two_pi : 0.0f;
    // Without the max, a cosine outside the cone would give a negative d, whose fourth power is
    // positive again.
    const float d = std::max(0.0f, (c - cos_angle) / span);
    return inv_two_pi * d * d * d * d;
}

spectral_value_t cone_bsdf_t::evaluate(const vector4_t&, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                                       std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                       render_context_t&) const
{
    // Written before the test below, so the caller gets flags and label even when the result is
    // black.
    flags_out = light_front_lobe;
    label_out = label;
    pdf = 0.0f;
    const float c = dot3(wi, Ng);
    // The negated comparison also rejects a NaN cosine. The density has its own test because a
    // cone of zero width still contains its axis.
    if (!(c >= shape_.cos_angle) || matches(mask) == 0 || shape_.density == 0.0f)
        return spectral_value_t(0.0f);
    pdf = shape_.density;
    const float d = shape_.factor(c);
    // The density is constant over the cone; the falloff shapes the value alone. The adjoint form
    // also carries the cosine.
    return spectral_value_t(adjoint ? std::fabs(c) * d : d);
}

spectral_value_t cone_bsdf_t::sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float,
                                             std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                             render_context_t& context) const
{
    // A density of 0 tells the caller that nothing was drawn; direction, flags and label are not
    // written then.
    sample.pdf = 0.0f;
    if (matches(mask) == 0 || shape_.density == 0.0f)
        return spectral_value_t(0.0f);
    // A cosine uniform between 1 and the rim's is uniform in solid angle, which is why the density
    // is one constant. At 30 degrees u2[1] = 0 gives the axis, 0.5 gives 0.933 and 1 the rim.
    const float cos_t = 1.0f - u2[1] * (1.0f - shape_.cos_angle);
    // Rounding can push cos_t * cos_t just above 1; the max keeps the root from becoming NaN.
    const float sin_t = std::sqrt(std::max(0.0f, 1.0f - cos_t * cos_t));
    const float phi = two_pi * u2[0];
    const tangent_frame_t frame = frame_around(Ng);
    sample.direction = frame.t1 * (sin_t * std::cos(phi)) + frame.t2 * (sin_t * std::sin(phi)) + Ng * cos_t;
    sample.pdf = shape_.density;
    flags_out = light_front_lobe;
    label_out = label;
    // evaluated at the drawn cosine itself, so that rounding of the direction cannot put it outside the cone
    return spectral_value_t(std::fabs(cos_t) * shape_.factor(cos_t) / shape_.density);
}

const node_class_data_t& cone_emission_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::ConeEmission,
        node_class_info(clsids::ConeEmission, answered_interfaces()),
        "Cone directional emission. This node scatters the emitted light at a point on the surface along a cone of "
        "directions. It can be used to simulate a spot light.",
        {},
        {plug_declaration_t{cone_angle_plug, "cone_angle", {iids::i_float_t}, false, float_t::default_source(30.0f),
                            angle_info("Cone Aperture", "Cone aperture.")},
         plug_declaration_t{falloff_start_plug, "falloff_start", {iids::i_float_t}, false,
                            float_t::default_source(25.0f),
                            angle_info("Falloff Start", "Aperture where the emission starts to falloff.")},
         label_plug(label_plug_index)}});
    return data;
}

// Keeps the source of the plug that changed. The angles are not read here, so a changed source
// affects the shape only once on_update has run.
void cone_emission_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case cone_angle_plug:
        cone_angle_ = source_as<i_float_t>(cone_angle_plug);
        break;
    case falloff_start_plug:
        falloff_start_ = source_as<i_float_t>(falloff_start_plug);
        break;
    case label_plug_index:
        label_ = label_of_source(plug);
        break;
    default:
        break;
    }
}

void cone_emission_imp_t::on_update(update_context_t)
{
    // The fallbacks for an absent source repeat the plugs' defaults in class_data, so both places
    // must be changed together.
    shape_ = cone_shape_t::from_degrees(cone_angle_ ? cone_angle_->value() : 30.0f,
                                        falloff_start_ ? falloff_start_->value() : 25.0f);
}

QUORVEL_NODE_CLASS(node_class_of<cone_emission_t>());

} // namespace quorvel
