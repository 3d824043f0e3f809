// NullOutputImage: the imaging node that stands where an imaging plug has nothing connected, 128 x 128
// RGBA pixels that are all zero; its region class also serves on its own as a region of zeros.
#pragma once

#include <functional>

#include "core/imaging/imaging_node.h"

namespace quorvel {

class null_output_image_region_t final : public image_region_base_t {
public:
    using image_region_base_t::image_region_base_t;

    void begin(std::uint64_t, const sml::int2&) override {}
    void read_rgba(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override;
    void read_rgb(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                  float* destination) override
    {
        read_rgba(task, first, last, stride, destination);
    }
    void read_gray(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override;
    void end() override {}
};

class null_output_image_imp_t final : public imaging_node_t<null_output_image_imp_t> {
public:
    static constexpr std::int32_t side = 128;

    using imaging_node_t::imaging_node_t;
    static const node_class_data_t& class_data();

    sml::int2 get_size() override { return sml::int2{{side, side}}; }
    std::int32_t get_channel_type() override { return api::channel_float32; }
    std::int32_t get_pixel_layout() override { return api::layout_rgba; }
    iface::iptr<api::i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                            const sml::int2& size) override
    {
        return make_region<null_output_image_region_t>(identity(), origin, image_size, size);
    }
};

class null_output_image_t final : public node_object_t<null_output_image_imp_t> {
public:
    using null_output_image_imp_t = quorvel::null_output_image_imp_t;
    using node_object_t::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<null_output_image_t>(outer, iid, out);
    }
    // The default source of an image plug: a new NullOutputImage at each call.
    static iface::iptr<api::i_node1_t> make_node()
    {
        iface::iptr<api::i_node1_t> node;
        create(nullptr, api::i_node1_t::iid, node.slot());
        return node;
    }
};

} // namespace quorvel
