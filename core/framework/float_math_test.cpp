// The inline float functions agree with the C library: the maximum in its NaN rule, the sine-cosine pair
// to a few units in the last place over the range the samplers use and beyond it.
#include "core/framework/float_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

TEST(FloatMath, MaxNumberTakesTheNumberOverNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct case_t {
        float a, b, expected;
    } const cases[] = {
        {1.0f, 2.0f, 2.0f}, {2.0f, 1.0f, 2.0f}, {-3.0f, -4.0f, -3.0f}, {nan, 5.0f, 5.0f}, {5.0f, nan, 5.0f},
        {-INFINITY, 0.0f, 0.0f}, {INFINITY, 1e30f, INFINITY},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(max_number(c.a, c.b), c.expected) << c.a << ", " << c.b;
    EXPECT_TRUE(std::isnan(max_number(nan, nan)));
}

TEST(FloatMath, SinCosFollowsTheLibraryAcrossQuadrantsAndRanges)
{
    // every quadrant of [-4 pi, 4 pi] densely, the samplers' [0, 2 pi) included, and a few far arguments
    double worst = 0.0;
    float worst_x = 0.0f;
    const auto check = [&](float x) {
        float s = 0.0f, c = 0.0f;
        sin_cos(x, s, c);
        const double es = std::fabs(s - std::sin(static_cast<double>(x)));
        const double ec = std::fabs(c - std::cos(static_cast<double>(x)));
        if (es > worst || ec > worst)
            worst = std::max(es, ec), worst_x = x;
    };
    for (int i = -200000; i <= 200000; ++i)
        check(static_cast<float>(i) * 6.2831855e-5f * 2.0f);
    for (const float x : {0.0f, -0.0f, 1.5707964f, 3.1415927f, 4.712389f, 6.2831855f, 1000.0f, -8191.0f, 8192.0f,
                          1e5f, -3e7f})
        check(x);
    EXPECT_LT(worst, 4e-7) << "at " << worst_x;

    float s = 0.0f, c = 0.0f;
    sin_cos(std::numeric_limits<float>::quiet_NaN(), s, c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

} // namespace
} // namespace quorvel
