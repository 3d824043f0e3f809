// Test helpers for the imaging nodes: an image node of the tests' own whose pixels are a function of the
// position, a stand-in output list (a renderer's list of named outputs), whole-image fills and registries.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/object_factory.h"
#include "core/framework/testing/plug_sources.h"
#include "core/imaging/imaging_fakes.h"
#include "core/imaging/imaging_node.h"
#include "core/imaging/null_output_image.h"
#include "core/values/value_node_testing.h"

namespace imaging_testing {

using iface::iptr;
using namespace quorvel;

template <class Outer>
iptr<api::i_node1_t> make()
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(create_node<Outer>(nullptr, api::i_node1_t::iid, node.slot()));
    return node;
}


// A test image node of the given size, layout and pixels.
inline iptr<api::i_node1_t> make_image(std::int32_t width, std::int32_t height, std::int32_t layout,
                                       pixel_function_t pixel)
{
    auto node = make<test_image_t>();
    auto& image = imp_of<test_image_imp_t>(node);
    image.size = sml::int2{{width, height}};
    image.layout = layout;
    image.pixel = std::move(pixel);
    return node;
}
inline pixel_function_t constant(float r, float g, float b, float a)
{
    return [=](std::int32_t, std::int32_t) { return std::array<float, 4>{r, g, b, a}; };
}

inline iptr<api::i_plug1_t> plug(const iptr<api::i_node1_t>& node, const std::string& name)
{
    auto found = node->find_plug(name);
    EXPECT_TRUE(found) << name;
    return found;
}
inline void connect(const iptr<api::i_node1_t>& node, const std::string& plug_name, const iptr<api::i_node1_t>& source)
{
    ASSERT_TRUE(quorvel::testing::replace_sources(*node, plug(node, plug_name), source)) << plug_name;
}
// One more source of a plug that takes several.
inline void connect_more(const iptr<api::i_node1_t>& node, const iptr<api::i_node1_t>& source)
{
    auto p = node->plugs().begin()->second;
    ASSERT_TRUE(node->connect(p, source));
}
// The first source of a plug, as interface I.
template <class I>
iptr<I> source_of(const iptr<api::i_node1_t>& node, const std::string& plug_name)
{
    auto p = plug(node, plug_name);
    return p->connections().empty() ? iptr<I>() : iface::query<I>(*p->connections().begin());
}

// The whole image of `node` filled as `layout` floats (4, 3 or 1 per pixel) with the gamma exponent.
inline std::vector<float> fill_floats(const iptr<api::i_node1_t>& node, std::int32_t layout, float gamma = 1.0f)
{
    auto image = iface::query<api::i_output_image_t>(node);
    const sml::int2 size = image->get_size();
    const int channels = layout == api::layout_gray ? 1 : (layout == api::layout_rgb ? 3 : 4);
    std::vector<float> pixels(std::size_t(size[0]) * size[1] * channels, -7.0f);
    auto region = image->create_region(sml::int2{{0, 0}}, size, size);
    EXPECT_TRUE(region);
    if (region)
        region->get_pixels(api::channel_float32, layout, size[0] * channels * 4, pixels.data(), gamma);
    return pixels;
}

// Every class of this build and the tests' image and list classes.
inline iptr<iface::i_object_factory_t> registry()
{
    auto factory = value_testing::registry();
    factory->register_class(test_image_clsid, create_default_node<test_image_t>, test_image_imp_t::class_info(),
                            iface::deserialize_object<test_image_t>, nullptr);
    factory->register_class(test_list_clsid, create_default_node<test_list_t>, test_list_imp_t::class_info(),
                            iface::deserialize_object<test_list_t>, nullptr);
    return factory;
}

// Writes `node` with everything it reaches and reads it back.
inline iptr<api::i_node1_t> round_trip(const iptr<api::i_node1_t>& node)
{
    auto stream = std::make_shared<std::stringstream>();
    iface::make_writer(stream, value_testing::stream_version)->write_object(iface::query<iface::i_serializable_t>(node));
    auto reader = iface::make_reader(test_bytes::stream_of(stream->str()), registry(), value_testing::stream_version);
    iptr<iface::i_serializable_t> read;
    reader->read_object(read);
    return iface::query<api::i_node1_t>(read);
}

// The bytes `node` writes.
inline std::string stored(const iptr<api::i_node1_t>& node)
{
    auto stream = std::make_shared<std::stringstream>();
    iface::make_writer(stream, value_testing::stream_version)->write_object(iface::query<iface::i_serializable_t>(node));
    return stream->str();
}

} // namespace imaging_testing
