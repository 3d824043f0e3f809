// The application's dynamic image: one of twelve interleaved image types, in a fixed order that every
// reader's choice and every conversion's dispatch relies on.
#pragma once

#include <cstddef>
#include <cstdint>

#include <Imath/half.h>
#include <boost/gil.hpp>
#include <boost/gil/extension/dynamic_image/any_image.hpp>
#include <boost/mp11/algorithm.hpp>
#include <boost/mp11/list.hpp>

namespace boost { namespace gil {

// The shared exponent of a Radiance RGBE pixel, the fourth colour element beside red, green and blue.
struct exponent_t {};

// Bounds of the half channel: full scale is 0..1, as for the library's own float channel.
struct float16_zero {
    static half apply() { return half(0.0f); }
};
struct float16_one {
    static half apply() { return half(1.0f); }
};
using float16_t = scoped_channel_value<half, float16_zero, float16_one>;

using rgbe_t = mp11::mp_list<red_t, green_t, blue_t, exponent_t>;
using rgbe_layout_t = layout<rgbe_t>;

using rgbe8_pixel_t = pixel<uint8_t, rgbe_layout_t>;
using rgbe8_image_t = image<rgbe8_pixel_t, false>;
using rgbe8_view_t = rgbe8_image_t::view_t;
using rgbe8c_view_t = rgbe8_image_t::const_view_t;

using rgb16f_pixel_t = pixel<float16_t, rgb_layout_t>;
using rgb16f_image_t = image<rgb16f_pixel_t, false>;
using rgb16f_view_t = rgb16f_image_t::view_t;
using rgba16f_pixel_t = pixel<float16_t, rgba_layout_t>;
using rgba16f_image_t = image<rgba16f_pixel_t, false>;

using any_image_pixels = mp11::mp_list<gray8_pixel_t, rgbe8_pixel_t, rgb8_pixel_t, rgba8_pixel_t, gray16_pixel_t,
                                       rgb16_pixel_t, rgba16_pixel_t, rgb16f_pixel_t, rgba16f_pixel_t, gray32f_pixel_t,
                                       rgb32f_pixel_t, rgba32f_pixel_t>;

// A new image of these pixel types is left as allocated: every reader writes each pixel once, and the
// library's per-pixel construction loop cost more than decoding an uncompressed file. This overload is
// more specialised than the library's, so the images' constructors pick it wherever this header is seen.
template <typename Pixel>
std::enable_if_t<mp11::mp_contains<any_image_pixels, Pixel>::value>
default_construct_pixels(const image_view<memory_based_2d_locator<memory_based_step_iterator<Pixel*>>>&)
{
}

}}  // namespace boost::gil

// Index order: 0 gray8, 1 rgbe8, 2 rgb8, 3 rgba8, 4 gray16, 5 rgb16, 6 rgba16, 7 rgb16f, 8 rgba16f,
// 9 gray32f, 10 rgb32f, 11 rgba32f.
using any_image = boost::gil::any_image<
    boost::gil::gray8_image_t, boost::gil::rgbe8_image_t, boost::gil::rgb8_image_t, boost::gil::rgba8_image_t,
    boost::gil::gray16_image_t, boost::gil::rgb16_image_t, boost::gil::rgba16_image_t, boost::gil::rgb16f_image_t,
    boost::gil::rgba16f_image_t, boost::gil::gray32f_image_t, boost::gil::rgb32f_image_t,
    boost::gil::rgba32f_image_t>;

namespace image_files {

enum class image_kind : std::size_t {
    gray8, rgbe8, rgb8, rgba8, gray16, rgb16, rgba16, rgb16f, rgba16f, gray32f, rgb32f, rgba32f
};

// The alternative's index as named above.
inline image_kind kind_of(const any_image& image) { return static_cast<image_kind>(image.index()); }

// Channels of the held alternative (the exponent of rgbe8 counts as one).
inline std::size_t channel_count(const any_image& image) { return image.num_channels(); }

// The type of alternative i.
template <std::size_t I>
using alternative_t = boost::mp11::mp_at_c<boost::mp11::mp_list<
    boost::gil::gray8_image_t, boost::gil::rgbe8_image_t, boost::gil::rgb8_image_t, boost::gil::rgba8_image_t,
    boost::gil::gray16_image_t, boost::gil::rgb16_image_t, boost::gil::rgba16_image_t, boost::gil::rgb16f_image_t,
    boost::gil::rgba16f_image_t, boost::gil::gray32f_image_t, boost::gil::rgb32f_image_t,
    boost::gil::rgba32f_image_t>, I>;

}  // namespace image_files
