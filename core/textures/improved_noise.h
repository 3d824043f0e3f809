// Improved gradient noise and its octave sums (fBm and turbulence, with and without derivatives): pure
// functions over one constant table, which every noise texture evaluates per shading sample.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/framework/vector_types.h"

namespace quorvel {

// The 256-entry permutation, stored twice so that every index the hashing forms (at most 511) is read
// without wrapping.
extern const std::int32_t noise_permutation[512];

// A value with its slope.
struct smoothed_abs_t {
    float value;
    float slope;
};

constexpr float octave_frequency_factor = 1.99f;
constexpr float turbulence_threshold = 1e-4f;
// From the 130th octave on 1.99^k is no longer a finite float: sums stop after this many octaves, so that
// a huge count from a stored Int neither turns every sum into NaN nor costs without end.
constexpr std::int32_t max_octave_count = 129;

// |x| with its corners within +-t rounded by a parabola: x^2 / (2t) + t/2 there, meeting |x| at +-t with
// equal value and slope.
inline smoothed_abs_t smoothed_abs(float x, float t)
{
    // both pieces computed and one selected: the noise's sign would otherwise steer a branch per octave
    const float magnitude = std::fabs(x);
    const bool outside = magnitude > t;
    return {outside ? magnitude : x * x / (2.0f * t) + t * 0.5f, outside ? std::copysign(1.0f, x) : x / t};
}

namespace noise_detail {

// One axis of the lattice: the cell (mod 256) and the fraction in [0, 1). The noise repeats every 256
// units, so the cell is reduced before it is converted: coordinates whose floor would not fit an int32
// get the same cell and fraction as the unbounded arithmetic would give, and NaN and the infinities read
// as 0.
struct axis_t {
    std::int32_t cell;
    float fraction;
};

inline axis_t axis(float x)
{
    const float cell = std::floor(x);
    if (std::fabs(cell) < 2147483648.0f)
        return {static_cast<std::int32_t>(cell) & 255, x - cell};
    if (!(std::fabs(x) <= 3.402823466e38f))
        return {0, 0.0f};
    // |x| >= 2^31 is a whole number: no fraction, and fmod is exact.
    float wrapped = std::fmod(cell, 256.0f);
    if (wrapped < 0.0f)
        wrapped += 256.0f;
    return {static_cast<std::int32_t>(wrapped), 0.0f};
}

inline float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
inline float fade_derivative(float t) { return 30.0f * t * t * (t * (t - 2.0f) + 1.0f); }
inline float lerp(float s, float a, float b) { return a + s * (b - a); }

// The gradient rows as the weights of a, b and c: u = a for rows 0-7, b for 8-11; v = b for rows 0-3, c
// for 4-11; rows 12 to 15 are this system's own: (a, b) for 12 and 13, (b, c) for 14 and 15; bit 0 negates
// u, bit 1 v. A weight of 0 adds a signed zero, so the sum equals (+-u) + (+-v) exactly; the table keeps
// the hash from steering branches.
struct gradient_row_t {
    float a, b, c, pad;
};
extern const gradient_row_t gradient_rows[16];

inline float grad(std::int32_t hash, float a, float b, float c)
{
    const gradient_row_t& row = gradient_rows[hash & 15];
    return row.a * a + row.b * b + row.c * c;
}

// The eight corner values of the point's cell and the point's fractions.
struct corners_t {
    float g[2][2][2]; // [i][j][k] along x, y, z
    float fx, fy, fz;
};

inline corners_t corners(const vector4_t& p)
{
    const axis_t ax = axis(p.x), ay = axis(p.y), az = axis(p.z);
    const std::int32_t* perm = noise_permutation;
    const std::int32_t a = perm[ax.cell] + ay.cell;
    const std::int32_t b = perm[ax.cell + 1] + ay.cell;
    const std::int32_t aa = perm[a] + az.cell, ab = perm[a + 1] + az.cell;
    const std::int32_t ba = perm[b] + az.cell, bb = perm[b + 1] + az.cell;
    const float x = ax.fraction, y = ay.fraction, z = az.fraction;
    corners_t c;
    c.fx = x;
    c.fy = y;
    c.fz = z;
    c.g[0][0][0] = grad(perm[aa], x, y, z);
    c.g[1][0][0] = grad(perm[ba], x - 1.0f, y, z);
    c.g[0][1][0] = grad(perm[ab], x, y - 1.0f, z);
    c.g[1][1][0] = grad(perm[bb], x - 1.0f, y - 1.0f, z);
    c.g[0][0][1] = grad(perm[aa + 1], x, y, z - 1.0f);
    c.g[1][0][1] = grad(perm[ba + 1], x - 1.0f, y, z - 1.0f);
    c.g[0][1][1] = grad(perm[ab + 1], x, y - 1.0f, z - 1.0f);
    c.g[1][1][1] = grad(perm[bb + 1], x - 1.0f, y - 1.0f, z - 1.0f);
    return c;
}

inline float blend(const corners_t& c, float wx, float wy, float wz)
{
    const float y0 = lerp(wy, lerp(wx, c.g[0][0][0], c.g[1][0][0]), lerp(wx, c.g[0][1][0], c.g[1][1][0]));
    const float y1 = lerp(wy, lerp(wx, c.g[0][0][1], c.g[1][0][1]), lerp(wx, c.g[0][1][1], c.g[1][1][1]));
    return lerp(wz, y0, y1);
}

inline vector4_t scaled(const vector4_t& p, float f) { return {p.x * f, p.y * f, p.z * f, p.w * f}; }

inline std::int32_t octaves_to_sum(std::int32_t count) { return count < max_octave_count ? count : max_octave_count; }

} // namespace noise_detail

// The noise value alone, without any derivative work.
inline float noise_value(const vector4_t& p)
{
    using namespace noise_detail;
    const corners_t c = corners(p);
    return blend(c, fade(c.fx), fade(c.fy), fade(c.fz));
}

// (value, d/dx, d/dy, d/dz). The derivatives hold the corner values fixed (the gradients' own part is
// left out), so they vanish at lattice points and wherever a fraction is 0.
inline vector4_t perlin_noise(const vector4_t& p)
{
    using namespace noise_detail;
    const corners_t c = corners(p);
    const float wx = fade(c.fx), wy = fade(c.fy), wz = fade(c.fz);
    const auto& g = c.g;
    const float dx = (1 - wy) * (1 - wz) * (g[1][0][0] - g[0][0][0]) + wy * (1 - wz) * (g[1][1][0] - g[0][1][0]) +
                     (1 - wy) * wz * (g[1][0][1] - g[0][0][1]) + wy * wz * (g[1][1][1] - g[0][1][1]);
    const float dy = (1 - wx) * (1 - wz) * (g[0][1][0] - g[0][0][0]) + wx * (1 - wz) * (g[1][1][0] - g[1][0][0]) +
                     (1 - wx) * wz * (g[0][1][1] - g[0][0][1]) + wx * wz * (g[1][1][1] - g[1][0][1]);
    const float dz = (1 - wx) * (1 - wy) * (g[0][0][1] - g[0][0][0]) + wx * (1 - wy) * (g[1][0][1] - g[1][0][0]) +
                     (1 - wx) * wy * (g[0][1][1] - g[0][1][0]) + wx * wy * (g[1][1][1] - g[1][1][0]);
    return {blend(c, wx, wy, wz), fade_derivative(c.fx) * dx, fade_derivative(c.fy) * dy, fade_derivative(c.fz) * dz};
}

// Sum over octaves of roughness^k * noise(1.99^k * p); 0 for a count below 1.
inline float fbm_sum(const vector4_t& p, float roughness, std::int32_t octave_count)
{
    float sum = 0.0f, amplitude = 1.0f, frequency = 1.0f;
    const std::int32_t n = noise_detail::octaves_to_sum(octave_count);
    for (std::int32_t i = 0; i < n; ++i) {
        sum += amplitude * noise_value(noise_detail::scaled(p, frequency));
        frequency *= octave_frequency_factor;
        amplitude *= roughness;
    }
    return sum;
}

// The same with each octave's noise through smoothed_abs(., 1e-4): never negative for roughness >= 0.
inline float turbulence_sum(const vector4_t& p, float roughness, std::int32_t octave_count)
{
    float sum = 0.0f, amplitude = 1.0f, frequency = 1.0f;
    const std::int32_t n = noise_detail::octaves_to_sum(octave_count);
    for (std::int32_t i = 0; i < n; ++i) {
        sum += amplitude * smoothed_abs(noise_value(noise_detail::scaled(p, frequency)), turbulence_threshold).value;
        frequency *= octave_frequency_factor;
        amplitude *= roughness;
    }
    return sum;
}

// (sum, d/dx, d/dy, d/dz) with respect to the unscaled point; each octave's derivatives weigh its
// frequency times its amplitude.
inline vector4_t& fbm_sum_with_derivatives(vector4_t& out, const vector4_t& p, float roughness,
                                           std::int32_t octave_count)
{
    out = {0.0f, 0.0f, 0.0f, 0.0f};
    float amplitude = 1.0f, frequency = 1.0f;
    const std::int32_t n = noise_detail::octaves_to_sum(octave_count);
    for (std::int32_t i = 0; i < n; ++i) {
        const vector4_t v = perlin_noise(noise_detail::scaled(p, frequency));
        const float slope = amplitude * frequency;
        out.x += amplitude * v.x;
        out.y += slope * v.y;
        out.z += slope * v.z;
        out.w += slope * v.w;
        frequency *= octave_frequency_factor;
        amplitude *= roughness;
    }
    return out;
}

inline vector4_t& turbulence_sum_with_derivatives(vector4_t& out, const vector4_t& p, float roughness,
                                                  std::int32_t octave_count)
{
    out = {0.0f, 0.0f, 0.0f, 0.0f};
    float amplitude = 1.0f, frequency = 1.0f;
    const std::int32_t n = noise_detail::octaves_to_sum(octave_count);
    for (std::int32_t i = 0; i < n; ++i) {
        const vector4_t v = perlin_noise(noise_detail::scaled(p, frequency));
        const smoothed_abs_t m = smoothed_abs(v.x, turbulence_threshold);
        const float slope = amplitude * frequency * m.slope;
        out.x += amplitude * m.value;
        out.y += slope * v.y;
        out.z += slope * v.z;
        out.w += slope * v.w;
        frequency *= octave_frequency_factor;
        amplitude *= roughness;
    }
    return out;
}

} // namespace quorvel
