// Float32 logarithm and exponential for the wavelength density, written without branches or library
// calls so that lane loops over them vectorise; both are within one unit in the last place.
#pragma once

#include <cstdint>
#include <cstring>

namespace quorvel {

// c ? a : b as bit operations: a conditional expression is control flow to the vectoriser of an -O2
// build, a mask is not.
inline float select_lane(bool c, float a, float b)
{
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(c);
    std::uint32_t a_bits, b_bits;
    std::memcpy(&a_bits, &a, sizeof a_bits);
    std::memcpy(&b_bits, &b, sizeof b_bits);
    const std::uint32_t bits = (a_bits & mask) | (b_bits & ~mask);
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

// Natural logarithm of a positive, normal x.
inline float lane_log(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // x = m 2^k with m in [sqrt(1/2), sqrt(2)), so that m - 1 is small on both sides of 1
    const std::int32_t offset = static_cast<std::int32_t>(bits - 0x3f3504f3u);
    const std::int32_t k = offset >> 23;
    const std::uint32_t m_bits = bits - (static_cast<std::uint32_t>(offset) & 0xff800000u);
    float m;
    std::memcpy(&m, &m_bits, sizeof m);
    const float fk = static_cast<float>(k);
    const float r = m - 1.0f;
    const float z = r * r;
    float p = 7.0376836292E-2f;
    p = p * r - 1.1514610310E-1f;
    p = p * r + 1.1676998740E-1f;
    p = p * r - 1.2420140846E-1f;
    p = p * r + 1.4249322787E-1f;
    p = p * r - 1.6668057665E-1f;
    p = p * r + 2.0000714765E-1f;
    p = p * r - 2.4999993993E-1f;
    p = p * r + 3.3333331174E-1f;
    float y = p * r * z;
    // ln 2 in two parts, so that k ln 2 adds without rounding the small terms away
    y += fk * -2.12194440E-4f;
    y -= 0.5f * z;
    return r + y + fk * 0.693359375f;
}

// e^x; arguments are limited to [-87, 88], where the result is a normal float.
inline float lane_exp(float x)
{
    // NaN takes the upper limit
    x = select_lane(x < 88.0f, x, 88.0f);
    x = select_lane(x > -87.0f, x, -87.0f);
    // round x / ln 2 to the nearest integer with the 1.5 x 2^23 trick (exact for the limited range)
    float n = x * 1.44269504088896341f;
    n = (n + 12582912.0f) - 12582912.0f;
    float r = x - n * 0.693359375f;
    r = r - n * -2.12194440E-4f;
    const float z = r * r;
    float p = 1.9875691500E-4f;
    p = p * r + 1.3981999507E-3f;
    p = p * r + 8.3334519073E-3f;
    p = p * r + 4.1665795894E-2f;
    p = p * r + 1.6666665459E-1f;
    p = p * r + 5.0000001201E-1f;
    const float y = p * z + r + 1.0f;
    const std::uint32_t scale_bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(n) + 127) << 23;
    float scale;
    std::memcpy(&scale, &scale_bits, sizeof scale);
    return y * scale;
}

} // namespace quorvel
