// Test helpers for transform records: scalar reference arithmetic and tolerant comparisons.
#pragma once

#include <array>
#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "core/values/transform.h"

namespace quorvel::testing {

using column3_t = std::array<float, 3>;

inline column3_t xyz(const vector4_t& v) { return {v.x, v.y, v.z}; }

// Estimates refined by one Newton step leave a few units in the last place.
constexpr float matrix_tolerance = 2e-5f;

inline ::testing::AssertionResult near_column(const column3_t& a, const column3_t& expected,
                                              float tolerance = matrix_tolerance)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - expected[i]) <= tolerance * (1.0f + std::fabs(expected[i]))))
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") is not ("
                                                 << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near_matrix(const affine_matrix_t& actual, const std::array<column3_t, 4>& columns,
                                              float tolerance = matrix_tolerance)
{
    const vector4_t* a[4] = {&actual.x_axis, &actual.y_axis, &actual.z_axis, &actual.origin};
    for (int c = 0; c < 4; ++c) {
        auto result = near_column(xyz(*a[c]), columns[c], tolerance);
        if (!result)
            return result << " in column " << c;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult near_linear(const linear_matrix_t& actual, const std::array<column3_t, 3>& columns,
                                              float tolerance = matrix_tolerance)
{
    return near_matrix({actual.x_axis, actual.y_axis, actual.z_axis, {0, 0, 0, 0}},
                       {columns[0], columns[1], columns[2], column3_t{0, 0, 0}}, tolerance);
}

constexpr std::array<column3_t, 4> identity_columns{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

// A point through m, in plain scalar arithmetic.
inline column3_t apply_point(const affine_matrix_t& m, const column3_t& p)
{
    return {m.x_axis.x * p[0] + m.y_axis.x * p[1] + m.z_axis.x * p[2] + m.origin.x,
            m.x_axis.y * p[0] + m.y_axis.y * p[1] + m.z_axis.y * p[2] + m.origin.y,
            m.x_axis.z * p[0] + m.y_axis.z * p[1] + m.z_axis.z * p[2] + m.origin.z};
}

inline affine_matrix_t from_columns(const std::array<column3_t, 4>& c)
{
    return {{c[0][0], c[0][1], c[0][2], 0}, {c[1][0], c[1][1], c[1][2], 0}, {c[2][0], c[2][1], c[2][2], 0},
            {c[3][0], c[3][1], c[3][2], 1}};
}

// a b in plain scalar arithmetic, as columns.
inline std::array<column3_t, 4> product_columns(const affine_matrix_t& a, const affine_matrix_t& b)
{
    const column3_t o = apply_point(a, {0, 0, 0});
    std::array<column3_t, 4> result;
    const vector4_t* columns[4] = {&b.x_axis, &b.y_axis, &b.z_axis, &b.origin};
    for (int c = 0; c < 4; ++c) {
        column3_t p = apply_point(a, xyz(*columns[c]));
        if (c < 3)
            for (int i = 0; i < 3; ++i)
                p[i] -= o[i];
        result[c] = p;
    }
    return result;
}

// The record's three matrices agree with each other: inverse M = identity, M inverse = identity and
// the normal matrix is the transpose of the inverse's 3 x 3 part.
inline ::testing::AssertionResult consistent_record(const transform_data_t& record, float tolerance = 1e-4f)
{
    if (auto r = near_matrix(from_columns(product_columns(record.inverse_matrix, record.matrix)),
                             identity_columns, tolerance);
        !r)
        return r << " (inverse times matrix)";
    if (auto r = near_matrix(from_columns(product_columns(record.matrix, record.inverse_matrix)),
                             identity_columns, tolerance);
        !r)
        return r << " (matrix times inverse)";
    const affine_matrix_t& inverse = record.inverse_matrix;
    return near_linear(record.normal_matrix,
                       {{{inverse.x_axis.x, inverse.y_axis.x, inverse.z_axis.x},
                         {inverse.x_axis.y, inverse.y_axis.y, inverse.z_axis.y},
                         {inverse.x_axis.z, inverse.y_axis.z, inverse.z_axis.z}}},
                       tolerance);
}

inline bool all_finite(const transform_data_t& record)
{
    const float* f = &record.matrix.x_axis.x;
    for (std::size_t i = 0; i < sizeof record / sizeof(float); ++i)
        if (i % 4 != 3 && !std::isfinite(f[i]))
            return false;
    return true;
}

} // namespace quorvel::testing
