// The cross product of the geometry's vectors: right-handed, exact on small integers, and with a fourth
// lane of 0 whatever the operands carry there.
#include "core/framework/vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

TEST(Vector, CrossIsRightHandedWithAZeroFourthLane)
{
    // the operands' fourth lanes hold what no product may let through
    const float nan = NAN, inf = INFINITY;
    struct case_t {
        const char* name;
        vector4_t a, b, expected;
    } const cases[] = {
        {"x by y", {1, 0, 0, nan}, {0, 1, 0, inf}, {0, 0, 1, 0}},
        {"y by z", {0, 1, 0, inf}, {0, 0, 1, inf}, {1, 0, 0, 0}},
        {"z by x", {0, 0, 1, -inf}, {1, 0, 0, nan}, {0, 1, 0, 0}},
        {"general", {1, 2, 3, 7}, {4, 5, 6, -9}, {-3, 6, -3, 0}},
        {"swapped", {4, 5, 6, nan}, {1, 2, 3, nan}, {3, -6, 3, 0}},
        {"parallel", {1, 2, 3, 1e38f}, {2, 4, 6, 1e38f}, {0, 0, 0, 0}},
    };
    for (const case_t& c : cases) {
        const vector4_t r = cross(c.a, c.b);
        EXPECT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_EQ(r.z, c.expected.z) << c.name;
        EXPECT_EQ(r.w, 0.0f) << c.name;
    }
}

} // namespace
} // namespace quorvel
