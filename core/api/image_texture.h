// The public interfaces of image textures: the texture marker, the operations every image texture
// offers, and one pixel interface per format through which the application hands over decoded pixels.
#pragma once

#include <cstdint>

#include <Imath/half.h>

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

// Marks texture nodes; no operations of its own.
struct i_texture_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_texture_t;
};

struct i_image_texture_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_image_texture_t;
    virtual std::uint32_t get_width() = 0;
    virtual std::uint32_t get_height() = 0;
    virtual float get_gamma() = 0;
    // get_width() x get_height() x 3 floats, linear (no gamma), row 0 first.
    virtual void get_float_rgb(float* rgb) = 0;
    // 0 raw, 2 zlib, 3 JPEG (8-bit formats); used at the next save.
    virtual void set_compression_mode(std::int32_t mode) = 0;
    // Uses the pixels of `other`, a texture of the same format; std::runtime_error otherwise.
    virtual void share_with(const iface::iptr<i_image_texture_t>& other) = 0;
};

// One pixel interface per format: pixels packed row after row from row 0, `Channels` values of
// `Channel` each. The tag carries the interface's id.
template <typename Channel, int Channels, typename Tag>
struct i_image_texture_pixels_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = Tag::iid;
    using channel_t = Channel;
    static constexpr int channels = Channels;
    // Replaces the pixels and the gamma; std::runtime_error, changing nothing, for a size whose pixels could
    // never be saved or a gamma that is not a positive finite number.
    virtual void set_data(std::uint32_t width, std::uint32_t height, const Channel* pixels, float gamma) = 0;
    virtual void get_data(Channel* pixels) = 0;
};

namespace texture_tags {
struct gray8 { static constexpr iface::guid_t iid = iids::i_image_texture_gray8_t; };
struct gray16 { static constexpr iface::guid_t iid = iids::i_image_texture_gray16_t; };
struct rgb8 { static constexpr iface::guid_t iid = iids::i_image_texture_rgb8_t; };
struct rgb16 { static constexpr iface::guid_t iid = iids::i_image_texture_rgb16_t; };
struct rgb16f { static constexpr iface::guid_t iid = iids::i_image_texture_rgb16f_t; };
struct rgb32f { static constexpr iface::guid_t iid = iids::i_image_texture_rgb32f_t; };
struct rgbe8 { static constexpr iface::guid_t iid = iids::i_image_texture_rgbe8_t; };
} // namespace texture_tags

using i_image_texture_gray8_t = i_image_texture_pixels_t<std::uint8_t, 1, texture_tags::gray8>;
using i_image_texture_gray16_t = i_image_texture_pixels_t<std::uint16_t, 1, texture_tags::gray16>;
using i_image_texture_rgb8_t = i_image_texture_pixels_t<std::uint8_t, 3, texture_tags::rgb8>;
using i_image_texture_rgb16_t = i_image_texture_pixels_t<std::uint16_t, 3, texture_tags::rgb16>;
using i_image_texture_rgb16f_t = i_image_texture_pixels_t<Imath::half, 3, texture_tags::rgb16f>;
using i_image_texture_rgb32f_t = i_image_texture_pixels_t<float, 3, texture_tags::rgb32f>;
using i_image_texture_rgbe8_t = i_image_texture_pixels_t<std::uint8_t, 4, texture_tags::rgbe8>;

} // namespace quorvel::api
