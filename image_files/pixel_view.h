// A read-only view of interleaved pixel rows, what every writer reads: size, channel count and type, row
// stride and memory, rows from the top. RGBE pixels are four bytes with a shared exponent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <Imath/half.h>

namespace image_files {

enum class channel_kind_t { u8, u16, f16, f32 };

struct pixel_view_t {
    std::int64_t width = 0;
    std::int64_t height = 0;
    // 1 gray, 3 RGB, 4 RGBA (or RGBE)
    int channels = 0;
    channel_kind_t kind = channel_kind_t::f32;
    bool rgbe = false;
    std::ptrdiff_t row_bytes = 0;
    const void* pixels = nullptr;

    std::size_t channel_bytes() const
    {
        return kind == channel_kind_t::u8 ? 1 : (kind == channel_kind_t::f32 ? 4 : 2);
    }
    const unsigned char* row(std::int64_t y) const
    {
        return static_cast<const unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * row_bytes;
    }
    // Channel c of pixel x of a row, as a float in the channel's own scale (8-bit 0..255, 16-bit 0..65535).
    float raw(const unsigned char* row_start, std::int64_t x, int c) const
    {
        const unsigned char* p = row_start + (static_cast<std::size_t>(x) * channels + c) * channel_bytes();
        switch (kind) {
        case channel_kind_t::u8:
            return p[0];
        case channel_kind_t::u16: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case channel_kind_t::f16: {
            half h;
            std::memcpy(&h, p, 2);
            return static_cast<float>(h);
        }
        default: {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        }
    }
};

// A packed view over `pixels` (rows back to back).
inline pixel_view_t packed_view(std::int64_t width, std::int64_t height, int channels, channel_kind_t kind,
                                const void* pixels)
{
    pixel_view_t view;
    view.width = width;
    view.height = height;
    view.channels = channels;
    view.kind = kind;
    view.row_bytes = static_cast<std::ptrdiff_t>(width * channels * static_cast<std::int64_t>(view.channel_bytes()));
    view.pixels = pixels;
    return view;
}

// The 8-bit value of a channel: 8-bit copied, 16-bit (v + 128) / 257, half and float 255 x v + 0.5 with v
// limited to [0, 1] first (NaN as 0), so that out-of-range values never wrap around.
inline std::uint8_t to_8bit(const pixel_view_t& view, const unsigned char* row_start, std::int64_t x, int c)
{
    const float v = view.raw(row_start, x, c);
    switch (view.kind) {
    case channel_kind_t::u8:
        return static_cast<std::uint8_t>(v);
    case channel_kind_t::u16:
        return static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) + 128) / 257);
    default: {
        const float limited = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
        return static_cast<std::uint8_t>(static_cast<int>(255.0f * limited + 0.5f));
    }
    }
}

// Colour of a pixel as 8-bit R, G, B (gray repeated, alpha dropped, colour never multiplied by alpha).
inline void rgb_8bit(const pixel_view_t& view, const unsigned char* row_start, std::int64_t x, std::uint8_t out[3])
{
    if (view.channels == 1) {
        out[0] = out[1] = out[2] = to_8bit(view, row_start, x, 0);
        return;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = to_8bit(view, row_start, x, c);
}

// One row as 8-bit pixels of `out_channels` (1 gray, 3 RGB, 4 RGBA): gray repeated into colour, alpha 255
// where the source has none, alpha dropped where the target has none. Float rows take a direct loop.
inline void row_to_8bit(const pixel_view_t& view, std::int64_t y, int out_channels, std::uint8_t* out)
{
    const unsigned char* in = view.row(y);
    if (view.kind == channel_kind_t::f32 && !view.rgbe && (view.channels == out_channels ||
                                                           (view.channels == 4 && out_channels == 3))) {
        const int step = view.channels;
        for (std::int64_t x = 0; x < view.width; ++x) {
            float values[4];
            std::memcpy(values, in + x * step * 4, static_cast<std::size_t>(step) * 4);
            for (int c = 0; c < out_channels; ++c) {
                const float v = values[c];
                const float limited = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
                out[c] = static_cast<std::uint8_t>(static_cast<int>(255.0f * limited + 0.5f));
            }
            out += out_channels;
        }
        return;
    }
    for (std::int64_t x = 0; x < view.width; ++x, out += out_channels) {
        if (out_channels == 1) {
            out[0] = to_8bit(view, in, x, 0);
            continue;
        }
        rgb_8bit(view, in, x, out);
        if (out_channels == 4)
            out[3] = view.channels == 4 ? to_8bit(view, in, x, 3) : 255;
    }
}

} // namespace image_files
