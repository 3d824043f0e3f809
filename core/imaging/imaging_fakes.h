// Stand-ins for the imaging tests and benchmarks: an image node of their own whose pixels are a function of
// the position, and an output list (a renderer's list of named outputs) that they fill.
#pragma once

#include <array>
#include <atomic>
#include <functional>

#include "core/imaging/imaging_node.h"

namespace imaging_testing {

using iface::iptr;
using namespace quorvel;

constexpr iface::guid_t test_image_clsid = "{6A1E0D2B-1C4F-4B7E-9E52-0B1A7C3D9F10}"_guid;
constexpr iface::guid_t test_list_clsid = "{0F6C8B7A-5E2D-4C31-A9B8-7D6E5F4A3B21}"_guid;

// Pixel (x, y) as four floats; gray images read the first.
using pixel_function_t = std::function<std::array<float, 4>(std::int32_t x, std::int32_t y)>;

// An imaging node whose image the test sets: size, layout and pixels. Its region counts begins and ends.
class test_image_imp_t final : public imaging_node_t<test_image_imp_t> {
public:
    using imaging_node_t::imaging_node_t;
    static const node_class_data_t& class_data()
    {
        // Built on the first call and shared by later ones. The interface set is the one the real
        // imaging nodes report, so it includes the category id i_imaging_t.
        static const node_class_data_t data(quorvel::node_class_description_t{
            test_image_clsid, iface::make_class_info("TestImage", imaging_interfaces())});
        return data;
    }

    sml::int2 get_size() override { return size; }
    std::int32_t get_channel_type() override { return api::channel_float32; }
    std::int32_t get_pixel_layout() override { return layout; }
    iface::iptr<api::i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                            const sml::int2& region_size) override
    {
        // The region gets the node twice: identity() as its owner reference and this as a plain
        // pointer that holds nothing. The plain pointer stays valid only while the owner reference
        // keeps the node alive.
        return make_region<region_t>(identity(), origin, image_size, region_size, this);
    }

    sml::int2 size{{8, 8}};
    std::int32_t layout = api::layout_rgba;
    pixel_function_t pixel = [](std::int32_t, std::int32_t) { return std::array<float, 4>{0, 0, 0, 0}; };
    // Totals over all regions of this node, not per region. They are atomic so that regions used
    // on several threads at once still count correctly.
    std::atomic<int> begins{0};
    std::atomic<int> ends{0};

private:
    class region_t final : public image_region_base_t {
    public:
        region_t(iptr<iface::i_unknown_t> owner, const sml::int2& origin, const sml::int2& image_size,
                 const sml::int2& size, test_image_imp_t* image)
            : image_region_base_t(std::move(owner), origin, image_size, size), image_(image)
        {
        }
        void begin(std::uint64_t, const sml::int2&) override { ++image_->begins; }
        void read_rgba(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                       float* destination) override
        {
            read(4, first, last, stride, destination);
        }
        void read_rgb(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                      float* destination) override
        {
            // An RGB read writes four floats for each pixel, 16 bytes and not 12, so the
            // destination needs room for the fourth one as well.
            read(4, first, last, stride, destination);
        }
        void read_gray(std::uint64_t, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                       float* destination) override
        {
            // Gray is the first float as it stands; no luminance is computed from the other three.
            read(1, first, last, stride, destination);
        }
        void end() override { ++image_->ends; }

    private:
        void read(int floats, const sml::int2& first, const sml::int2& last, std::int32_t stride, float* destination)
        {
            // Both corners are inclusive: first {2, 4} and last {3, 5} cover four pixels. A last
            // below first in either direction writes nothing.
            for (std::int32_t y = first[1]; y <= last[1]; ++y) {
                // The stride counts bytes, hence the step through char*. With first[1] = 4 and a
                // stride of 64, row y = 6 starts 128 bytes into the destination. The product is
                // taken in ptrdiff_t, so it does not overflow 32 bits.
                float* row = reinterpret_cast<float*>(reinterpret_cast<char*>(destination) +
                                                      std::ptrdiff_t{y - first[1]} * stride);
                for (std::int32_t x = first[0]; x <= last[0]; ++x, row += floats) {
                    // The function gets the position in the image, not in the rectangle, so a
                    // pixel has the same value whichever rectangle it is read through.
                    const auto p = image_->pixel(x, y);
                    std::copy(p.begin(), p.begin() + floats, row);
                }
            }
        }
        test_image_imp_t* image_;
    };
};

class test_image_t final : public node_object_t<test_image_imp_t> {
public:
    using node_object_t::node_object_t;
};

// A stand-in for a renderer's output list: named outputs the test chooses, and a node to connect.
class test_list_imp_t final : public node_t<test_list_imp_t, api::i_output_list_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(quorvel::node_class_description_t{
            test_list_clsid,
            iface::make_class_info("TestOutputList", {api::iids::i_node1_t, iface::i_serializable_t::iid,
                                                       api::i_output_list_t::iid})});
        return data;
    }
    // Hands out the field as the test last set it. Unlike imaging_node_t::get_outputs, it does not
    // update the node first.
    api::i_output_list_t::output_list_t get_outputs() override { return outputs; }
    api::i_output_list_t::output_list_t outputs;
};

class test_list_t final : public node_object_t<test_list_imp_t> {
public:
    using node_object_t::node_object_t;
};

template <class Imp>
Imp& imp_of(const iptr<api::i_node1_t>& node)
{
    // A node of another class throws std::bad_cast. The reference does not hold the node, so the
    // caller must keep its pointer while using it.
    return dynamic_cast<Imp&>(*node);
}

} // namespace imaging_testing
