// SunEnvironment: class data, the sun's spectrum and power at each update, its emission operations and
// the scattering function of its points.
#include "core/lights/sun_environment.h"

#include <algorithm>
#include <cmath>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/lights/sun_plugs.h"

namespace quorvel {

using namespace light_constants;

// Lights the scene from a cone of directions around the sun and leaves the rest of the environment
// dark. Plug changes refresh the cached sources, and on_update then derives the cone's size, its
// density and the emitted power, so it has to run before the emission operations can use new
// settings. The cone is drawn and tested in local space, with transform_ converting to and from
// world directions. radiance, cone_pdf and draw_direction must describe the same cone, because a
// sample's value is radiance divided by the cone's density.
float cone_solid_angle_density(float alpha)
{
    // 4pi sin²(alpha / 2) equals 2pi (1 - cos alpha), but avoids subtracting nearly equal numbers
    // when alpha is small. alpha = pi gives 4pi, the whole sphere; alpha = 0 gives no solid angle
    // and so density 0 instead of a division by zero.
    const float x = std::sin(0.5f * alpha);
    const float solid_angle = x * four_pi * x;
    return solid_angle > 0.0f ? 1.0f / solid_angle : 0.0f;
}

// Uniform over the cone's solid angle, because the cosine falls linearly with u1, from 1 on the
// axis to 1 - one_minus_cos at the rim. d must have unit length for the result to have it.
vector4_t draw_in_cone(const vector4_t& d, float one_minus_cos, float u0, float u1)
{
    const float cos_t = 1.0f - one_minus_cos * u1;
    // With h = one_minus_cos * u1 this is sqrt((2 - h) * h), the same as sqrt(1 - cos_t * cos_t)
    // but without the digits lost when cos_t is close to 1. h = 0.5 gives cos_t = 0.5 and sin_t =
    // 0.866.
    const float sin_t = std::sqrt(std::max(0.0f, (2.0f - one_minus_cos * u1) * (one_minus_cos * u1)));
    const float phi = two_pi * u0;
    const tangent_frame_t frame = frame_around(d);
    return frame.t1 * (sin_t * std::cos(phi)) + frame.t2 * (sin_t * std::sin(phi)) + d * cos_t;
}

const node_class_data_t& sun_environment_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::SunEnvironment,
        node_class_info(api::clsids::SunEnvironment, listed_interfaces()),
        "Environment emission that illiminates the scene with the physically correct spectral radiance coming from "
        "the sun.",
        {"http://en.wikipedia.org/wiki/Sunlight"},
        {sun_spectrum_plug(scale_plug, "scale", "Scale", "Scale factor for the sun illumination power.", 1e-7f,
                           10000.0f, 1e-5f, 1000.0f),
         sun_direction_plug(sun_direction_plug_index), turbidity_plug(turbidity_plug_index),
         sun_cone_angle_plug(cone_plug, false), environment_transform_plug(transform_plug),
         label_plug(label_plug_index)}});
    return data;
}

// Only the source of the plug that changed is fetched again. The cached pointers can be null, so
// on_update and radiance test them before use.
void sun_environment_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case scale_plug:
        scale_ = source_as<i_spectrum_t>(scale_plug);
        // The same source through a second interface: scale_ is evaluated at a render context's
        // wavelengths, this one at the fixed quadrature in on_update. Both must be refreshed
        // together, or power and radiance would follow different spectra.
        scale_quadrature_ = source_as<i_pspectrum_t>(scale_plug);
        break;
    case sun_direction_plug_index:
        direction_ = source_as<i_float3_t>(sun_direction_plug_index);
        break;
    case turbidity_plug_index:
        turbidity_ = source_as<i_float_t>(turbidity_plug_index);
        break;
    case cone_plug:
        cone_angle_ = source_as<i_float_t>(cone_plug);
        break;
    case transform_plug:
        transform_.set(source_as<i_transform_t>(transform_plug));
        break;
    case label_plug_index:
        label_ = label_of_source(plug);
        break;
    default:
        break;
    }
}

void sun_environment_imp_t::on_update(update_context_t)
{
    wavelength_quadrature_t quadrature;
    spectral_table_eval(quadrature);
    // Comes before the lines below, which read the sun's cone angle and its cosine. Without
    // sources the sun stands along +y, with turbidity 1.9 and cone angle 0.3.
    set_sun(direction_ ? direction_->value() : vector4_t{0.0f, 1.0f, 0.0f, 0.0f},
            turbidity_ ? turbidity_->value() : 1.9f, cone_angle_ ? cone_angle_->value() : 0.3f);
    const float half = std::sin(0.5f * sun_cone_angle);
    // 1 - cos a written as 2 sin²(a / 2), which stays accurate for a small cone; draw_in_cone
    // takes this number directly.
    one_minus_cos_ = 2.0f * half * half;
    cone_density_ = cone_solid_angle_density(sun_cone_angle);
    float w[16];
    // Without a scale source the spectrum is zero, which agrees with radiance returning zero in
    // that case.
    const spectral_value16_t scale = scale_quadrature_ ? scale_quadrature_->evaluate_illuminant(quadrature)
                                                       : spectral_value16_t(0.0f);
    for (int k = 0; k < 16; ++k)
        w[k] = scale.lane[k];
    const float y = sun_luminance(w, quadrature);
    // The clamp keeps a cosine rounded slightly above 1 from giving the root of a negative number.
    const float sin_alpha = std::sqrt(std::max(0.0f, 1.0f - cos_sun_cone_angle * cos_sun_cone_angle));
    set_power(emitted_power_value(sin_alpha * two_pi_squared * y));
}

