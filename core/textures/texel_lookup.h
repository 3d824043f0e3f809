// The texel lookup that every image texture shares: one texel decoded to four float lanes (R, G, B and a
// spare lane), the bilinear filter over the four texels around a point, and the gamma power taken once,
// four lanes at a time, on the filtered value. Only the decode depends on the pixel format.
#pragma once

#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "core/framework/image.h"
#include "core/framework/vector_types.h"

namespace quorvel {

// How a lookup treats coordinates outside [0, 1): both repeat, or u repeats and v is held to [0, 1].
enum class texel_addressing { planar, latlong };

namespace texel_detail {

// ln(m) for m in [sqrt(1/2), sqrt(2)): 2 atanh(t), t = (m - 1) / (m + 1), as an odd series in t.
[[gnu::always_inline]] inline __m128 log2_positive(__m128 x)
{
    const __m128i bits = _mm_castps_si128(x);
    __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
    __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFF)), _mm_set1_epi32(0x3F800000)));
    const __m128 high = _mm_cmpgt_ps(m, _mm_set1_ps(1.41421356f));
    m = _mm_or_ps(_mm_and_ps(high, _mm_mul_ps(m, _mm_set1_ps(0.5f))), _mm_andnot_ps(high, m));
    exponent = _mm_sub_epi32(exponent, _mm_castps_si128(high)); // true lanes are -1
    const __m128 t = _mm_div_ps(_mm_sub_ps(m, _mm_set1_ps(1.0f)), _mm_add_ps(m, _mm_set1_ps(1.0f)));
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 series = _mm_set1_ps(1.0f / 9.0f);
    series = _mm_add_ps(_mm_mul_ps(series, t2), _mm_set1_ps(1.0f / 7.0f));
    series = _mm_add_ps(_mm_mul_ps(series, t2), _mm_set1_ps(1.0f / 5.0f));
    series = _mm_add_ps(_mm_mul_ps(series, t2), _mm_set1_ps(1.0f / 3.0f));
    series = _mm_add_ps(_mm_mul_ps(series, t2), _mm_set1_ps(1.0f));
    // 2 / ln 2 folds the doubling of atanh and the change of base
    const __m128 log2_m = _mm_mul_ps(_mm_mul_ps(series, t), _mm_set1_ps(2.8853900818f));
    return _mm_add_ps(_mm_cvtepi32_ps(exponent), log2_m);
}

// 2^y: 2^frac by its Taylor series, 2^n in two factors so that results between the normal and the
// denormal range come out right; large y gives infinity, very negative y 0.
[[gnu::always_inline]] inline __m128 exp2_finite(__m128 y)
{
    y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-200.0f)), _mm_set1_ps(200.0f));
    const __m128i n = _mm_cvtps_epi32(y);
    const __m128 f = _mm_mul_ps(_mm_sub_ps(y, _mm_cvtepi32_ps(n)), _mm_set1_ps(0.69314718f));
    __m128 p = _mm_set1_ps(1.0f / 5040.0f);
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f / 720.0f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f / 120.0f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f / 24.0f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f / 6.0f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(0.5f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f));
    p = _mm_add_ps(_mm_mul_ps(p, f), _mm_set1_ps(1.0f));
    const __m128i n1 = _mm_srai_epi32(n, 1);
    const __m128i n2 = _mm_sub_epi32(n, n1);
    const __m128 s1 = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n1, _mm_set1_epi32(127)), 23));
    const __m128 s2 = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n2, _mm_set1_epi32(127)), 23));
    return _mm_mul_ps(_mm_mul_ps(p, s1), s2);
}

} // namespace texel_detail

// x^gamma in each lane, as std::pow gives it to within a few units in the last place. Lanes of normal
// positive numbers and zeros take the vector path; a lane outside it (negative, denormal, infinite, NaN)
// or a gamma that is not a positive finite number sends all four through std::pow.
[[gnu::always_inline]] inline __m128 pow4(__m128 x, float gamma)
{
    const __m128 zero = _mm_cmpeq_ps(x, _mm_setzero_ps());
    const __m128 normal = _mm_and_ps(_mm_cmpge_ps(x, _mm_set1_ps(1.17549435e-38f)),
                                     _mm_cmple_ps(x, _mm_set1_ps(3.40282347e+38f)));
    if (!(gamma > 0.0f && gamma <= 3.40282347e+38f) || _mm_movemask_ps(_mm_or_ps(zero, normal)) != 0xF) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, x);
        for (float& lane : lanes)
            lane = std::pow(lane, gamma);
        return _mm_load_ps(lanes);
    }
    const __m128 powered =
        texel_detail::exp2_finite(_mm_mul_ps(texel_detail::log2_positive(_mm_or_ps(x, zero)), _mm_set1_ps(gamma)));
    return _mm_andnot_ps(zero, powered);
}

