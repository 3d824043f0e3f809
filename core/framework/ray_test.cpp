// Rays: the reciprocal and normalisation rules, and rays carried into object space.
#include "core/framework/ray.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Feeds hand-picked vectors to reciprocal and normalize, mostly at the edges of float range, then
// checks how rays are built and moved into object space. The vector tests loop over small tables
// whose row name is streamed into each failure message, so a failing row can be told apart. The
// ray tests compare fields directly, including the interval and the reserved word. No test shares
// state with another.
struct reciprocal_case_t {
    const char* name;
    float x;
    float expected; // NaN: only finiteness and sign are checked
};

TEST(ray_vector, reciprocal_lanes_are_refined_and_always_finite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The two zeros both expect +FLT_MAX, so the sign of -0.0 is dropped, while -1e-39 keeps its
    // sign. 1 / 1e-39 would be 1e39, beyond FLT_MAX (about 3.4e38), hence the saturated result.
    const reciprocal_case_t cases[] = {
        {"one", 1.0f, 1.0f},
        {"negative", -4.0f, -0.25f},
        {"third", 3.0f, 1.0f / 3.0f},
        {"zero", 0.0f, FLT_MAX},
        {"negative zero", -0.0f, FLT_MAX},
        {"large", 1e30f, 1e-30f},
        {"small normal", 1e-30f, 1e30f},
        {"tiny, past the estimate's range", 1e-39f, FLT_MAX},
        {"tiny negative", -1e-39f, -FLT_MAX},
        {"infinite", INFINITY, 0.0f},
        {"NaN", nan, FLT_MAX},
    };
    for (const auto& c : cases) {
        // The value under test sits in x and z between ordinary values, so a special case that
        // spills into a neighbouring lane shows up in y or w.
        const vector4_t r = reciprocal(vector4_t{c.x, 1.0f, c.x, 2.0f});
        for (float lane : {r.x, r.z}) {
            EXPECT_TRUE(std::isfinite(lane)) << c.name;
            if (c.expected == 0.0f || std::fabs(c.expected) == FLT_MAX)
                EXPECT_EQ(lane, c.expected) << c.name;
            else
                EXPECT_NEAR(lane, c.expected, std::fabs(c.expected) * 2e-6f) << c.name;
        }
        EXPECT_NEAR(r.y, 1.0f, 2e-6f) << c.name;
        EXPECT_NEAR(r.w, 0.5f, 1e-6f) << c.name;
    }
}

TEST(ray_vector, one_newton_step_is_far_better_than_the_estimate)
{
    // the estimate alone is good to about 12 bits; the refined reciprocal to about 22
    for (float x = 0.1f; x < 1000.0f; x *= 1.37f) {
        const float r = reciprocal(vector4_t{x, x, x, x}).x;
        // Multiplying back by x turns the error into a relative one, so one tolerance serves every
        // magnitude. An error of 2^-12, about 2.4e-4, would fail it.
        EXPECT_NEAR(r * x, 1.0f, 1e-6f) << x;
    }
}

struct normalize_case_t {
    const char* name;
    vector4_t v;
    vector4_t expected;
};

TEST(ray_vector, normalize_gives_unit_length_or_zero)
{
    // The last two rows rule out simply dividing by the root of the squared length: 1e-30 squared
    // underflows to 0 in float, and 1e30 squared overflows to infinity.
    const normalize_case_t cases[] = {
        {"axis", {0, 0, 5, 0}, {0, 0, 1, 0}},
        {"diagonal", {3, 4, 0, 0}, {0.6f, 0.8f, 0, 0}},
        {"negative", {-2, 0, 0, 0}, {-1, 0, 0, 0}},
        {"zero stays zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"too short for the estimate", {1e-30f, 0, 0, 0}, {1, 0, 0, 0}},
        {"squared length overflows", {1e30f, -1e30f, 0, 0}, {0.70710678f, -0.70710678f, 0, 0}},
    };
    for (const auto& c : cases) {
        const vector4_t n = normalize(c.v);
        EXPECT_NEAR(n.x, c.expected.x, 1e-6f) << c.name;
        EXPECT_NEAR(n.y, c.expected.y, 1e-6f) << c.name;
        EXPECT_NEAR(n.z, c.expected.z, 1e-6f) << c.name;
    }
}

TEST(ray, make_ray_fills_the_interval_and_the_reserved_word)
{
    ray_t ray = make_ray({1, 2, 3, 0}, {0, -2, 0.5f, 0});
    EXPECT_EQ(ray.direction.y, -2.0f);
    EXPECT_EQ(ray.t_near, 0.0f);
    EXPECT_EQ(ray.t_far, INFINITY);
    EXPECT_EQ(ray.reserved, 0);

    ray = make_ray({0, 0, 0, 0}, {1, 0, 0, 0}, 0.25f, 8.0f);
    EXPECT_EQ(ray.t_near, 0.25f);
    EXPECT_EQ(ray.t_far, 8.0f);
}

TEST(ray, ray_to_object_keeps_distances_along_the_ray)
{
    // object to world: scale 2, then translate by (1, 0, 0); its inverse carries world rays into object space
    const affine_matrix_t world_to_object{{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}, {-0.5f, 0, 0, 1}};
    ray_t world = make_ray({3, 2, 0, 0}, {0, 0, 1, 0}, 0.1f, 10.0f);
    // A nonzero value here makes the final check meaningful: it shows that the word is reset, not
    // copied from the world ray.
    world.reserved = 7;
    const ray_t object = ray_to_object(world, world_to_object);

    // The translation is in the matrix's fourth row: x = 3 * 0.5 - 0.5 = 1 and y = 2 * 0.5 = 1.
    EXPECT_FLOAT_EQ(object.origin.x, 1.0f);
    EXPECT_FLOAT_EQ(object.origin.y, 1.0f);
    EXPECT_FLOAT_EQ(object.origin.z, 0.0f);
    // not renormalised: the point at distance t is the same point in both spaces
    EXPECT_FLOAT_EQ(object.direction.z, 0.5f);
    // At t = 10 the world point (3, 2, 10) maps to (1, 1, 5), which is also the object origin plus
    // 10 * 0.5 along z, so the interval carries over unchanged.
    EXPECT_EQ(object.t_near, 0.1f);
    EXPECT_EQ(object.t_far, 10.0f);
    EXPECT_EQ(object.reserved, 0);
}

} // namespace
} // namespace quorvel