spectral_value_t sun_environment_imp_t::radiance(const vector4_t& local, const render_context_t& context) const
{
    // The negated comparison also sends a NaN cosine to the dark branch. Exactly on the rim the
    // radiance is 0, while cone_pdf still reports the cone's density.
    if (!(dot3(local, sun_direction) > cos_sun_cone_angle) || !scale_)
        return spectral_value_t(0.0f);
    return emitted_light(sun_radiance(context.wavelengths().lambda) * scale_->evaluate_illuminant(context));
}

float sun_environment_imp_t::cone_pdf(const vector4_t& local) const
{
    return dot3(local, sun_direction) >= cos_sun_cone_angle ? cone_density_ : 0.0f;
}

vector4_t sun_environment_imp_t::draw_direction(float u0, float u1) const
{
    return draw_in_cone(sun_direction, one_minus_cos_, u0, u1);
}

void sun_environment_imp_t::emission_at_hit(const surface_hit_t& from, const surface_hit_t& light_hit, float scale,
                                            float& weight_sum, emission_record_t**& tail,
                                            render_context_t& context) const
{
    *tail = nullptr;
    // Only the direction from the receiving point to the hit matters. It is taken to local space
    // because sun_direction is stored there.
    const vector4_t local = transform_.to_local(normalize(light_hit.P - from.P));
    // scale applies to the value alone; the density goes in unscaled.
    append_emission(radiance(local, context) * scale, cone_pdf(local), sun_bsdf_t::lobe, label_, weight_sum, tail,
                    context);
}

light_sample_t* sun_environment_imp_t::prepare_light_sample(const float uv[2], float, std::int32_t,
                                                            render_context_t& context) const
{
    auto* sample = make_in_context<direction_light_sample_t>(context);
    // Without room in the context there is no sample, and sample_toward accepts the resulting
    // null.
    if (!sample)
        return nullptr;
    const vector4_t local = draw_direction(uv[0], uv[1]);
    // Normalised again, as a transform that scales would change the length of the direction.
    sample->direction = normalize(transform_.to_world(local));
    sample->pdf = cone_density_;
    // The value is already divided by the density, so a user of the sample must not divide again:
    // radiance 3 at density 0.5 is stored as 6. A density of 0 gives no light instead of an
    // infinite factor.
    sample->value = cone_density_ > 0.0f ? radiance(local, context) * (1.0f / cone_density_) : spectral_value_t(0.0f);
    return sample;
}

spectral_value_t& sun_environment_imp_t::sample_toward(spectral_value_t& out, const surface_hit_t& receiver,
                                                       surface_hit_t& light_hit, light_ray_t& ray,
                                                       std::uint32_t& lobe_flags, label_t& label,
                                                       float& emission_density, float& distance,
                                                       const light_sample_t* sample, render_context_t& context) const
{
    // Set before the tests below, so that the early returns also hand back no light at distance 0.
    out = spectral_value_t(0.0f);
    distance = 0.0f;
    // The cast is unchecked, so a non-null sample has to be one made by this class's
    // prepare_light_sample.
    const auto* own = static_cast<const direction_light_sample_t*>(sample);
    if (!own)
        return out;
    ray.direction = own->direction;
    ray.density = own->pdf;
    if (!(own->pdf > 0.0f))
        return out;
    // The sample holds a direction but no position, so the point on the sphere is found here for
    // each receiver.
    const sphere_crossing_t crossing = cross_environment_sphere(receiver.P, own->direction, environment_sphere(context));
    // The last argument is the larger of the point's biggest coordinate and the crossing distance:
    // P = (3, -8, 1) with t = 5 gives 8.
    fill_light_hit(light_hit, crossing.P, crossing.N, std::max(max_abs3(crossing.P), std::fabs(crossing.t)));
    lobe_flags = sun_bsdf_t::lobe;
    label = label_;
    emission_density = own->pdf;
    distance = crossing.t;
    return out = own->value;
}

float sun_environment_imp_t::direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                                                 render_context_t&) const
{
    // The callback is given a world direction and must convert it before the cone test, as
    // emission_at_hit does; otherwise the density would ignore the transform plug.
    return environment_point_pdf(receiver, light_hit,
                                 [this](const vector4_t& w) { return cone_pdf(transform_.to_local(w)); });
}

spectral_value_t& sun_environment_imp_t::eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit,
                                                           bsdf_t*& bsdf, float& area_density,
                                                           render_context_t& context) const
{
    return sphere_light_vertex<sun_bsdf_t>(out, light_hit, bsdf, area_density, context, this, label_);
}

spectral_value_t& sun_environment_imp_t::sample_emission(spectral_value_t& out, surface_hit_t& light_hit,
                                                         bsdf_t*& bsdf, float& area_density, const float uv[2],
                                                         std::int32_t, render_context_t& context) const
{
    // Uses the same function type, node and label as eval_light_vertex, so a drawn point and an
    // existing one scatter alike.
    return sphere_emission<sun_bsdf_t>(out, light_hit, bsdf, area_density, uv, context, this, label_);
}

QUORVEL_NODE_CLASS(node_class_of<sun_environment_t>());

} // namespace quorvel