// One stored texel as four lanes: R, G, B and the spare lane (blue again).
template <class Pixel>
[[gnu::always_inline]] inline __m128 decode_texel(const Pixel& texel)
{
    const Image::rgb_t c = pixel_format<Pixel>::to_rgb(texel);
    return _mm_setr_ps(c[0], c[1], c[2], c[3]);
}

inline float rgb_luminance(const vector4_t& c) { return (0.3f * c.x + 0.59f * c.y) + 0.11f * c.z; }

namespace texel_detail {

// A texel index from a scaled coordinate in [0, size - 1], truncated; NaN gives 0 (the filter weight,
// xs - x, then carries the NaN into the result).
[[gnu::always_inline]] inline std::int64_t truncate_index(float scaled) { return scaled >= 0.0f ? static_cast<std::int64_t>(scaled) : 0; }

// Column (or planar row) of a repeating coordinate: texels i0 and i1 (which wraps to 0) and the weight of i1.
struct axis_t {
    std::uint64_t i0, i1;
    float t;
};

[[gnu::always_inline]] inline axis_t repeating_axis(float u, std::uint64_t size)
{
    const float fraction = u - std::floor(u);
    const float scaled = fraction * static_cast<float>(size - 1);
    const std::int64_t i = truncate_index(scaled);
    const std::int64_t last = static_cast<std::int64_t>(size - 1);
    axis_t axis;
    axis.i0 = static_cast<std::uint64_t>(i > last ? last : i);
    axis.i1 = static_cast<std::uint64_t>(i + 1) >= size ? 0 : static_cast<std::uint64_t>(i + 1);
    axis.t = scaled - static_cast<float>(i);
    return axis;
}

// Lat-long row: v held to [0, 1] (NaN reads as 1), the lower neighbour held to the last row.
[[gnu::always_inline]] inline axis_t clamped_axis(float v, std::uint64_t size)
{
    float held = v < 1.0f ? v : 1.0f;
    held = held > 0.0f ? held : 0.0f;
    const float scaled = held * static_cast<float>(size - 1);
    const std::int64_t i = truncate_index(scaled);
    const std::int64_t last = static_cast<std::int64_t>(size - 1);
    axis_t axis;
    axis.i0 = static_cast<std::uint64_t>(i > last ? last : i);
    axis.i1 = static_cast<std::uint64_t>(i + 1 > last ? last : i + 1);
    axis.t = scaled - static_cast<float>(i);
    return axis;
}

} // namespace texel_detail

// The four texels at the crossing of a column and a row axis, decoded and filtered; the store has texels.
template <class Pixel>
[[gnu::always_inline]] inline __m128 bilinear_at(const ImageT<Pixel>& image, const texel_detail::axis_t& x, const texel_detail::axis_t& y)
{
    const std::uint64_t width = image.width();
    const Pixel* row0 = image.pixels() + y.i0 * width;
    const Pixel* row1 = image.pixels() + y.i1 * width;
    const __m128 t00 = decode_texel(row0[x.i0]), t10 = decode_texel(row0[x.i1]);
    const __m128 t01 = decode_texel(row1[x.i0]), t11 = decode_texel(row1[x.i1]);
    const __m128 tx = _mm_set1_ps(x.t), ty = _mm_set1_ps(y.t);
    const __m128 top = _mm_add_ps(t00, _mm_mul_ps(tx, _mm_sub_ps(t10, t00)));
    const __m128 bottom = _mm_add_ps(t01, _mm_mul_ps(tx, _mm_sub_ps(t11, t01)));
    return _mm_add_ps(top, _mm_mul_ps(ty, _mm_sub_ps(bottom, top)));
}

[[gnu::always_inline]] inline texel_detail::axis_t row_axis(float v, std::uint64_t height, texel_addressing addressing)
{
    return addressing == texel_addressing::planar ? texel_detail::repeating_axis(v, height)
                                                  : texel_detail::clamped_axis(v, height);
}

// The four texels around (u, v) decoded and filtered, without the gamma power. A store without texels
// reads black.
template <class Pixel>
[[gnu::always_inline]] inline __m128 bilinear_texel(const ImageT<Pixel>& image, float u, float v, texel_addressing addressing)
{
    const std::uint64_t width = image.width(), height = image.height();
    if (width == 0 || height == 0)
        return _mm_setzero_ps();
    return bilinear_at(image, texel_detail::repeating_axis(u, width), row_axis(v, height, addressing));
}

// The filtered texel, raised to `gamma` unless gamma is exactly 1 (NaN is not).
template <class Pixel>
[[gnu::always_inline]] inline vector4_t filtered_texel(const ImageT<Pixel>& image, float gamma, float u, float v, texel_addressing addressing)
{
    __m128 c = bilinear_texel(image, u, v, addressing);
    if (!(gamma == 1.0f))
        c = pow4(c, gamma);
    vector4_t result;
    _mm_store_ps(&result.x, c);
    return result;
}

} // namespace quorvel
