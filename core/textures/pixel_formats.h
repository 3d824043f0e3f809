// The pixel formats that only image textures use (8- and 16-bit gray, 16-bit RGB, shared-exponent RGBE,
// half-float RGB), each a pixel_format of the one ImageT store and its one block codec.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <Imath/half.h>

#include "core/framework/image.h"

namespace quorvel {

using half = Imath::half;
using gray8_pixel_t = unsigned char;
using gray16_pixel_t = unsigned short;
using rgb16_pixel_t = math::vec<unsigned short, 3, math::use_simd>;
using rgbe8_pixel_t = math::vec<unsigned char, 4, math::use_simd>;
using rgb16f_pixel_t = math::vec<half, 3, math::use_simd>;

static_assert(sizeof(rgb16_pixel_t) == 6 && sizeof(rgbe8_pixel_t) == 4 && sizeof(rgb16f_pixel_t) == 6,
              "the stores' pixels are packed");

namespace pixel_detail {

// The single-precision values nearest 1/255 and 1/65535: bytes are multiplied by them, not divided.
constexpr float k8 = 0.003921569f;
constexpr float k16 = 1.5259022e-05f;

// Minimum with 1 first (NaN becomes 1), then maximum with 0.
inline float clamp_unit(float c)
{
    c = c < 1.0f ? c : 1.0f;
    return c > 0.0f ? c : 0.0f;
}

inline float gray_of(const Image::rgb_t& c) { return (0.212671f * c[0] + 0.71516f * c[1]) + 0.072169f * c[2]; }

// The scale of an RGBE texel: 2^(E - 128) / 255, the float whose exponent field is E - 1; 0 for E of 0 or 1.
inline float rgbe_factor(unsigned char e)
{
    if (e == 0)
        return 0.0f;
    const std::uint32_t bits = static_cast<std::uint32_t>(e - 1) << 23;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f / 255.0f;
}

// The low eight bits of the value truncated toward zero; values no integer can hold (NaN, huge) give 0
// instead of undefined behaviour.
inline unsigned char low_byte(float x)
{
    if (!(std::fabs(x) < 2147483648.0f))
        return 0;
    return static_cast<unsigned char>(static_cast<std::int32_t>(x) & 0xFF);
}

} // namespace pixel_detail

template <>
struct pixel_format<gray8_pixel_t> {
    static constexpr std::size_t stored_bytes = 1;
    static constexpr bool jpeg = false;
    [[gnu::always_inline]] static Image::rgb_t to_rgb(gray8_pixel_t p)
    {
        const float g = p * pixel_detail::k8;
        return {{g, g, g, g}};
    }
    static gray8_pixel_t from_rgb(const Image::rgb_t& c)
    {
        return static_cast<gray8_pixel_t>(pixel_detail::clamp_unit(pixel_detail::gray_of(c)) * 255.0f);
    }
    static void pack(gray8_pixel_t p, unsigned char* out) { *out = p; }
    static gray8_pixel_t unpack(const unsigned char* in) { return *in; }
};

template <>
struct pixel_format<gray16_pixel_t> {
    static constexpr std::size_t stored_bytes = 2;
    static constexpr bool jpeg = false;
    [[gnu::always_inline]] static Image::rgb_t to_rgb(gray16_pixel_t p)
    {
        const float g = p * pixel_detail::k16;
        return {{g, g, g, g}};
    }
    static gray16_pixel_t from_rgb(const Image::rgb_t& c)
    {
        return static_cast<gray16_pixel_t>(pixel_detail::clamp_unit(pixel_detail::gray_of(c)) * 65535.0f);
    }
    static void pack(gray16_pixel_t p, unsigned char* out) { std::memcpy(out, &p, 2); }
    static gray16_pixel_t unpack(const unsigned char* in)
    {
        gray16_pixel_t p;
        std::memcpy(&p, in, 2);
        return p;
    }
};

template <>
struct pixel_format<rgb16_pixel_t> {
    static constexpr std::size_t stored_bytes = 6;
    static constexpr bool jpeg = false;
    [[gnu::always_inline]] static Image::rgb_t to_rgb(const rgb16_pixel_t& p)
    {
        using pixel_detail::k16;
        return {{p[0] * k16, p[1] * k16, p[2] * k16, p[2] * k16}};
    }
    static rgb16_pixel_t from_rgb(const Image::rgb_t& c)
    {
        const auto word = [](float x) { return static_cast<unsigned short>(pixel_detail::clamp_unit(x) * 65535.0f); };
        return {{word(c[0]), word(c[1]), word(c[2])}};
    }
    static void pack(const rgb16_pixel_t& p, unsigned char* out) { std::memcpy(out, p.v, 6); }
    static rgb16_pixel_t unpack(const unsigned char* in)
    {
        rgb16_pixel_t p;
        std::memcpy(p.v, in, 6);
        return p;
    }
};

// Stored values are kept as read: the decode over 255 (not 256) is what stored projects were made with.
template <>
struct pixel_format<rgbe8_pixel_t> {
    static constexpr std::size_t stored_bytes = 4;
    static constexpr bool jpeg = false;
    [[gnu::always_inline]] static Image::rgb_t to_rgb(const rgbe8_pixel_t& p)
    {
        const float f = pixel_detail::rgbe_factor(p[3]);
        return {{p[0] * f, p[1] * f, p[2] * f, p[2] * f}};
    }
    static rgbe8_pixel_t from_rgb(const Image::rgb_t& c)
    {
        const float m = std::max(c[2], std::max(c[1], c[0]));
        // NaN and tiny values alike store black
        if (!(m >= 1e-32f))
            return {{0, 0, 0, 0}};
        int exponent = 0;
        const double mantissa = std::frexp(static_cast<double>(m), &exponent);
        const float s = static_cast<float>(mantissa) * 256.0f / m;
        using pixel_detail::low_byte;
        return {{low_byte(c[0] * s), low_byte(c[1] * s), low_byte(c[2] * s),
                 static_cast<unsigned char>((exponent + 128) & 0xFF)}};
    }
    static void pack(const rgbe8_pixel_t& p, unsigned char* out) { std::memcpy(out, p.v, 4); }
    static rgbe8_pixel_t unpack(const unsigned char* in) { return {{in[0], in[1], in[2], in[3]}}; }
};

template <>
struct pixel_format<rgb16f_pixel_t> {
    static constexpr std::size_t stored_bytes = 6;
    static constexpr bool jpeg = false;
    [[gnu::always_inline]] static Image::rgb_t to_rgb(const rgb16f_pixel_t& p)
    {
        const float b = p[2];
        return {{float(p[0]), float(p[1]), b, b}};
    }
    static rgb16f_pixel_t from_rgb(const Image::rgb_t& c) { return {{half(c[0]), half(c[1]), half(c[2])}}; }
    static void pack(const rgb16f_pixel_t& p, unsigned char* out) { std::memcpy(out, p.v, 6); }
    static rgb16f_pixel_t unpack(const unsigned char* in)
    {
        rgb16f_pixel_t p;
        std::memcpy(static_cast<void*>(p.v), in, 6);
        return p;
    }
};

extern template class ImageT<gray8_pixel_t>;
extern template class ImageT<gray16_pixel_t>;
extern template class ImageT<rgb16_pixel_t>;
extern template class ImageT<rgbe8_pixel_t>;
extern template class ImageT<rgb16f_pixel_t>;

} // namespace quorvel
