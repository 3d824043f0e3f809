/*
 * Checks the conversion rules first as single-channel functions and then through whole pixels.
 * Expected values are written out as literals or short formulas, and many sit on a rounding or
 * saturation edge, so a small change in arithmetic or in the order of steps shows up. The pixel
 * tests go through one helper that runs texture_color_converter into a fresh destination. RGBE is
 * checked in each direction and as a round trip, and the last test covers the clamped converter
 * used for 8-bit output.
 */
#include "app/pixel_conversion/conversion_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

namespace gil = boost::gil;
using namespace gilext::rules;

TEST(ConversionRules, ChannelDepths)
{
    // The narrowing pair 128 and 129 lies on either side of the first rounding step, and 32896 is
    // 128 * 257, so it must return exactly 128.
    const struct {
        unsigned in, out;
    } widen[] = {{0, 0}, {1, 257}, {255, 65535}}, narrow[] = {{128, 0}, {129, 1}, {32896, 128}, {65535, 255}};
    for (const auto& c : widen)
        EXPECT_EQ(w(std::uint8_t(c.in)), c.out);
    for (const auto& c : narrow)
        EXPECT_EQ(s(std::uint16_t(c.in)), c.out);

    // 0.998 shows that the cast truncates after adding 0.5: 254.99 stays 254 in 8 bits, and
    // 65404.43 becomes 65404 in 16.
    const struct {
        float in;
        unsigned eight, sixteen;
    } quantise[] = {{0.0f, 0, 0}, {0.5f, 128, 32768}, {0.998f, 254, 65404}, {1.0f, 255, 65535},
                    // outside 0..1 saturates; NaN gives 0
                    {1.5f, 255, 65535}, {-0.01f, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0},
                    {std::numeric_limits<float>::infinity(), 255, 65535}};
    for (const auto& c : quantise) {
        EXPECT_EQ(q8(c.in), c.eight) << c.in;
        EXPECT_EQ(q16(c.in), c.sixteen) << c.in;
    }
    EXPECT_EQ(unit8(255), 1.0f);
    EXPECT_EQ(unit8(128), 128.0f / 255.0f);
    EXPECT_EQ(unit16(65535), 1.0f);
}

TEST(ConversionRules, AlphaMultiplicationAndLuminance)
{
    // The exact quotient is 25600 / 255, about 100.39, which rounds to 100. Full alpha must be an
    // identity and zero alpha must clear the channel.
    EXPECT_EQ(m8(200, 128), 100);
    EXPECT_EQ(m8(77, 255), 77);
    EXPECT_EQ(m8(77, 0), 0);
    EXPECT_EQ(m16(65535, 32768), 32768);
    EXPECT_EQ(m16(1234, 65535), 1234);
    EXPECT_EQ(float(mh(half(1.0f), half(0.5f))), 0.5f);
    // The pure colours pin the integer weights: blue gives 467702 >> 14 = 28. White and mid-gray
    // must keep their value, which holds because the weights add up to 1 << 14.
    const struct {
        unsigned r, g, b, y;
    } luminance[] = {{255, 255, 255, 255}, {255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 28}, {128, 128, 128, 128}};
    for (const auto& c : luminance)
        EXPECT_EQ(y8(c.r, c.g, c.b), c.y) << c.r << ' ' << c.g << ' ' << c.b;
    // The float path gives 77 for pure red where y8 gives 76 in the table above.
    EXPECT_EQ(q8(yf(1, 0, 0)), 77);
}

// Dst comes first so that a call names only the destination and the source type is deduced.
template <typename Dst, typename Src>
Dst converted(const Src& src)
{
    Dst dst;
    gilext::texture_color_converter()(src, dst);
    return dst;
}

