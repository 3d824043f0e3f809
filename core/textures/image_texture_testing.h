// Test helpers for image textures: a node of a format with given pixels, its inner object, and the
// per-format facts the typed tests compare against.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/textures/image_texture.h"

namespace image_texture_testing {

using namespace quorvel;
using iface::iptr;

template <class Pixel>
iptr<api::i_node1_t> make_texture()
{
    iptr<api::i_node1_t> node;
    if (!image_texture<Pixel>::create(nullptr, api::i_node1_t::iid, node.slot()))
        throw std::logic_error("no image texture made");
    return node;
}

template <class Pixel>
image_texture_imp_t<Pixel>& imp_of(const iptr<api::i_node1_t>& node)
{
    return dynamic_cast<image_texture_imp_t<Pixel>&>(*node);
}

template <class Pixel>
typename image_texture_imp_t<Pixel>::pixels_interface& pixels_of(const iptr<api::i_node1_t>& node)
{
    return imp_of<Pixel>(node);
}

inline iptr<api::i_image_texture_t> texture_of(const iptr<api::i_node1_t>& node)
{
    return iface::query<api::i_image_texture_t>(node);
}

// A texture of the format holding `pixels` (packed as set_data takes them).
template <class Pixel>
iptr<api::i_node1_t> texture_with(std::uint32_t width, std::uint32_t height, const std::vector<unsigned char>& packed,
                                  float gamma)
{
    auto node = make_texture<Pixel>();
    using channel_t = typename image_texture_imp_t<Pixel>::channel_t;
    pixels_of<Pixel>(node).set_data(width, height, reinterpret_cast<const channel_t*>(packed.data()), gamma);
    return node;
}

// Stored bytes that differ from pixel to pixel and channel to channel.
template <class Pixel>
std::vector<unsigned char> numbered_bytes(std::uint32_t width, std::uint32_t height, unsigned seed = 0)
{
    std::vector<unsigned char> bytes(std::size_t(width) * height * pixel_format<Pixel>::stored_bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 13 + 5 + seed);
    return bytes;
}

// An rgb32f texture of the given linear colours (three floats a pixel), gamma 1.
inline iptr<api::i_node1_t> float_texture(std::uint32_t width, std::uint32_t height, const std::vector<float>& rgb,
                                          float gamma = 1.0f)
{
    auto node = make_texture<rgb32f_pixel_t>();
    pixels_of<rgb32f_pixel_t>(node).set_data(width, height, rgb.data(), gamma);
    return node;
}

} // namespace image_texture_testing
