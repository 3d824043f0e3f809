// The pinhole camera's factory and instance: the maps made once per instance, auto focus, primary rays,
// camera vertices on the lens and the projection of directions back to the raster.
#include "core/cameras/pinhole_camera_instance.h"

#include <algorithm>
#include <cmath>

#include "core/cameras/pinhole_camera_bsdf.h"
#include "core/scattering/bsdf.h"

namespace quorvel {

namespace {

// Turns the node's values into a render-time camera and answers its ray queries in both
// directions. The factory keeps the source nodes alive and reads them whenever it makes an
// instance; the instance's constructor then derives the window, the maps, the focus and the lens
// density, and its const methods only read these. Raster positions go through the window and the
// plane in focus to world directions, and raster_position and importance retrace that path from a
// direction back to the raster.
constexpr float pi = 3.1415927f;

bool is_lens_centre(const sml::float2& lens) { return lens[0] == 0.5f && lens[1] == 0.5f; }

} // namespace

// The sources are plain pointers that own nothing, so the factory takes its own reference on each
// node; the label is no node and needs none.
pinhole_camera_factory_t::pinhole_camera_factory_t(const pinhole_sources_t& sources) : sources_(sources)
{
    keep(sources_.fov);
    keep(sources_.aspect_ratio);
    keep(sources_.lens_radius);
    keep(sources_.focal_distance);
    keep(sources_.auto_focus);
    keep(sources_.horizontal_shift);
    keep(sources_.vertical_shift);
    keep(sources_.horizontal_tilt);
    keep(sources_.vertical_tilt);
    keep(sources_.transform);
}

i_camera_instance_t* pinhole_camera_factory_t::create_instance() const
{
    // The values are read at this call, so an instance made earlier keeps those it was built with.
    return new pinhole_camera_instance_t(sources_.read(), sources_.transform, scene(), sources_.label);
}

pinhole_camera_instance_t::pinhole_camera_instance_t(const pinhole_values_t& values, const i_transform_t* transform,
                                                     const i_scene_t* scene, label_t label)
    : camera_instance_base_t(label)
{
    const pinhole_window_t window = pinhole_window(values);
    left_ = window.left;
    top_ = window.top;
    width_ = window.right - window.left;
    height_ = window.top - window.bottom;
    inverse_width_ = 1.0f / width_;
    inverse_height_ = 1.0f / height_;
    window_origin_ = {left_, top_, -1.0f, 0.0f};
    // The height is negated because raster y runs down from the top of the window while camera y
    // runs up.
    window_step_ = {width_, -height_, 0.0f, 0.0f};
    // the window on the plane at distance 1 has this area: the importance 1 / (area cos^3) of the directions
    // through it then integrates to 1 over the image, as light tracing needs
    importance_constant_ = width_ * height_;

    // The tilt depends on the window's size, so the window has to be computed first.
    const camera_transform_t maps = camera_transform(transform, pinhole_tilt(values, window));
    world_to_camera_ = maps.world_to_camera;
    camera_to_world_ = maps.camera_to_world;
    position_ = camera_to_world_.origin;
    set_frame(-camera_to_world_.z_axis);

    float focal = values.focal_distance;
    // Auto focus replaces the plug's distance only when the axis ray hits something; a miss or a
    // null scene keeps the plug's value. The ray needs the camera position and frame, so this
    // comes after them.
    if (values.auto_focus && scene) {
        surface_hit_t hit;
        scene->intersect_ids(make_ray(position_, view_direction_), hit);
        if (hit.instance_id != -1)
            focal = hit.t;
    }
    // a hit at distance 0 (or a plug value of 0 or less) is the nearest focus
    focal_distance_ = clamped_or(focal, pinhole_min_focal_distance, pinhole_min_focal_distance,
                                 pinhole_max_focal_distance);

    lens_radius_ = values.lens_radius;
    // The density of a uniform point on the lens disk: a radius of 0.5 gives about 1.27. A pinhole
    // has no area to divide by and uses 1.
    lens_density_ = lens_radius_ > 0.0f ? 1.0f / (lens_radius_ * pi * lens_radius_) : 1.0f;
}

spectral_value_t& pinhole_camera_instance_t::start_path(spectral_value_t& weight, surface_hit_t& vertex,
                                                        float& density, bsdf_t*& bsdf,
                                                        const camera_samples_t& samples, float,
                                                        render_context_t& context) const
{
    // The lens point is kept in camera space for the scattering function, while the vertex gets
    // the same point in world space.
    const __m128 lens = lens_point(samples.first);
    fill_vertex(vertex, from_register(lens_to_world(lens)));
    density = lens_density_;
    weight = spectral_value_t(1.0f);
    bsdf = make_in_pool<pinhole_camera_bsdf_t>(*context.memory_pool, *this, vertex, from_register(lens), label_);
    return weight;
}

bool pinhole_camera_instance_t::project(const vector4_t& q, sml::float2& raster) const
{
    // Scales q onto the plane z = -1. With left -1, top 1 and a 2 by 2 window, q = (1, 0, -2)
    // becomes (0.5, 0, -1) and lands on raster (0.75, 0.5).
    const vector4_t s = q * refined_reciprocal(-q.z);
    const float x = (s.x - left_) * inverse_width_;
    const float y = (top_ - s.y) * inverse_height_;
    // written so that NaN is outside
    if (!(x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f))
        return false;
    raster = sml::float2{{x, y}};
    return true;
}

bool pinhole_camera_instance_t::raster_position(const surface_hit_t& vertex, const vector4_t& direction,
                                                sml::float2& raster) const
{
    const vector4_t dc = apply_to_direction(world_to_camera_, direction);
    // Rejects directions that do not point into the view, NaN included, and keeps the division by
    // -dc.z below from meeting zero.
    if (!(dc.z < 0.0f))
        return false;
    const vector4_t pc = apply_to_point(world_to_camera_, vertex.P);
    // where the line from the lens point along dc meets the plane in focus
    return project(dc * (focal_distance_ / -dc.z) + pc, raster);
}

float pinhole_camera_instance_t::importance(const vector4_t& wi, const vector4_t& lens_point) const
{
    const vector4_t dc = apply_to_direction(world_to_camera_, wi);
    if (!(dc.z < 0.0f))
        return 0.0f;
    sml::float2 raster;
    // With focal distance 4, dc = (0, 0.6, -0.8) is scaled by 5 to (0, 3, -4) before the lens
    // point is added, so the sum lies on the plane in focus.
    if (!project(dc * (focal_distance_ / -dc.z) + lens_point, raster))
        return 0.0f;
    const float c = -dc.z;
    // Here c is a cosine only if `wi` has unit length and the map keeps lengths. For A = 4, c = 1
    // gives 0.25 and c = 0.5 gives 2.
    return 1.0f / (c * importance_constant_ * c * c);
}

vector4_t pinhole_camera_instance_t::direction_through(const sml::float2& raster, const vector4_t& lens_point,
                                                       float& density) const
{
    const __m128 d = through_focus(window_point(raster), as_register(lens_point));
    // The lens point has z = 0 and the focal distance is at least its positive minimum, so d.z is
    // negative and k is positive.
    const float k = -_mm_cvtss_f32(splat<2>(d));
    density = 1.0f / (k * k * importance_constant_ * k);
    return from_register(direction_to_world(camera_to_world_, d));
}

void pinhole_camera_instance_t::generate_ray(const sml::float2& raster, const sml::float2& lens, ray_t* out) const
{
    if (!out)
        return;
    const __m128 c = window_point(raster);
    if (lens_radius_ > 0.0f && !is_lens_centre(lens)) {
        const __m128 l = lens_point(lens);
        set_ray(*out, lens_to_world(l), direction_to_world(camera_to_world_, through_focus(c, l)));
    } else {
        // From the lens centre the focal distance only scales the vector and drops out when it is
        // normalized, so the window point itself gives the direction.
        set_ray(*out, as_register(position_), direction_to_world(camera_to_world_, unit_vector(c)));
    }
}

void pinhole_camera_instance_t::generate_ray_to_point(const vector4_t& point, const sml::float2& lens,
                                                      ray_t* out) const
{
    if (!out)
        return;
    const __m128 origin =
        lens_radius_ > 0.0f && !is_lens_centre(lens) ? lens_to_world(lens_point(lens)) : as_register(position_);
    // The ray aims at the given point itself, so neither the window nor the plane in focus plays a
    // part.
    set_ray(*out, origin, unit_vector(_mm_sub_ps(as_register(point), origin)));
}

} // namespace quorvel