TEST(ConversionRules, PixelTable)
{
    using gil::gray16_pixel_t;
    using gil::gray8_pixel_t;
    using gil::rgb16_pixel_t;
    using gil::rgb32f_pixel_t;
    using gil::rgb8_pixel_t;
    // rgba8 composited over black, into every destination
    const gil::rgba8_pixel_t rgba8(200, 100, 50, 128);
    EXPECT_EQ(converted<rgb8_pixel_t>(rgba8), rgb8_pixel_t(100, 50, 25));
    // Each value is 257 times the 8-bit result above, which shows that alpha was applied before
    // widening.
    EXPECT_EQ(converted<rgb16_pixel_t>(rgba8), rgb16_pixel_t(25700, 12850, 6425));
    EXPECT_EQ(converted<rgb8_pixel_t>(gil::rgba8_pixel_t(200, 100, 50, 255)), rgb8_pixel_t(200, 100, 50));
    EXPECT_EQ(converted<rgb8_pixel_t>(gil::rgba8_pixel_t(200, 100, 50, 0)), rgb8_pixel_t(0, 0, 0));
    EXPECT_EQ(converted<gray8_pixel_t>(gil::rgba8_pixel_t(255, 255, 255, 128)), gray8_pixel_t(128));
    // Exact equality works because the channels are composited as bytes and only then divided by
    // 255.
    EXPECT_EQ(converted<rgb32f_pixel_t>(rgba8), rgb32f_pixel_t(100 / 255.0f, 50 / 255.0f, 25 / 255.0f));

    // 16-bit
    EXPECT_EQ(converted<rgb16_pixel_t>(gil::rgba16_pixel_t(65535, 0, 0, 32768)), rgb16_pixel_t(32768, 0, 0));
    // Alpha leaves 32768 in 16 bits, and (32768 + 128) / 257 is exactly 128.
    EXPECT_EQ(converted<rgb8_pixel_t>(gil::rgba16_pixel_t(65535, 0, 0, 32768)), rgb8_pixel_t(128, 0, 0));
    EXPECT_EQ(converted<rgb8_pixel_t>(gray16_pixel_t(32896)), rgb8_pixel_t(128, 128, 128));
    EXPECT_EQ(converted<gray16_pixel_t>(gil::rgb8_pixel_t(255, 255, 255)), gray16_pixel_t(65535));
    EXPECT_EQ(converted<gray8_pixel_t>(rgb16_pixel_t(65535, 65535, 65535)), gray8_pixel_t(255));

    // gray to RGB keeps the value in all three
    EXPECT_EQ(converted<rgb16_pixel_t>(gray8_pixel_t(1)), rgb16_pixel_t(257, 257, 257));
    EXPECT_EQ(converted<rgb32f_pixel_t>(gil::gray32f_pixel_t(0.25f)), rgb32f_pixel_t(0.25f, 0.25f, 0.25f));

    // half and float
    const gil::rgba16f_pixel_t half_pixel(half(1.0f), half(0.5f), half(0.25f), half(0.5f));
    // These products are powers of two, which half represents exactly, so no tolerance is needed.
    EXPECT_EQ(converted<rgb32f_pixel_t>(half_pixel), rgb32f_pixel_t(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(converted<rgb8_pixel_t>(gil::rgb16f_pixel_t(half(1.0f), half(0.5f), half(0.0f))), rgb8_pixel_t(255, 128, 0));
    // Follows the float luminance, hence 77 and not the 76 of an 8-bit source.
    EXPECT_EQ(converted<gray8_pixel_t>(rgb32f_pixel_t(1, 0, 0)), gray8_pixel_t(77));
    EXPECT_EQ(converted<gray8_pixel_t>(rgb32f_pixel_t(1, 1, 1)), gray8_pixel_t(255));
    EXPECT_EQ(converted<gray16_pixel_t>(rgb32f_pixel_t(1, 1, 1)), gray16_pixel_t(65535));
    // Green is 0.5 * 0.5 = 0.25, and 63.75 + 0.5 truncates to 64.
    EXPECT_EQ(converted<rgb8_pixel_t>(gil::rgba32f_pixel_t(1, 0.5f, 0, 0.5f)), rgb8_pixel_t(128, 64, 0));
    // rgba32f to gray: the luminance of the unmultiplied colour, times alpha
    EXPECT_EQ(converted<gray8_pixel_t>(gil::rgba32f_pixel_t(1, 1, 1, 0.5f)), gray8_pixel_t(128));
}

TEST(RgbePixels, Decoding)
{
    using gil::rgb32f_pixel_t;
    using gil::rgbe8_pixel_t;
    // Exponent 128 means a scale of 1, so the mantissas are simply divided by 255.
    EXPECT_EQ(converted<rgb32f_pixel_t>(rgbe8_pixel_t(255, 128, 0, 128)), rgb32f_pixel_t(1.0f, 128 / 255.0f, 0.0f));
    // Exponent 129 doubles the result, and 128 / 255 * 2 slightly exceeds 1: decoding does not
    // clamp.
    EXPECT_EQ(converted<rgb32f_pixel_t>(rgbe8_pixel_t(128, 64, 32, 129)),
              rgb32f_pixel_t(256 / 255.0f, 128 / 255.0f, 64 / 255.0f));
    // Zero takes the early return in rgbe_scale, while 1 gets there through an all-clear bit
    // pattern.
    for (int e : {0, 1})
        EXPECT_EQ(converted<rgb32f_pixel_t>(rgbe8_pixel_t(200, 100, 50, e)), rgb32f_pixel_t(0, 0, 0)) << e;
    // Exponent 2 is the first that is not black; its scale is the smallest normal float.
    EXPECT_FLOAT_EQ(gil::at_c<0>(converted<rgb32f_pixel_t>(rgbe8_pixel_t(200, 0, 0, 2))), 200 / 255.0f * std::ldexp(1.0f, -126));
    // integer and half destinations are not served: the pixel is zero
    EXPECT_EQ(converted<gil::rgb8_pixel_t>(rgbe8_pixel_t(200, 100, 50, 130)), gil::rgb8_pixel_t(0, 0, 0));
    EXPECT_EQ(converted<rgbe8_pixel_t>(gil::rgb8_pixel_t(200, 100, 50)), rgbe8_pixel_t(0, 0, 0, 0));
}

TEST(RgbePixels, Encoding)
{
    using gil::rgbe8_pixel_t;
    // Exponents follow frexp plus 128: 100 is 0.78125 * 2^7, giving 135 and a scale of 2. The
    // 9e-33 and 1e-32 rows lie on either side of the black threshold.
    const struct {
        float r, g, b;
        rgbe8_pixel_t expected;
    } cases[] = {
        {1.0f, 0.5f, 0.25f, {128, 64, 32, 129}},
        {0.5f, 0.5f, 0.5f, {128, 128, 128, 128}},
        {2.0f, 0.0f, 0.0f, {128, 0, 0, 130}},
        {100.0f, 50.0f, 0.001f, {200, 100, 0, 135}},
        {0.0f, 0.0f, 0.0f, {0, 0, 0, 0}},
        {9e-33f, 0.0f, 0.0f, {0, 0, 0, 0}},
        {1e-32f, 0.0f, 0.0f, {207, 0, 0, 22}},
        {3.0e38f, 0.0f, 0.0f, {225, 0, 0, 0}},
        {std::numeric_limits<float>::infinity(), 0.0f, 0.0f, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(converted<rgbe8_pixel_t>(gil::rgb32f_pixel_t(c.r, c.g, c.b)), c.expected) << c.r;
    EXPECT_EQ(converted<rgbe8_pixel_t>(gil::rgba32f_pixel_t(1, 1, 1, 0.5f)), rgbe8_pixel_t(128, 128, 128, 128));
    // The gray value is used for all three mantissas.
    EXPECT_EQ(converted<rgbe8_pixel_t>(gil::gray32f_pixel_t(0.5f)), rgbe8_pixel_t(128, 128, 128, 128));
    // encoding then decoding scales by 256/255
    const auto back = converted<gil::rgb32f_pixel_t>(converted<rgbe8_pixel_t>(gil::rgb32f_pixel_t(1.0f, 0.5f, 0.25f)));
    // 1.0 is stored as mantissa 128 with exponent 129, which decodes to 128 / 255 * 2. The encoder
    // scales by 256 but the decoder divides by 255.
    EXPECT_FLOAT_EQ(gil::at_c<0>(back), 256 / 255.0f);
}

TEST(ClampedConversion, EveryValueLandsInAByte)
{
    // Uses the default range of 0 to 1.
    const gilext::clamped_rgb8_converter clamp;
    gil::rgb8_pixel_t out;
    clamp(gil::rgb32f_pixel_t(-3.0f, 1.5f, 0.5f), out);
    EXPECT_EQ(out, gil::rgb8_pixel_t(0, 255, 128));
    // NaN passes through the clamp and becomes 0 in q8, while infinity is cut to hi and becomes
    // 255.
    clamp(gil::rgb32f_pixel_t(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0), out);
    EXPECT_EQ(out, gil::rgb8_pixel_t(0, 255, 0));
    // Red decodes to 256 / 255 and is clamped to 1, so it ends at 255; green and blue come back as
    // 128 and 64.
    clamp(gil::rgbe8_pixel_t(128, 64, 32, 129), out);
    EXPECT_EQ(out, gil::rgb8_pixel_t(255, 128, 64));
    clamp(gil::rgba8_pixel_t(255, 0, 0, 128), out);
    EXPECT_EQ(out, gil::rgb8_pixel_t(128, 0, 0));
    // 32768 / 65535 is just above one half, and 127.502 + 0.5 truncates to 128.
    clamp(gil::gray16_pixel_t(32768), out);
    EXPECT_EQ(out, gil::rgb8_pixel_t(128, 128, 128));
    clamp(gil::gray16_pixel_t(65535), out);
    EXPECT_EQ(out, gil::rgb8_pixel_t(255, 255, 255));
}

}  // namespace
