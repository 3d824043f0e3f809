// HDRIEnvironment: class data, the map and its orientation, the emission operations and the light
// scattering function of its points.
#include "core/lights/hdri_environment.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/rgb_color.h"

namespace quorvel {

using namespace light_constants;

namespace {

// What the HDRI keeps of one light sample.
struct hdri_light_sample_t : light_sample_t {
    // Radiance already divided by pdf, so sample_toward returns it without dividing again; it
    // stays zero while pdf is zero.
    spectral_value_t value;
    vector4_t direction;
    // Per steradian, not per unit of map area.
    float pdf;
};

// Turns a density over the map into one over directions. u spans 2 pi of azimuth and v spans pi of
// polar angle, so a unit of map area covers 2 pi^2 sin(theta) steradians: a map density of 1
// becomes about 0.0507 at the horizon. At a pole the sine is 0, and the result is 0 instead of a
// division by zero.
float solid_angle_pdf(float p_uv, float sin_theta)
{
    return p_uv > 0.0f && sin_theta > 0.0f ? p_uv / (two_pi_squared * sin_theta) : 0.0f;
}

} // namespace

// Built on the first call and shared by later ones. The map plug names both interfaces that
// on_plug_update asks its source for: one gives radiance, the other draws map positions and
// reports their density.
const node_class_data_t& hdri_environment_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::HDRIEnvironment,
        node_class_info(api::clsids::HDRIEnvironment, listed_interfaces()),
        "Environment emission that illiminates the scene using an environment map. ",
        {"http://en.wikipedia.org/wiki/Image-based_lighting"},
        {plug_declaration_t{environment_plug,
                            "environment",
                            {iids::i_latlong_spectrum_t, iids::i_y_samplable_latlong_t},
                            false,
                            rgb_spectrum_t::default_source(sml::float3{1.0f, 1.0f, 1.0f}),
                            iface::any_map{{"ui-name", std::string("Map")},
                                           {"desc", std::string("Environment map texture.")},
                                           {"slider_scale", std::string("log")},
                                           {"min", 1e-7f},
                                           {"max", 10000.0f},
                                           {"slider_min", 1e-5f},
                                           {"slider_max", 1000.0f}}},
         plug_declaration_t{transform_plug,
                            "transform",
                            {iids::i_transform_t},
                            false,
                            make_default_environment_transform,
                            iface::any_map{{"ui-name", std::string("Transform")},
                                           {"desc", std::string("Environment transformation, to change orientation "
                                                                "of the environment map.")}}},
         label_plug(label_plug_index)}});
    return data;
}

void hdri_environment_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case environment_plug:
        // Both views are taken from the same source in one step, so the densities describe the map
        // whose radiance is read. Either may be null, which is why the methods below test the one
        // they use.
        map_ = source_as<i_latlong_spectrum_t>(environment_plug);
        sampling_ = source_as<i_y_samplable_latlong_t>(environment_plug);
        break;
    case transform_plug:
        // The matrices are copied here, so rendering sees a changed transform only after this
        // update.
        transform_.set(source_as<i_transform_t>(transform_plug));
        break;
    case label_plug_index:
        label_ = label_of_source(plug);
        break;
    default:
        break;
    }
}

// The inverse of map_direction; the two must change together, or densities would be looked up at
// other map positions than the ones drawn. The local direction (0, 0, -1) gives phi = pi / 2 and
// theta = pi / 2, hence u = 0.25, v = 0.5 and sin_theta = 1. The zenith +y has v = 1.
bool hdri_environment_imp_t::map_coordinates(const vector4_t& world, float& u, float& v, float& sin_theta) const
{
    const vector4_t e = transform_.to_local(world);
    // Stops NaN or infinite components before they become map coordinates; callers then answer
    // with zero.
    if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z))
        return false;
    // the polar angle by its tangent: exact near the poles and defined past unit length
    const float theta = std::atan2(std::sqrt(e.x * e.x + e.z * e.z), e.y);
    // Both arguments are negated because map_direction places u = 0 at local -x. atan2 answers
    // within -pi to pi, so the negative half is shifted up by a turn: -pi / 2 becomes 3 pi / 2,
    // which is u = 0.75.
    float phi = std::atan2(-e.z, -e.x);
    if (phi < 0.0f)
        phi += two_pi;
    u = phi / two_pi;
    v = 1.0f - theta / pi;
    sin_theta = std::sin(theta);
    return true;
}

