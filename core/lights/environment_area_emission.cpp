// EnvironmentAreaEmission: class data and the backdrop's emission.
#include "core/lights/environment_area_emission.h"

#include <cmath>

#include "core/cameras/camera.h"
#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/lights/light_bsdf.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

using namespace light_constants;

// Lets a surface show the environment behind it and catch shadows, using two rays per evaluation.
// The camera rebuilds its ray through the hit from the current sample's lens pair, and the
// auxiliary pair draws one shadow ray around the shading normal. The environment point that the
// camera ray reaches is turned into a light vertex, whose scattering function gives the radiance
// back toward the camera. The shadow ray only decides whether that value is kept or replaced by
// zero.
const node_class_data_t& occluded_environment_area_emission_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::EnvironmentAreaEmission, node_class_info(clsids::EnvironmentAreaEmission, answered_interfaces()),
        "Used in combination with environment lighting. When assigned to a surface, typically a plane, it makes the "
        "surface show the environment and catch shadows coming from objects at the same time."});
    return data;
}

spectral_value_t& occluded_environment_area_emission_imp_t::eval_emission(spectral_value_t& out,
                                                                          const surface_hit_t& hit,
                                                                          render_context_t& context) const
{
    // Cleared first because the early returns below hand out this value as it stands.
    out = spectral_value_t(0.0f);
    const pixel_sample_head_t* sample = context.pixel_sample;
    i_environment_emission_t* environment = context.scene ? context.scene->environment() : nullptr;
    if (!sample || !context.camera_instance || !environment)
        return out;
    ray_t camera_ray = make_ray(hit.P, vector4_t{0.0f, 0.0f, 1.0f, 0.0f});
    context.camera_instance->generate_ray_to_point(hit.P, sml::float2{sample->lens_u, sample->lens_v}, &camera_ray);
    ++context.ray_count;

    const float phi = two_pi * sample->aux_u;
    // Taking cos^2 = aux_v gives the cosine distribution: aux_v = 0.6 yields cos 0.775 and sin
    // 0.632.
    const float cos_t = std::sqrt(std::fmax(0.0f, sample->aux_v));
    const float sin_t = std::sqrt(std::fmax(0.0f, 1.0f - sample->aux_v));
    const tangent_frame_t frame = frame_around(hit.Ns);
    const vector4_t d = frame.t1 * (std::cos(phi) * sin_t) + frame.t2 * (std::sin(phi) * sin_t) + hit.Ns * cos_t;
    // The start offset grows with the hit's epsilon scale, which keeps the ray from meeting the
    // surface it leaves.
    const ray_t shadow = make_ray(hit.P, d, hit.epsilon_scale * 1.52587890625e-05f, 3.4028235e38f);
    const bool blocked = context.scene->occluded(shadow);

    surface_hit_t point;
    context.scene->intersect_environment(camera_ray, point, context);
    if (!point.shading)
        return out;
    spectral_value_t scale;
    bsdf_t* bsdf = nullptr;
    float area_density = 0.0f;
    environment->eval_light_vertex(scale, point, bsdf, area_density, context);
    if (blocked || !(cos_t > 0.0f) || !bsdf)
        return out;
    float pdf = 0.0f;
    const spectral_value_t f =
        bsdf->eval_adjoint_pdf(vector4_t{0.0f, 0.0f, 1.0f, 0.0f}, -camera_ray.direction, lobe_flags::all, pdf, context);
    // With an HDRI environment scale is pi and f holds radiance times cosine over pi, so a point
    // squarely facing the camera gives 4 pi, about 12.566, times the radiance.
    return out = emitted_light(scale * f * four_pi);
}

QUORVEL_NODE_CLASS(node_class_of<occluded_environment_area_emission_t>());

} // namespace quorvel
