// The channel and colour conversion rules of every pixel that leaves a decoded image: depth changes,
// gray/RGB/RGBA changes with alpha composited over black, and the RGBE pixel's decoding and encoding.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "image_files/any_image.h"

namespace gilext {

namespace rules {

inline float unit8(std::uint8_t v) { return float(v) / 255.0f; }
inline float unit16(std::uint16_t v) { return float(v) / 65535.0f; }
// Multiplying by 257 repeats the byte in both halves, so 255 becomes exactly 65535 and 1 becomes
// 257.
inline std::uint16_t w(std::uint8_t v) { return static_cast<std::uint16_t>(v * 257u); }
// Rounds to the nearest byte: 128 gives 256 / 257 = 0 and 129 gives 257 / 257 = 1. The sum is
// taken in 32 bits so that values near 65535 do not wrap, and a byte widened by w comes back
// unchanged.
inline std::uint8_t s(std::uint16_t v) { return static_cast<std::uint8_t>((std::uint32_t(v) + 128u) / 257u); }

// x * 255 + 0.5 truncated; values outside 0..1 saturate and NaN gives 0 (no wrap-around).
inline std::uint8_t q8(float x)
{
    const float scaled = x * 255.0f + 0.5f;
    // The negated comparison also catches NaN, for which a plain "scaled <= 0" would be false and
    // let it reach the cast.
    if (!(scaled > 0.0f))
        return 0;
    // The upper bound is tested before the cast because converting an out-of-range float to an
    // integer is undefined.
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}
inline std::uint16_t q16(float x)
{
    const float scaled = x * 65535.0f + 0.5f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 65535.0f ? 65535 : static_cast<std::uint16_t>(scaled);
}

inline std::uint8_t m8(std::uint8_t c, std::uint8_t a)
{
    // Divides by 255 with rounding, using shifts only. For c = 200 and a = 128, t is 25728, t >> 8
    // is 100, and 25828 >> 8 gives 100. An alpha of 255 returns c unchanged and 0 returns 0.
    const std::uint32_t t = std::uint32_t(c) * a + 128u;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}
inline std::uint16_t m16(std::uint16_t c, std::uint16_t a)
{
    // The largest product, 65535 * 65535, still fits in 32 unsigned bits. The division truncates,
    // whereas m8 rounds.
    return static_cast<std::uint16_t>(std::uint32_t(c) * a / 65535u);
}
inline half mh(half c, half a) { return half(float(c) * float(a)); }
// These overloads let the converter multiply by alpha in whatever channel type the source has.
inline float multiply(float c, float a) { return c * a; }
inline std::uint8_t multiply(std::uint8_t c, std::uint8_t a) { return m8(c, a); }
inline std::uint16_t multiply(std::uint16_t c, std::uint16_t a) { return m16(c, a); }
inline half multiply(half c, half a) { return mh(c, a); }

inline std::uint8_t y8(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // The weights add up to 16384, which is 1 << 14, so white stays 255; 8192 is half of that and
    // rounds. Pure red gives 1261517 >> 14 = 76, while yf followed by q8 gives 77, so the two
    // paths are not interchangeable.
    return static_cast<std::uint8_t>((4915u * r + 9667u * g + 1802u * b + 8192u) >> 14);
}
inline float yf(float r, float g, float b) { return (0.3f * r + 0.59f * g) + 0.11f * b; }

// Integers are scaled into 0..1; float and half pass through at their own value, even outside that
// range.
inline float to_float(float v) { return v; }
inline float to_float(half v) { return float(v); }
inline float to_float(std::uint8_t v) { return unit8(v); }
inline float to_float(std::uint16_t v) { return unit16(v); }

// A source channel converted to a destination channel type.
template <typename D>
D convert(std::uint8_t v)
{
    if constexpr (std::is_same_v<D, std::uint8_t>)
        return v;
    else if constexpr (std::is_same_v<D, std::uint16_t>)
        return w(v);
    else
        return unit8(v);
}
template <typename D>
D convert(std::uint16_t v)
{
    if constexpr (std::is_same_v<D, std::uint8_t>)
        return s(v);
    else if constexpr (std::is_same_v<D, std::uint16_t>)
        return v;
    else
        return unit16(v);
}
// The constraint leaves the integer channels to the two overloads above. Only integer destinations
// saturate here: a float of 1.5 stays 1.5 in a float destination but becomes 255 in a byte.
template <typename D, typename F, typename = std::enable_if_t<std::is_same_v<F, float> || std::is_same_v<F, half>>>
D convert(F v)
{
    if constexpr (std::is_same_v<D, std::uint8_t>)
        return q8(to_float(v));
    else if constexpr (std::is_same_v<D, std::uint16_t>)
        return q16(to_float(v));
    else
        return to_float(v);
}

// Radiance RGBE: mantissa / 255 x 2^(E - 128); exponent bytes 0 and 1 are black.
inline float rgbe_scale(std::uint8_t exponent)
{
    // Without this return, exponent - 1 would be -1 and the shifted bits would form negative
    // infinity.
    if (exponent == 0)
        return 0.0f;
    // Builds the power of two directly in a float's exponent field, whose bias is 127: E = 128
    // stores 127 and gives 1.0, E = 129 gives 2.0. E = 1 leaves all bits clear, which is 0.0.
    const std::uint32_t bits = std::uint32_t(exponent - 1) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return scale;
}

struct rgbe_bytes {
    std::uint8_t r, g, b, e;
};

// Mantissas of the largest channel land in 128..255; below 1e-32 (and for non-finite maxima) the pixel
// is black, exponent included.
inline rgbe_bytes rgbe_encode(float r, float g, float b)
{
    float v = r > g ? r : g;
    v = v > b ? v : b;
    // Written as a negated test so that a NaN maximum is rejected along with zero and negative
    // ones.
    if (!(v >= 1e-32f) || !std::isfinite(v))
        return {0, 0, 0, 0};
    int e = 0;
    // frexp splits v into m * 2^e with m in 0.5..1, so scale below equals 2^(8 - e). For v = 1.0,
    // m is 0.5, e is 1 and scale is 128: the mantissa is 128 and the stored exponent 129.
    const double m = std::frexp(double(v), &e);
    const float scale = float(m) * 256.0f / v;
    // Truncates instead of rounding: beside a maximum of 100 the scale is 2, so a channel of 0.001
    // becomes 0. A NaN product fails the range test and gives 0 too.
    auto byte = [scale](float c) -> std::uint8_t {
        const float product = c * scale;
        // products of negative channels keep their low 8 bits; ones beyond any integer give 0
        if (!(std::fabs(product) < 9.0e18f))
            return 0;
        return static_cast<std::uint8_t>(static_cast<std::int64_t>(product) & 0xFF);
    };
    return {byte(r), byte(g), byte(b), static_cast<std::uint8_t>((e + 128) & 0xFF)};
}

}  // namespace rules

namespace detail {

namespace gil = boost::gil;

enum class space { gray, rgb, rgba, rgbe };

template <typename Pixel>
constexpr space space_of()
{
    using colors = typename gil::color_space_type<Pixel>::type;
    if constexpr (std::is_same_v<colors, gil::gray_t>)
        return space::gray;
    else if constexpr (std::is_same_v<colors, gil::rgb_t>)
        return space::rgb;
    else if constexpr (std::is_same_v<colors, gil::rgba_t>)
        return space::rgba;
    else {
        // The condition depends on Pixel, so it fires only when a pixel type with some other
        // colour space is used.
        static_assert(std::is_same_v<colors, gil::rgbe_t>, "unknown colour space");
        return space::rgbe;
    }
}

// The plain value type of a channel: uint8_t, uint16_t, half or float.
template <typename Channel>
struct raw_channel {
    using type = Channel;
};
// GIL's float channels are wrapped in this range-carrying type. Unwrapping it lets the is_same
// tests on float in the converter match.
template <typename Base, typename Min, typename Max>
struct raw_channel<gil::scoped_channel_value<Base, Min, Max>> {
    using type = Base;
};

template <typename Pixel>
using raw_t = typename raw_channel<std::remove_cv_t<typename gil::channel_type<Pixel>::type>>::type;

template <int I, typename Pixel>
raw_t<Pixel> get(const Pixel& p)
{
    return static_cast<raw_t<Pixel>>(gil::at_c<I>(p));
}

template <int I, typename Pixel, typename Value>
void put(Pixel& p, Value v)
{
    gil::at_c<I>(p) = v;
}

}  // namespace detail

// The default conversion between any two pixel types of the system, by the rules above.
struct texture_color_converter {
    // The branch is chosen at compile time from both colour spaces and channel types. Branches not
    // taken are never instantiated, which is what allows get<3> to appear in code shared with
    // three-channel sources.
    template <typename Src, typename Dst>
    void operator()(const Src& src, Dst& dst) const
    {
        using namespace rules;
        using detail::get;
        using detail::put;
        using detail::space;
        using S = detail::raw_t<Src>;
        using D = detail::raw_t<Dst>;
        constexpr space from = detail::space_of<Src>();
        constexpr space to = detail::space_of<Dst>();

        // RGBE is handled first because its channels share one exponent and cannot be converted
        // one by one.
        if constexpr (from == space::rgbe || to == space::rgbe) {
            if constexpr (from == space::rgbe && to == space::rgbe) {
                dst = src;
            } else if constexpr (from == space::rgbe && to == space::rgb && std::is_same_v<D, float>) {
                const float scale = rgbe_scale(get<3>(src));
                put<0>(dst, get<0>(src) / 255.0f * scale);
                put<1>(dst, get<1>(src) / 255.0f * scale);
                put<2>(dst, get<2>(src) / 255.0f * scale);
            } else if constexpr (to == space::rgbe && std::is_same_v<S, float>) {
                rgbe_bytes bytes{};
                if constexpr (from == space::gray)
                    bytes = rgbe_encode(get<0>(src), get<0>(src), get<0>(src));
                else if constexpr (from == space::rgb)
                    bytes = rgbe_encode(get<0>(src), get<1>(src), get<2>(src));
                else {
                    // Alpha is applied before encoding, since it can change the shared exponent:
                    // white at alpha 0.5 encodes as 128, 128, 128 with exponent 128.
                    const float a = get<3>(src);
                    bytes = rgbe_encode(get<0>(src) * a, get<1>(src) * a, get<2>(src) * a);
                }
                put<0>(dst, bytes.r);
                put<1>(dst, bytes.g);
                put<2>(dst, bytes.b);
                put<3>(dst, bytes.e);
            } else {
                // RGBE against integer or half channels: no loader asks for it; the pixel is zero
                for (int i = 0; i < int(boost::gil::num_channels<Dst>::value); ++i)
                    dst[i] = D(0);
            }
        } else if constexpr (to == space::gray) {
            if constexpr (from == space::gray) {
                put<0>(dst, convert<D>(get<0>(src)));
            } else if constexpr (std::is_same_v<S, std::uint8_t>) {
                // Byte sources stay in integer arithmetic: alpha first, then y8, then the depth
                // change. A gray16 result is therefore always a multiple of 257.
                std::uint8_t r = get<0>(src), g = get<1>(src), b = get<2>(src);
                if constexpr (from == space::rgba) {
                    const std::uint8_t a = get<3>(src);
                    r = m8(r, a), g = m8(g, a), b = m8(b, a);
                }
                put<0>(dst, convert<D>(y8(r, g, b)));
            } else if constexpr (from == space::rgba && std::is_same_v<S, float>) {
                // Here the luminance is taken first and then multiplied by alpha, unlike the other
                // RGBA sources, which multiply each channel first.
                const float y = yf(get<0>(src), get<1>(src), get<2>(src)) * get<3>(src);
                put<0>(dst, convert<D>(y));
            } else {
                // Handles 16-bit and half sources, and float RGB without alpha. Alpha is
                // multiplied in the source type, so 16-bit products are truncated before the
                // luminance is formed in float.
                S r = get<0>(src), g = get<1>(src), b = get<2>(src);
                if constexpr (from == space::rgba) {
                    const S a = get<3>(src);
                    r = multiply(r, a), g = multiply(g, a), b = multiply(b, a);
                }
                put<0>(dst, convert<D>(yf(to_float(r), to_float(g), to_float(b))));
            }
        } else {
            // A non-RGBE source with an RGBA destination stops here at compile time.
            static_assert(to == space::rgb, "destinations are gray, RGB or RGBE");
            if constexpr (from == space::gray) {
                const D v = convert<D>(get<0>(src));
                put<0>(dst, v);
                put<1>(dst, v);
                put<2>(dst, v);
            } else if constexpr (from == space::rgb) {
                put<0>(dst, convert<D>(get<0>(src)));
                put<1>(dst, convert<D>(get<1>(src)));
                put<2>(dst, convert<D>(get<2>(src)));
            } else {
                // Alpha is applied at the source's depth, before the depth change, and that order
                // affects the result: 200 at alpha 128 becomes 100 and then 25700 in 16 bits,
                // whereas widening first would give 25800.
                const S a = get<3>(src);
                put<0>(dst, convert<D>(multiply(get<0>(src), a)));
                put<1>(dst, convert<D>(multiply(get<1>(src), a)));
                put<2>(dst, convert<D>(multiply(get<2>(src), a)));
            }
        }
    }
};

// Any pixel to float RGB, each channel clamped to [lo, hi], then to 8-bit RGB: what display pictures see.
struct clamped_rgb8_converter {
    // The range only limits values and does not stretch them: with hi = 0.5 the brightest output
    // is 128, not 255.
    float lo = 0.0f;
    float hi = 1.0f;

    // NaN fails both comparisons and is returned as it is; q8 then turns it into 0.
    float clamp(float v) const { return lo > v ? lo : (hi < v ? hi : v); }

    // Goes through texture_color_converter, so alpha is composited and RGBE decoded before the
    // clamp.
    template <typename Src>
    void operator()(const Src& src, boost::gil::rgb8_pixel_t& dst) const
    {
        boost::gil::rgb32f_pixel_t linear;
        texture_color_converter()(src, linear);
        for (int i = 0; i < 3; ++i)
            dst[i] = rules::q8(clamp(linear[i]));
    }
};

}  // namespace gilext
