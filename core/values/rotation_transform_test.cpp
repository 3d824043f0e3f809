// RotationTransform's matrix: rotations about the axes in their order, its inverse and normals, parents.
#include <gtest/gtest.h>

#include "core/values/rotation_transform.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace testing;

// Builds nodes through make_transform, reads back their record and compares its matrices with
// columns worked out by hand. The first test covers the order of the turns, the inverse and the
// normal matrix without a parent; the second puts the node under a parent that only moves.
const iface::guid_t rotation = api::clsids::RotationTransform;

TEST(RotationTransform, TurnsXThenYThenZ)
{
    struct rotation_case {
        const char* name;
        vector4_t degrees;
        // Where the x, y and z axes end up, one per column. In "x then y" the first turn leaves x
        // alone and the second takes it to (0, 0, -1).
        std::array<column3_t, 3> columns;
    };
    const rotation_case cases[] = {
        {"none", {0, 0, 0, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
        {"x by 90 takes y to z", {90, 0, 0, 0}, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}},
        {"y by 90 takes x to -z", {0, 90, 0, 0}, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},
        {"z by 90 takes x to y", {0, 0, 90, 0}, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},
        {"x then y", {90, 90, 0, 0}, {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}}},
        {"x then z", {90, 0, 90, 0}, {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}},
        {"a full turn", {360, -360, 720, 0}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    };
    for (const rotation_case& c : cases) {
        SCOPED_TRACE(c.name);
        const transform_data_t record = record_of(make_transform(rotation, {c.degrees}));
        const auto& m = c.columns;
        // A tolerance is needed because the cosine of 90 degrees, taken in float radians, is not
        // exactly zero.
        EXPECT_TRUE(near_matrix(record.matrix, {m[0], m[1], m[2], column3_t{0, 0, 0}}, 1e-5f));
        // a rotation's inverse is its transpose, and its normal matrix is itself
        EXPECT_TRUE(near_matrix(record.inverse_matrix,
                                {{{m[0][0], m[1][0], m[2][0]}, {m[0][1], m[1][1], m[2][1]}, {m[0][2], m[1][2], m[2][2]},
                                  {0, 0, 0}}},
                                1e-5f));
        EXPECT_TRUE(near_linear(record.normal_matrix, m, 1e-5f));
    }
}

TEST(RotationTransform, TurnsAboutTheParentsOrigin)
{
    auto parent = make_transform(api::clsids::SRTTransform, {{1, 1, 1, 0}, {0, 0, 0, 0}, {1, 2, 3, 0}});
    for (const vector4_t degrees : {vector4_t{0, 0, 0, 0}, vector4_t{30, 40, 50, 0}, vector4_t{-90, 180, 7, 0}}) {
        const transform_data_t record = record_of(make_transform(rotation, {degrees}, parent));
        // The node has no translation, so its origin is the parent's (1, 2, 3) whatever the
        // angles.
        EXPECT_TRUE(near_column(xyz(record.matrix.origin), {1, 2, 3}));
        EXPECT_TRUE(consistent_record(record));
    }
}

} // namespace
} // namespace quorvel