vector4_t hdri_environment_imp_t::map_direction(float u, float v, float& sin_theta) const
{
    const float theta = (1.0f - v) * pi;
    const float phi = two_pi * u;
    // Taken in the map's local frame, before the transform, since solid_angle_pdf needs the polar
    // angle of the map itself.
    sin_theta = std::sin(theta);
    const vector4_t local{-sin_theta * std::cos(phi), std::cos(theta), -sin_theta * std::sin(phi), 0.0f};
    // Normalized because a matrix with scale changes the length, and far_crossing relies on a unit
    // direction.
    return normalize(transform_.to_world(local));
}

spectral_value_t hdri_environment_imp_t::radiance(const vector4_t& world, const render_context_t& context) const
{
    float u = 0.0f, v = 0.0f, sin_theta = 0.0f;
    if (!map_ || !map_coordinates(world, u, v, sin_theta))
        return spectral_value_t(0.0f);
    return emitted_light(map_->evaluate_illuminant(latlong_point_t{u, v}, context));
}

float hdri_environment_imp_t::direction_pdf(const vector4_t& world) const
{
    float u = 0.0f, v = 0.0f, sin_theta = 0.0f;
    if (!sampling_ || !map_coordinates(world, u, v, sin_theta))
        return 0.0f;
    return solid_angle_pdf(sampling_->pdf(latlong_point_t{u, v}), sin_theta);
}

void hdri_environment_imp_t::emission_at_hit(const surface_hit_t& from, const surface_hit_t& light_hit, float scale,
                                             float& weight_sum, emission_record_t**& tail,
                                             render_context_t& context) const
{
    *tail = nullptr;
    // The direction is rebuilt from the two points, so the map is read as seen from `from`, not
    // from the sphere's centre.
    const vector4_t d = normalize(light_hit.P - from.P);
    const float pdf = direction_pdf(d);
    // A direction of zero density adds nothing, even where the map has radiance; the list was
    // already ended above.
    if (!(pdf > 0.0f))
        return;
    append_emission(radiance(d, context) * scale, pdf, light_front_lobe, label_, weight_sum, tail, context);
}

// The first half of light sampling: it draws a direction without knowing the receiver, and
// sample_toward later places that direction on the sphere for a given one.
light_sample_t* hdri_environment_imp_t::prepare_light_sample(const float uv[2], float, std::int32_t,
                                                             render_context_t& context) const
{
    auto* sample = make_in_context<hdri_light_sample_t>(context);
    if (!sample)
        return nullptr;
    // The fields are filled before any early return, so a sample without a usable map or position
    // is still valid to read and is recognized by its zero pdf.
    sample->value = spectral_value_t(0.0f);
    sample->direction = vector4_t{0.0f, 1.0f, 0.0f, 0.0f};
    sample->pdf = 0.0f;
    if (!sampling_ || !map_)
        return sample;
    const sample_2d_t drawn = sampling_->sample(point_2d_t{uv[0], uv[1]});
    const float u = drawn.point[0], v = drawn.point[1];
    if (!std::isfinite(u) || !std::isfinite(v))
        return sample;
    float sin_theta = 0.0f;
    sample->direction = map_direction(u, v, sin_theta);
    sample->pdf = solid_angle_pdf(drawn.pdf, sin_theta);
    // Dividing only by a positive density keeps the value finite at the poles. A radiance of 3 at
    // density 0.5 is stored as 6.
    if (sample->pdf > 0.0f)
        sample->value = emitted_light(map_->evaluate_illuminant(drawn.point, context)) * (1.0f / sample->pdf);
    return sample;
}

spectral_value_t& hdri_environment_imp_t::sample_toward(spectral_value_t& out, const surface_hit_t& receiver,
                                                        surface_hit_t& light_hit, light_ray_t& ray,
                                                        std::uint32_t& lobe_flags, label_t& label,
                                                        float& emission_density, float& distance,
                                                        const light_sample_t* sample, render_context_t& context) const
{
    // The cast is valid only for a sample made by this class's prepare_light_sample. Null, its
    // answer when no sample could be made, is accepted and gives zero.
    const auto* own = static_cast<const hdri_light_sample_t*>(sample);
    out = spectral_value_t(0.0f);
    distance = 0.0f;
    if (!own)
        return out;
    ray.direction = own->direction;
    ray.density = own->pdf;
    // On a zero density the ray is already set, but the light hit, lobe flags, label and emission
    // density keep whatever the caller had in them.
    if (!(own->pdf > 0.0f))
        return out;
    const bounding_sphere_t sphere = environment_sphere(context);
    const float t = far_crossing(receiver.P, own->direction, sphere);
    const vector4_t P = receiver.P + own->direction * t;
    const vector4_t N = normalize(sphere.centre - P);
    // Rounding error in P grows with the size of its coordinates and with the distance travelled,
    // so the larger of the two sets the epsilon scale.
    fill_light_hit(light_hit, P, N, std::max(max_abs3(P), std::fabs(t)));
    lobe_flags = light_front_lobe;
    label = label_;
    // the density the point's scattering function reports for the way back to the receiver
    emission_density = std::max(0.0f, -dot3(own->direction, N)) * inv_pi;
    distance = t;
    return out = own->value;
}

