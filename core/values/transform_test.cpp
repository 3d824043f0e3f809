// The shared matrix steps of the transform nodes: axis rotations, composition order, inverse and
// normal matrix, the row-major form handed to the application and the guard against non-finite input.
#include "core/values/transform.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using testing::column3_t;
using testing::near_matrix;

// `columns` are the expected images of the unit vectors x, y and z, in that order. For x by 90
// they read: x stays, y goes to (0, 0, 1), z goes to (0, -1, 0).
struct axis_rotation_case {
    const char* name;
    vector4_t axis;
    float degrees;
    std::array<column3_t, 3> columns;
};

TEST(TransformMath, AxisRotationsTurnCounterClockwiseSeenFromThePositiveAxis)
{
    const axis_rotation_case cases[] = {
        {"x by 90 takes y to z", {1, 0, 0, 0}, 90, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}},
        {"y by 90 takes z to x", {0, 1, 0, 0}, 90, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},
        {"z by 90 takes x to y", {0, 0, 1, 0}, 90, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},
        {"z by -90", {0, 0, 1, 0}, -90, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
        {"x by 180", {1, 0, 0, 0}, 180, {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},
        // an unnormalised axis is normalised first
        {"z of length 5 by 90", {0, 0, 5, 0}, 90, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},
        // a third of a turn about the diagonal cycles the axes x -> y -> z
        {"diagonal by 120", {1, 1, 1, 0}, 120, {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const affine_matrix_t m = axis_rotation(c.axis, c.degrees * radians_per_degree);
        // The fourth column must be zero since a rotation does not translate. The tolerance is
        // needed because 90 degrees in single-precision radians is not exactly a quarter turn, so
        // its cosine is not exactly 0.
        EXPECT_TRUE(near_matrix(m, {c.columns[0], c.columns[1], c.columns[2], column3_t{0, 0, 0}}, 1e-5f));
    }
}

TEST(TransformMath, TheParentAppliesAfterTheChild)
{
    affine_matrix_t parent = identity_affine_matrix;
    parent.origin = {10, 0, 0, 1};
    // The scale acts before the turn, so the doubled axis is the local x, which ends up along y as
    // the column (0, 2, 0).
    const affine_matrix_t local = scale_axes(axis_rotation({0, 0, 1, 0}, 90 * radians_per_degree), {2, 1, 1, 0});

    // (1, 0, 0): scaled to (2, 0, 0), turned to (0, 2, 0), then moved by the parent
    const affine_matrix_t m = multiply(parent, local);
    EXPECT_TRUE(testing::near_column(testing::apply_point(m, {1, 0, 0}), {10, 2, 0}));
    // the other order would move first and turn the translation with it
    const affine_matrix_t reversed = multiply(local, parent);
    // The parent only translates, so the first three columns match those of `m`. The origin shows
    // the order: (10, 0, 0) is doubled to (20, 0, 0), then turned to (0, 20, 0).
    EXPECT_TRUE(near_matrix(reversed, {{{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 20, 0}}}));
}

TEST(TransformMath, RecordInverseUndoesTheMatrixAndNormalsUseItsTranspose)
{
    struct record_case {
        const char* name;
        vector4_t axis;
        float degrees;
        vector4_t scale;
        vector4_t translation;
    };
    // The mirror gives a negative determinant, and the tiny scale one of about 1e-9, whose inverse
    // has to scale by 1000; both put the reciprocal of the determinant to the test.
    const record_case cases[] = {
        {"identity", {0, 0, 1, 0}, 0, {1, 1, 1, 0}, {0, 0, 0, 0}},
        {"translation only", {0, 0, 1, 0}, 0, {1, 1, 1, 0}, {-3, 4, 1e3f, 0}},
        {"non-uniform scale", {1, 0, 0, 0}, 0, {2, 3, 4, 0}, {0, 0, 0, 0}},
        {"mirror", {0, 1, 0, 0}, 30, {-1, 1, 1, 0}, {1, 2, 3, 0}},
        {"oblique axis", {1, 2, 3, 0}, 73, {0.5f, 7, 0.25f, 0}, {-5, 0.5f, 9, 0}},
        {"tiny scale", {0, 1, 1, 0}, 45, {1e-3f, 1e-3f, 1e-3f, 0}, {1, 1, 1, 0}},
    };
    affine_matrix_t parent = axis_rotation({1, 0, 0, 0}, 90 * radians_per_degree);
    parent.origin = {5, 6, 7, 1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        affine_matrix_t local = scale_axes(axis_rotation(c.axis, c.degrees * radians_per_degree), c.scale);
        local.origin = {c.translation.x, c.translation.y, c.translation.z, 1};
        // The cast gives both pointers the same type. `parent` is not const, and a braced list of
        // two different pointer types would not compile here.
        for (const affine_matrix_t* p : {&identity_affine_matrix, static_cast<const affine_matrix_t*>(&parent)}) {
            const transform_data_t record = make_transform_data(*p, local);
            EXPECT_TRUE(near_matrix(record.matrix, testing::product_columns(*p, local)));
            EXPECT_TRUE(testing::consistent_record(record));
        }
    }
}

// Worked by hand. The inverse turns back, then halves x: (0, 1, 0) goes to (0.5, 0, 0). Its origin
// is the point M sends to zero: (0, 10, 0) turns to (-10, 0, 0), and the translation cancels it.
// The normal matrix's columns are the rows of the inverse's 3 x 3 part.
TEST(TransformMath, ScaleTwoOneOneTurnedAndMovedHasTheKnownInverseAndNormals)
{
    affine_matrix_t local = scale_axes(axis_rotation({0, 0, 1, 0}, 90 * radians_per_degree), {2, 1, 1, 0});
    local.origin = {10, 0, 0, 1};
    const transform_data_t record = make_transform_data(identity_affine_matrix, local);
    EXPECT_TRUE(near_matrix(record.matrix, {{{0, 2, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 0, 0}}}));
    EXPECT_TRUE(near_matrix(record.inverse_matrix, {{{0, -1, 0}, {0.5f, 0, 0}, {0, 0, 1}, {0, 10, 0}}}));
    EXPECT_TRUE(testing::near_linear(record.normal_matrix, {{{0, 0.5f, 0}, {-1, 0, 0}, {0, 0, 1}}}));
}

TEST(TransformMath, SingularMatrixKeepsItsMatrixButHasNoFiniteInverse)
{
    // Scaling x by 0 makes the determinant 0, so its reciprocal is not finite. Whether infinity or
    // NaN comes out is left open; only isfinite is asked.
    const affine_matrix_t flat = scale_axes(identity_affine_matrix, {0, 1, 1, 0});
    const transform_data_t record = make_transform_data(identity_affine_matrix, flat);
    EXPECT_TRUE(near_matrix(record.matrix, {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}}, 0));
    EXPECT_FALSE(std::isfinite(record.inverse_matrix.x_axis.x));
    EXPECT_FALSE(std::isfinite(record.normal_matrix.x_axis.x));
}

TEST(TransformMath, RowMajorFormHasTheTranslationInTheLastColumn)
{
    // The 99s in the w components must not reach the output, whose last row is the constant 0, 0,
    // 0, 1. The x axis (1, 2, 3) lands in elements 0, 4 and 8, and the origin in 3, 7 and 11.
    affine_matrix_t m;
    m.x_axis = {1, 2, 3, 99};
    m.y_axis = {4, 5, 6, 99};
    m.z_axis = {7, 8, 9, 99};
    m.origin = {10, 11, 12, 99};
    float out[16];
    write_row_major(m, out);
    const float expected[16] = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], expected[i]) << "element " << i;
}

TEST(TransformMath, NonFiniteComponentsFallBackOneByOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The fallback's y of 7 must go unused because 2 is finite. Only x and z are replaced, which
    // gives (1, 2, 0).
    const vector4_t result = finite_or({nan, 2, -inf, 0}, {1, 7, 0, 0});
    EXPECT_EQ(result.x, 1);
    EXPECT_EQ(result.y, 2);
    EXPECT_EQ(result.z, 0);
}

} // namespace
} // namespace quorvel
