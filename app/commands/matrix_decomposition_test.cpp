// Matrix decomposition: known transforms and their values back, mirrors, the poles and singular matrices.
#include "app/commands/matrix_decomposition.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dorevezuvi {
namespace {

// Rz(z) Ry(y) Rx(x) diag(s) in double, rounded to float.
matrix3x3 compose(const float3& s, const float3& degrees)
{
    // Double precision keeps the error of building the matrix well below the tolerances of the
    // checks.
    const double rx = degrees[0] * M_PI / 180, ry = degrees[1] * M_PI / 180, rz = degrees[2] * M_PI / 180;
    const double cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry), cz = std::cos(rz),
                 sz = std::sin(rz);
    const double r[9] = {cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
                         sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
                         -sy,     cy * sx,                cy * cx};
    matrix3x3 m;
    // Multiplying by diag(s) on the right scales columns, so each element takes the factor of its
    // column and not of its row.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[static_cast<std::size_t>(row * 3 + column)] = static_cast<float>(r[row * 3 + column] * s[static_cast<std::size_t>(column)]);
    return m;
}

TEST(MatrixDecomposition, KnownTransformsComeBack)
{
    struct case_t {
        float3 scale, angles;
    };
    // The y angles stay between -90 and 90 because asin returns nothing else. Angles (0, 120, 0)
    // would come back as the equal rotation (180, 60, 180) and fail the comparison.
    const case_t cases[] = {
        {{1, 1, 1}, {0, 0, 0}},
        {{1, 2, 3}, {10, 20, 30}},
        {{0.5f, 0.5f, 4}, {-45, 60, 170}},
        {{-1, 1, 1}, {0, 0, 0}}, // a mirror keeps its sign in the first scale
        {{2, 3, 0.25f}, {89, -30, -120}},
    };
    for (const case_t& c : cases) {
        float3 scale, angles;
        decompose_rotation_scale(compose(c.scale, c.angles), scale, angles);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(scale[i], c.scale[i], 1e-4) << i;
            // Angles get a wider tolerance, since turning radians into degrees multiplies a float
            // error by about 57.
            EXPECT_NEAR(angles[i], c.angles[i], 1e-3) << i;
        }
    }
}

TEST(MatrixDecomposition, PolesTakeTheSpecialCases)
{
    // normalised first column (0, 0, -1): y = 90, z = 0, x from the first row
    const matrix3x3 down = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    float3 scale, angles;
    decompose_rotation_scale(down, scale, angles);
    EXPECT_NEAR(angles[1], 90.0f, 1e-4);
    EXPECT_EQ(angles[2], 0.0f);
    // In this branch x is atan2 of the first row's second and third elements, here 0 and 1, so 0
    // degrees.
    EXPECT_NEAR(angles[0], std::atan2(0.0f, 1.0f) * 180 / 3.1415927f, 1e-4);
    // The opposite pole: the first column is (0, 0, 1), which selects y = -90.
    const matrix3x3 up = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    decompose_rotation_scale(up, scale, angles);
    EXPECT_NEAR(angles[1], -90.0f, 1e-4);
    EXPECT_EQ(angles[2], 0.0f);
}

TEST(MatrixDecomposition, TranslationIsTheFourthColumn)
{
    const matrix3x3 r = compose({1, 2, 3}, {10, 20, 30});
    // The translation is woven in as elements 3, 7 and 11, the end of each row.
    const matrix3x4 m = {r[0], r[1], r[2], 5, r[3], r[4], r[5], -6, r[6], r[7], r[8], 7.5f};
    float3 scale, angles, translation;
    decompose_transform_3x4(m, scale, angles, translation);
    EXPECT_EQ(translation, (float3{5, -6, 7.5f}));
    EXPECT_NEAR(angles[2], 30.0f, 1e-3);
    float3 only_angles;
    matrix_euler_angles(r, only_angles);
    // Exact equality is fair because both calls hand the same nine floats to the same
    // decomposition.
    EXPECT_EQ(only_angles, angles);
}

// Singular matrices (a flattened axis, all zeros, NaN) give finite values.
TEST(MatrixDecomposition, SingularMatricesStayFinite)
{
    // In the last matrix no column has length 0, but the first two are equal, so the singularity
    // shows only in the determinant.
    const matrix3x3 cases[] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {NAN, 0, 0, 0, 1, 0, 0, 0, 1},
        {1, 1, 0, 1, 1, 0, 0, 0, 1},
    };
    for (const matrix3x3& m : cases) {
        float3 scale, angles;
        decompose_rotation_scale(m, scale, angles);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(scale[i]));
            EXPECT_TRUE(std::isfinite(angles[i]));
        }
    }
    float3 scale, angles;
    // The third column has length 0, so the scale comes from the column lengths: 1, 1 and exactly
    // 0.
    decompose_rotation_scale({1, 0, 0, 0, 1, 0, 0, 0, 0}, scale, angles);
    EXPECT_NEAR(scale[0], 1.0f, 1e-6);
    EXPECT_NEAR(scale[1], 1.0f, 1e-6);
    EXPECT_EQ(scale[2], 0.0f);
}

} // namespace
} // namespace dorevezuvi