float hdri_environment_imp_t::direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                                                  render_context_t&) const
{
    // Uses the same direction_pdf as emission_at_hit, so both report the same density for a
    // direction before it is carried to area.
    return environment_point_pdf(receiver, light_hit, [this](const vector4_t& w) { return direction_pdf(w); });
}

spectral_value_t& hdri_environment_imp_t::eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit,
                                                            bsdf_t*& bsdf, float& area_density,
                                                            render_context_t& context) const
{
    // The scattering function reads radiance through the `this` passed here, so the environment
    // must outlive it.
    return sphere_light_vertex<hdri_environment_bsdf_t>(out, light_hit, bsdf, area_density, context, this, label_);
}

spectral_value_t& hdri_environment_imp_t::sample_emission(spectral_value_t& out, surface_hit_t& light_hit,
                                                          bsdf_t*& bsdf, float& area_density, const float uv[2],
                                                          std::int32_t, render_context_t& context) const
{
    // The start point is uniform over the sphere and its direction comes later from
    // sample_adjoint's cosine draw, so the map's own sampling plays no part in light paths.
    return sphere_emission<hdri_environment_bsdf_t>(out, light_hit, bsdf, area_density, uv, context, this, label_);
}

spectral_value_t hdri_environment_bsdf_t::evaluate(const vector4_t&, const vector4_t& wi, std::uint32_t mask,
                                                   bool adjoint, std::uint32_t& flags_out, label_t& label_out,
                                                   float& pdf, render_context_t& context) const
{
    // Flags and label are set even when the result is zero, whereas sample_adjoint sets them only
    // for a drawn direction.
    flags_out = light_front_lobe;
    label_out = label;
    pdf = 0.0f;
    const float c = dot3(wi, Ng);
    if (!(c > 0.0f) || matches(mask) == 0)
        return spectral_value_t(0.0f);
    // Must stay the density that sample_adjoint draws with. For c = 0.5 it is 0.159, which is also
    // the adjoint factor because that form includes the cosine; the other form uses 0.318 at every
    // angle.
    pdf = c * inv_pi;
    // wi points into the scene, while radiance expects the direction toward the environment, hence
    // the sign.
    return environment_->radiance(-wi, context) * (adjoint ? pdf : inv_pi);
}

spectral_value_t hdri_environment_bsdf_t::sample_adjoint(const vector4_t&, bsdf_sample_t& sample, const sml::float2& u2,
                                                         float, std::uint32_t mask, std::uint32_t& flags_out,
                                                         label_t& label_out, render_context_t& context) const
{
    sample.pdf = 0.0f;
    flags_out = 0;
    label_out = label_t();
    if (matches(mask) == 0)
        return spectral_value_t(0.0f);
    const float phi = two_pi * u2[0];
    // u2[1] is the squared cosine: 0.25 gives cos_t = 0.5, sin_t = 0.866 and a pdf of 0.159.
    const float cos_t = std::sqrt(std::max(0.0f, u2[1]));
    const float sin_t = std::sqrt(std::max(0.0f, 1.0f - u2[1]));
    sample.direction = S * (sin_t * std::cos(phi)) + T * (sin_t * std::sin(phi)) + Ns * cos_t;
    sample.pdf = cos_t / pi;
    flags_out = light_front_lobe;
    label_out = label;
    // The adjoint value, radiance times cosine over pi, divided by the pdf, cosine over pi, leaves
    // the plain radiance.
    return environment_->radiance(-sample.direction, context);
}

bool make_hdri_environment_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<hdri_environment_t>(outer, iid, out);
}

QUORVEL_NODE_CLASS(node_class_of<hdri_environment_t>());

} // namespace quorvel
