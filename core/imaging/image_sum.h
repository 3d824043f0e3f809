// ImageSum: several images of one size added pixel by pixel; the result takes the widest of their layouts.
// Inputs that disagree in size, or none at all, give a 128 x 128 gray image of zeros.
#pragma once

#include <vector>

#include "core/imaging/imaging_node.h"

namespace quorvel {

class image_sum_imp_t final : public imaging_node_t<image_sum_imp_t> {
public:
    enum plug_index_t : std::int32_t { input_images_plug };
    struct input_t {
        iface::iptr<api::i_output_image_t> image;
        std::int32_t layout;
    };

    using imaging_node_t::imaging_node_t;
    static const node_class_data_t& class_data();

    sml::int2 get_size() override { return size_; }
    std::int32_t get_channel_type() override { return api::channel_float32; }
    std::int32_t get_pixel_layout() override { return layout_; }
    iface::iptr<api::i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                            const sml::int2& size) override;

    void on_update(update_context_t context) override;

private:
    std::vector<input_t> inputs_;
    sml::int2 size_{{0, 0}};
    std::int32_t layout_ = api::layout_none;
};

class image_sum_t final : public node_object_t<image_sum_imp_t> {
public:
    using image_sum_imp_t = quorvel::image_sum_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
