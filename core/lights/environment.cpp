// The environment sphere and the light points environments make on it.
#include "core/lights/environment.h"

#include <algorithm>
#include <cmath>

#include "core/cameras/camera.h"
#include "core/framework/vector.h"
#include "core/lights/light_bsdf.h"
#include "core/values/rotation_transform.h"

namespace quorvel {

// Puts an environment on a finite sphere around the scene and makes its light points there. The
// sphere comes first, from the scene bounds and the camera; its radius then sets both the area
// density and the far crossing, so one calculation must use the same sphere for both or its
// densities won't fit its points. A crossing gives the position and inward normal that the hit
// filler turns into a full light point. Orientation is kept apart, as a copied matrix pair that
// falls back to the identity.
void environment_transform_t::set(const i_transform_t* transform)
{
    const transform_data_t* record = transform ? transform->matrices() : nullptr;
    record_ = record && finite(record->matrix) && finite(record->inverse_matrix) ? *record : identity_transform_data;
}

iface::iptr<api::i_node1_t> make_default_environment_transform()
{
    iface::iptr<api::i_node1_t> node;
    rotation_transform_t::create(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

bounding_sphere_t environment_sphere(const render_context_t& context)
{
    return environment_sphere(context.scene ? context.scene->bounding_sphere() : bounding_sphere_t{},
                              context.camera_instance);
}

bounding_sphere_t environment_sphere(const bounding_sphere_t& scene_sphere, const i_camera_instance_t* camera)
{
    bounding_sphere_t sphere = scene_sphere;
    if (camera)
        camera->enlarge_bounding_sphere(sphere, scene_sphere);
    // Written as a negated test so that a NaN radius is replaced too, along with zero, negative
    // and infinite ones.
    if (!(sphere.radius > 0.0f) || !std::isfinite(sphere.radius))
        sphere.radius = 1.0f;
    return sphere;
}

float environment_area_density(const bounding_sphere_t& sphere)
{
    return 1.0f / (sphere.radius * light_constants::four_pi * sphere.radius);
}

float far_crossing(const vector4_t& o, const vector4_t& d, const bounding_sphere_t& sphere)
{
    const vector4_t k = sphere.centre - o;
    const float b = dot3(k, d);
    // Needs a unit d. With the centre at 0, radius 10, o = (0, 0, 4) and d = +z, b is -4 and the
    // root is 10, so t = 6.
    return b + std::sqrt(std::max(0.0f, sphere.radius * sphere.radius + b * b - dot3(k, k)));
}

sphere_crossing_t cross_environment_sphere(const vector4_t& origin, const vector4_t& direction,
                                           const bounding_sphere_t& sphere)
{
    sphere_crossing_t crossing;
    crossing.t = far_crossing(origin, direction, sphere);
    crossing.P = origin + direction * crossing.t;
    crossing.N = normalize(sphere.centre - crossing.P);
    return crossing;
}

vector4_t uniform_sphere_direction(float u0, float u1)
{
    const float z = 1.0f - 2.0f * u1;
    // This is sqrt(1 - z^2) written in u1: u1 = 0.25 gives z = 0.5 and s = 0.866.
    const float s = 2.0f * std::sqrt(std::max(0.0f, u1 * (1.0f - u1)));
    const float phi = light_constants::two_pi * u0;
    return vector4_t{s * std::cos(phi), s * std::sin(phi), z, 0.0f};
}

void fill_environment_hit(surface_hit_t& hit, const vector4_t& P, const vector4_t& N, float epsilon_scale,
                          const shading_record_t& record, i_instance_t* instance)
{
    hit.instance_id = -1;
    hit.primitive_id = -1;
    hit.u = 0.0f;
    hit.v = 0.0f;
    hit.t = INFINITY;
    hit.P = P;
    hit.Ng = N;
    hit.Ns = N;
    const tangent_frame_t frame = frame_around(N);
    hit.dPdu = frame.t1;
    hit.dPdv = frame.t2;
    hit.S = normalize(cross(frame.t2, N));
    hit.T = cross(N, hit.S);
    hit.tex_u = 0.0f;
    hit.tex_v = 0.0f;
    hit.epsilon_scale = epsilon_scale;
    hit.face_group = 0;
    // The hit keeps the record's address, so the record must outlive it.
    hit.shading = &record;
    hit.instance = instance;
}

} // namespace quorvel
