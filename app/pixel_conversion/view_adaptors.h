// Per-channel view adaptors from which converting views are built: a clamp, a power, a per-channel
// transform of a pixel, and a dereference adaptor that applies a pixel function as pixels are read.
#pragma once

#include <cmath>

#include "image_files/any_image.h"

namespace gilext {

template <typename Channel>
struct channel_clamp_fn {
    Channel lo;
    Channel hi;
    Channel operator()(Channel v) const { return lo > v ? lo : (hi < v ? hi : v); }
};

template <typename Channel>
struct channel_pow_fn {
    Channel exponent;
    Channel operator()(Channel v) const { return std::pow(v, exponent); }
};

// Applies the channel function to every channel of a pixel.
template <typename Channel, typename ChannelFn>
struct channel_xform_pixel_deref_fn {
    ChannelFn function;
    template <typename Pixel>
    Pixel operator()(const Pixel& pixel) const
    {
        Pixel out;
        for (int i = 0; i < int(boost::gil::num_channels<Pixel>::value); ++i)
            out[i] = function(Channel(pixel[i]));
        return out;
    }
};

// A view dereference that yields the pixel function's result for each source pixel.
template <typename SrcReference, typename ResultPixel, typename PixelFn>
struct custom_pixel_deref_fn
    : boost::gil::deref_base<custom_pixel_deref_fn<SrcReference, ResultPixel, PixelFn>, ResultPixel, ResultPixel,
                             const ResultPixel&, SrcReference, ResultPixel, false> {
    using const_t = custom_pixel_deref_fn;
    PixelFn function;
    custom_pixel_deref_fn() = default;
    explicit custom_pixel_deref_fn(PixelFn f) : function(f) {}
    ResultPixel operator()(SrcReference pixel) const { return function(ResultPixel(pixel)); }
};

// A float RGB view whose channels read raised to the exponent.
template <typename View>
auto power_view(const View& view, float exponent)
{
    using fn = custom_pixel_deref_fn<typename View::const_t::reference, boost::gil::rgb32f_pixel_t,
                                     channel_xform_pixel_deref_fn<float, channel_pow_fn<float>>>;
    using adapted = typename View::template add_deref<fn>;
    return adapted::make(view, fn(channel_xform_pixel_deref_fn<float, channel_pow_fn<float>>{{exponent}}));
}

}  // namespace gilext
