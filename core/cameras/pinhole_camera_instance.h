// The render-time pinhole camera: the factory that both pinhole classes make, and the per-thread instance
// that generates primary rays, starts eye paths on the lens and projects directions back to the raster.
#pragma once

#include <xmmintrin.h>

#include "core/cameras/camera.h"
#include "core/cameras/pinhole_camera.h"

namespace quorvel {

class pinhole_camera_factory_t final : public camera_factory_base_t {
public:
    // Holds a reference on every source it copies.
    explicit pinhole_camera_factory_t(const pinhole_sources_t& sources);
    // Reads the sources now and, with auto focus, asks the scene what lies on the view axis.
    i_camera_instance_t* create_instance() const override;

private:
    pinhole_sources_t sources_;
};

// A thin-lens camera: the window on the plane z = -1 of camera space, a lens of radius R in the plane
// z = 0, the plane in focus at z = -focal. Everything that does not depend on the ray is computed here,
// once; the instance never reads the node again.
class pinhole_camera_instance_t final : public camera_instance_base_t {
public:
    // `scene` may be null (no auto focus then).
    pinhole_camera_instance_t(const pinhole_values_t& values, const i_transform_t* transform, const i_scene_t* scene,
                              label_t label);

    bool film_sample_first() const override { return false; }
    spectral_value_t& start_path(spectral_value_t& weight, surface_hit_t& vertex, float& density, bsdf_t*& bsdf,
                                 const camera_samples_t& samples, float unused,
                                 render_context_t& context) const override;
    bool raster_position(const surface_hit_t& vertex, const vector4_t& direction, sml::float2& raster) const override;
    void generate_ray(const sml::float2& raster, const sml::float2& lens, ray_t* out) const override;
    void generate_ray_to_point(const vector4_t& point, const sml::float2& lens, ray_t* out) const override;

    // What the camera's scattering function reads.
    // The importance of light arriving at a lens point (camera space) from world direction wi: 1 / (A c^3)
    // with c the cosine to the view axis, 0 behind the lens plane or outside the image.
    float importance(const vector4_t& wi, const vector4_t& lens_point) const;
    // The world direction from a lens point (camera space) through a raster position and the plane in
    // focus, with its density 1 / (A k^3).
    vector4_t direction_through(const sml::float2& raster, const vector4_t& lens_point, float& density) const;
    float focal_distance() const { return focal_distance_; }

private:
    // The window point of a raster position, on the plane z = -1: (left + x width, top - y height, -1, 0).
    __m128 window_point(const sml::float2& raster) const
    {
        const __m128 xy = _mm_setr_ps(raster[0], raster[1], 0.0f, 0.0f);
        return _mm_add_ps(as_register(window_origin_), _mm_mul_ps(xy, as_register(window_step_)));
    }
    // The camera-space lens point of a lens sample, (x, y, 0, 0); the centre for a pinhole.
    __m128 lens_point(const sml::float2& lens) const
    {
        if (!(lens_radius_ > 0.0f))
            return _mm_setzero_ps();
        const sml::float2 disk = concentric_disk(lens);
        return _mm_mul_ps(_mm_setr_ps(disk[0], disk[1], 0.0f, 0.0f), _mm_set1_ps(lens_radius_));
    }
    // The unit camera-space direction from a lens point through a window point and the plane in focus:
    // (x focal, y focal, -focal) - lens point.
    __m128 through_focus(__m128 window_point, __m128 lens_point) const
    {
        return unit_vector(_mm_sub_ps(_mm_mul_ps(window_point, _mm_set1_ps(focal_distance_)), lens_point));
    }
    __m128 lens_to_world(__m128 lens_point) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(as_register(camera_to_world_.x_axis), splat<0>(lens_point)),
                                     _mm_mul_ps(as_register(camera_to_world_.y_axis), splat<1>(lens_point))),
                          as_register(position_));
    }
    // Where a camera-space point is seen on the raster, through the lens centre; false outside the image.
    bool project(const vector4_t& q, sml::float2& raster) const;

    vector4_t window_origin_; // (left, top, -1, 0)
    vector4_t window_step_;   // (width, -height, 0, 0)
    affine_matrix_t world_to_camera_;
    affine_matrix_t camera_to_world_; // rows x_w, y_w, z_w; its origin is the camera position
    float left_, top_, width_, height_;
    float inverse_width_, inverse_height_;
    float importance_constant_; // A: the unshifted window's area times the actual window's area
    float lens_density_;        // per unit lens area: 1 / (pi R^2), or 1 for a pinhole
    float lens_radius_;
    float focal_distance_;
};

} // namespace quorvel
