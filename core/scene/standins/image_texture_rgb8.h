// Stand-in for the RGB8 image texture until the image textures are built: the least texture that bump and
// normal mapping need as their default maps. One uniform colour: its height has no slope and its normal
// decodes each channel c to 2c - 1. Registered under the real class's id, so that a stored bump or normal
// map loads back; its body is the node body alone.
#pragma once

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/values/evaluation.h"

namespace quorvel::standins {

class image_texture_rgb8_imp_t final
    : public node_t<image_texture_rgb8_imp_t, i_surface_numeric_t, i_surface_normal_t> {
public:
    // The colour of every texel, each channel in [0, 1].
    image_texture_rgb8_imp_t(iface::i_unknown_t* controller, float r, float g, float b)
        : node_t(controller), color_{r, g, b, b}
    {
    }
    explicit image_texture_rgb8_imp_t(iface::i_unknown_t* controller) : image_texture_rgb8_imp_t(controller, 1.0f / 255, 1.0f / 255, 1.0f / 255) {}
    static const node_class_data_t& class_data();

    float evaluate(const surface_hit_t&, const render_context_t&) const override
    {
        return 0.3f * color_.x + 0.59f * color_.y + 0.11f * color_.z;
    }
    gradient_t gradient(const surface_hit_t&, const render_context_t&) const override { return gradient_t{0.0f, 0.0f}; }
    vector4_t normal(const surface_hit_t&, const render_context_t&) const override
    {
        return vector4_t{2.0f * color_.x - 1.0f, 2.0f * color_.y - 1.0f, 2.0f * color_.z - 1.0f, 2.0f * color_.z - 1.0f};
    }

private:
    vector4_t color_;
};

class image_texture_rgb8_t final : public node_object_t<image_texture_rgb8_imp_t> {
public:
    using image_texture_rgb8_imp_t = standins::image_texture_rgb8_imp_t;
    using core_object_t::core_object_t;
};

// A uniform texture of the given colour, made without the class registry.
iface::iptr<api::i_node1_t> make_uniform_texture(float r, float g, float b);

} // namespace quorvel::standins
