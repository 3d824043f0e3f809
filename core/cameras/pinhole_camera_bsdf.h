// The pinhole camera seen as a scattering function at its lens point: one lobe (reflection | diffuse)
// whose sampling gives the primary direction through a raster position and whose evaluation gives the
// camera's importance, which light tracing splats onto the film.
#pragma once

#include "core/cameras/camera_bsdf.h"
#include "core/cameras/pinhole_camera_instance.h"

namespace quorvel {

class pinhole_camera_bsdf_t final : public camera_bsdf_t {
public:
    static constexpr std::uint32_t lobe = lobe_flags::reflection | lobe_flags::diffuse;

    // `lens_point` in camera space; the instance outlives the function within its task.
    pinhole_camera_bsdf_t(const pinhole_camera_instance_t& instance, const surface_hit_t& vertex,
                          const vector4_t& lens_point, label_t label)
        : camera_bsdf_t(vertex, lobe, label), lens_point_(lens_point), instance_(&instance)
    {
    }

    // Value and density are both the importance I(wi): 0 behind the lens plane, outside the image or for a
    // mask without both lobe bits. Flags and label are reported whatever the mask.
    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                          render_context_t& context) const override;
    spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                              render_context_t& context) const override;
    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const override;
    // `u2` is the raster position: the direction from the lens point through it and the plane in focus,
    // weight 1. A mask without both lobe bits gives weight 0, density 0, flags 0 and the null label.
    spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                            std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                            render_context_t& context) const override;

private:
    float importance(const vector4_t& wi, std::uint32_t mask) const
    {
        return matches(mask) ? instance_->importance(wi, lens_point_) : 0.0f;
    }

    vector4_t lens_point_;
    const pinhole_camera_instance_t* instance_;
};

} // namespace quorvel
