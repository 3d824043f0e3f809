// The render-time orthographic camera: its factory, the per-thread instance that starts every path on the
// window along the view direction, and its scattering function, a direction delta.
#pragma once

#include "core/cameras/camera.h"
#include "core/cameras/camera_bsdf.h"
#include "core/cameras/orthographic_camera.h"

namespace quorvel {

class orthographic_camera_factory_t final : public camera_factory_base_t {
public:
    // Holds a reference on every source it copies.
    explicit orthographic_camera_factory_t(const orthographic_sources_t& sources);
    // Reads the sources now; the scene is not used.
    i_camera_instance_t* create_instance() const override;

private:
    orthographic_sources_t sources_;
};

// Raster coordinates (u, v, w) of a camera-space point: u from the window's left edge (0) to its right
// (1), v from the top edge (0) to the bottom (1), w from the plane z = -near (0) to z = -far (1). Light
// arriving at the camera cannot be traced back to a raster position: the camera has no single lens point.
class orthographic_camera_instance_t final : public camera_instance_base_t {
public:
    orthographic_camera_instance_t(const orthographic_values_t& values, const i_transform_t* transform, label_t label);

    bool film_sample_first() const override { return true; }
    // The vertex on the window at the first pair (the raster position); the density 1 / window area.
    spectral_value_t& start_path(spectral_value_t& weight, surface_hit_t& vertex, float& density, bsdf_t*& bsdf,
                                 const camera_samples_t& samples, float unused,
                                 render_context_t& context) const override;
    bool raster_position(const surface_hit_t&, const vector4_t&, sml::float2&) const override { return false; }
    // The lens sample is not used.
    void generate_ray(const sml::float2& raster, const sml::float2& lens, ray_t* out) const override;
    void generate_ray_to_point(const vector4_t& point, const sml::float2& lens, ray_t* out) const override;

private:
    vector4_t window_point(const sml::float2& raster) const
    {
        return raster[0] * raster_to_world_.x_axis + raster[1] * raster_to_world_.y_axis + raster_to_world_.origin;
    }

    affine_matrix_t raster_to_world_; // images of the raster u, v and w directions and of the raster origin
    float window_area_;
    float position_density_;
};

// Its one lobe (reflection | singular) sends the path along the view direction, the vertex's normal.
// Evaluations give 0: no direction but that one is ever chosen.
class orthographic_camera_bsdf_t final : public camera_bsdf_t {
public:
    static constexpr std::uint32_t lobe = lobe_flags::reflection | lobe_flags::singular;

    orthographic_camera_bsdf_t(const orthographic_camera_instance_t& instance, const surface_hit_t& vertex,
                               label_t label)
        : camera_bsdf_t(vertex, lobe, label), position_(vertex.P), instance_(&instance)
    {
    }

    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                          render_context_t& context) const override;
    spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                              render_context_t& context) const override;
    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const override;
    // The view direction with density 1 and weight 1; a mask without both lobe bits gives weight 0,
    // density 0, flags 0 and the null label, the direction left as it was.
    spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                            std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                            render_context_t& context) const override;

private:
    vector4_t position_;
    const orthographic_camera_instance_t* instance_;
};

} // namespace quorvel
