// ImageLuminance: a colour image turned into the gray image of its relative luminance.
#pragma once

#include "core/imaging/imaging_node.h"

namespace quorvel {

// Describes an imaging node with one input whose output is always a single float per pixel,
// whatever the format of the input. The base class supplies the input handling, and
// make_input_region supplies the region that does the conversion.
class image_luminance_imp_t final : public single_input_node_t<image_luminance_imp_t> {
public:
    enum plug_index_t : std::int32_t { input_image_plug };

    using single_input_node_t::single_input_node_t;
    static const node_class_data_t& class_data();

    std::int32_t get_channel_type() override { return api::channel_float32; }
    // Regions ask their owner for this layout to choose the read method, so it must stay gray as
    // long as the region implements only read_gray.
    std::int32_t get_pixel_layout() override { return api::layout_gray; }
    iface::iptr<api::i_output_image_region_t> make_input_region(const sml::int2& origin, const sml::int2& image_size,
                                                                const sml::int2& size,
                                                                iface::iptr<api::i_output_image_t> input,
                                                                iface::iptr<quorvel::i_output_image_region_t> input_region);
};

class image_luminance_t final : public node_object_t<image_luminance_imp_t> {
public:
    using image_luminance_imp_t = quorvel::image_luminance_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
