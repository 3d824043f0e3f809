// RGBACombine: one RGBA image from two: colour from "input image rgb", alpha from the luminance (or gray
// value) of "input image alpha". Inputs of different sizes give a 128 x 128 image of zeros.
#pragma once

#include "core/imaging/imaging_node.h"

namespace quorvel {

class rgba_combine_imp_t final : public imaging_node_t<rgba_combine_imp_t> {
public:
    enum plug_index_t : std::int32_t { color_plug, alpha_plug };

    using imaging_node_t::imaging_node_t;
    static const node_class_data_t& class_data();

    sml::int2 get_size() override { return size_; }
    std::int32_t get_channel_type() override { return api::channel_float32; }
    std::int32_t get_pixel_layout() override { return api::layout_rgba; }
    iface::iptr<api::i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                            const sml::int2& size) override;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t context) override;

    bool valid() const { return valid_; }

private:
    api::i_output_image_t* color_ = nullptr;
    std::int32_t color_layout_ = api::layout_none;
    api::i_output_image_t* alpha_ = nullptr;
    std::int32_t alpha_layout_ = api::layout_none;
    sml::int2 size_{{128, 128}};
    bool valid_ = false;
};

class rgba_combine_t final : public node_object_t<rgba_combine_imp_t> {
public:
    using rgba_combine_imp_t = quorvel::rgba_combine_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
