// Test helpers for transform records: scalar reference arithmetic and tolerant comparisons, and transform
// nodes made with given inputs.
#pragma once

#include <array>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/api/transform.h"
#include "core/framework/testing/node_body.h"
#include "core/framework/testing/plug_sources.h"
#include "core/framework/node_class.h"
#include "core/values/float.h"
#include "core/values/transform.h"

namespace quorvel::testing {

using column3_t = std::array<float, 3>;

// Drops the fourth lane, so comparisons made through this helper say nothing about w.
inline column3_t xyz(const vector4_t& v) { return {v.x, v.y, v.z}; }

// Estimates refined by one Newton step leave a few units in the last place.
constexpr float matrix_tolerance = 2e-5f;

// The allowed error has an absolute and a relative part: an expected 0 permits 2e-5 at the default
// tolerance, an expected 99 permits 100 * 2e-5 = 2e-3. Near zero a purely relative bound would
// shrink to nothing.
inline ::testing::AssertionResult near_column(const column3_t& a, const column3_t& expected,
                                              float tolerance = matrix_tolerance)
{
    // The test is written as a negated `<=` because comparisons with NaN are false: a NaN
    // component fails here, whereas `>` would let it pass.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a[i] - expected[i]) <= tolerance * (1.0f + std::fabs(expected[i]))))
            return ::testing::AssertionFailure() << "(" << a[0] << ", " << a[1] << ", " << a[2] << ") is not ("
                                                 << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
    return ::testing::AssertionSuccess();
}

// Stops at the first column that differs and adds its index to the message, 3 being the origin.
// The w lanes are not compared.
inline ::testing::AssertionResult near_matrix(const affine_matrix_t& actual, const std::array<column3_t, 4>& columns,
                                              float tolerance = matrix_tolerance)
{
    // The matrix has named members, not an array; this table lets the loop pair them with
    // `columns` by index.
    const vector4_t* a[4] = {&actual.x_axis, &actual.y_axis, &actual.z_axis, &actual.origin};
    for (int c = 0; c < 4; ++c) {
        auto result = near_column(xyz(*a[c]), columns[c], tolerance);
        if (!result)
            return result << " in column " << c;
    }
    return ::testing::AssertionSuccess();
}

// Both sides get a zero fourth column, which therefore matches, so a reported column index is 0, 1
// or 2.
inline ::testing::AssertionResult near_linear(const linear_matrix_t& actual, const std::array<column3_t, 3>& columns,
                                              float tolerance = matrix_tolerance)
{
    return near_matrix({actual.x_axis, actual.y_axis, actual.z_axis, {0, 0, 0, 0}},
                       {columns[0], columns[1], columns[2], column3_t{0, 0, 0}}, tolerance);
}

// The origin column is (0, 0, 0): columns carry three components, and the 1 of the fourth row is
// not represented.
constexpr std::array<column3_t, 4> identity_columns{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};

// A point through m, in plain scalar arithmetic.
inline column3_t apply_point(const affine_matrix_t& m, const column3_t& p)
{
    // The origin is added in full, as for a point with w = 1. The w lanes of `m` are not read, so
    // wrong values there do not affect the result.
    return {m.x_axis.x * p[0] + m.y_axis.x * p[1] + m.z_axis.x * p[2] + m.origin.x,
            m.x_axis.y * p[0] + m.y_axis.y * p[1] + m.z_axis.y * p[2] + m.origin.y,
            m.x_axis.z * p[0] + m.y_axis.z * p[1] + m.z_axis.z * p[2] + m.origin.z};
}

// Undone by `from_columns`, except that the w lanes are lost here and set afresh there.
inline std::array<column3_t, 4> columns_of(const affine_matrix_t& m)
{
    return {xyz(m.x_axis), xyz(m.y_axis), xyz(m.z_axis), xyz(m.origin)};
}

inline affine_matrix_t from_columns(const std::array<column3_t, 4>& c)
{
    // Axes get w = 0 and the origin w = 1, the bottom row (0, 0, 0, 1) of an affine matrix.
    return {{c[0][0], c[0][1], c[0][2], 0}, {c[1][0], c[1][1], c[1][2], 0}, {c[2][0], c[2][1], c[2][2], 0},
            {c[3][0], c[3][1], c[3][2], 1}};
}

// a b in plain scalar arithmetic, as columns.
inline std::array<column3_t, 4> product_columns(const affine_matrix_t& a, const affine_matrix_t& b)
{
    // The image of the zero point is a's translation. `apply_point` adds it to whatever it maps,
    // so it has to come off again for the axes of b, which are directions.
    const column3_t o = apply_point(a, {0, 0, 0});
    std::array<column3_t, 4> result;
    const vector4_t* columns[4] = {&b.x_axis, &b.y_axis, &b.z_axis, &b.origin};
    for (int c = 0; c < 4; ++c) {
        column3_t p = apply_point(a, xyz(*columns[c]));
        // With a = translation by (5, 0, 0) and b = identity, the x axis maps to (6, 0, 0) and
        // becomes (1, 0, 0) here, while the origin column stays (5, 0, 0).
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
    // Both orders are tested because with rounded entries one product can be close to the identity
    // while the other is further off. The appended text tells which one failed.
    if (auto r = near_matrix(from_columns(product_columns(record.inverse_matrix, record.matrix)),
                             identity_columns, tolerance);
        !r)
        return r << " (inverse times matrix)";
    if (auto r = near_matrix(from_columns(product_columns(record.matrix, record.inverse_matrix)),
                             identity_columns, tolerance);
        !r)
        return r << " (matrix times inverse)";
    // Each expected column gathers one component from the inverse's three axes, that is, one row
    // of the inverse. This is the transpose: normal_matrix.x_axis is compared with (x_axis.x,
    // y_axis.x, z_axis.x).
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
    // Indices 3, 7, 11 and so on are fourth lanes and are skipped, so a non-finite value there
    // does not count.
    for (std::size_t i = 0; i < sizeof record / sizeof(float); ++i)
        if (i % 4 != 3 && !std::isfinite(f[i]))
            return false;
    return true;
}

// --- transform nodes ---

using rows_t = std::array<std::array<float, 4>, 3>;

// `get_matrix` or `get_inverse_matrix` output against its first three rows; the fourth must be (0, 0, 0, 1).
inline ::testing::AssertionResult near_rows(const float* actual, const rows_t& rows, float tolerance = 1e-4f)
{
    // The 16 floats are row by row, four to a row, with the translation at the end of each of the
    // first three: its y component is actual[7]. As in `near_column`, a NaN fails.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(actual[4 * r + c] - rows[r][c]) <= tolerance * (1.0f + std::fabs(rows[r][c]))))
                return ::testing::AssertionFailure() << "element (" << r << ", " << c << ") is " << actual[4 * r + c]
                                                     << ", not " << rows[r][c];
    // Compared exactly, without the tolerance: these are constants, not computed values.
    for (int c = 0; c < 4; ++c)
        if (actual[12 + c] != (c == 3 ? 1.0f : 0.0f))
            return ::testing::AssertionFailure() << "the last row is not (0, 0, 0, 1)";
    return ::testing::AssertionSuccess();
}

// A failed create is reported but does not end the test, as EXPECT_TRUE is not fatal; the node is
// returned either way.
inline iface::iptr<api::i_node1_t> make_float3(const vector4_t& value)
{
    iface::iptr<api::i_node1_t> node;
    EXPECT_TRUE(float3_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

inline void connect(const iface::iptr<api::i_node1_t>& node, std::int32_t index,
                    const iface::iptr<api::i_node1_t>& source)
{
    // The source's previous occupants of the plug are replaced, not added to. The message names
    // the plug, since one test may connect several.
    EXPECT_TRUE(replace_sources(*node, index, source)) << "plug " << index;
}

// A transform of class `clsid` whose first plugs take Float3 nodes holding `inputs`, in plug order, and
// whose "parent" (when given) is `parent`; updated once.
inline iface::iptr<api::i_node1_t> make_transform(const iface::guid_t& clsid, const std::vector<vector4_t>& inputs,
                                                  const iface::iptr<api::i_node1_t>& parent = nullptr)
{
    auto node = make_node(clsid);
    // The position in `inputs` is the plug index, so a shorter list leaves the later plugs without
    // a source from here.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        connect(node, static_cast<std::int32_t>(i), make_float3(inputs[i]));
    // The parent plug is found as the last one, which holds for classes with differing numbers of
    // inputs; a class declaring a plug after it would break this.
    if (parent)
        connect(node, static_cast<std::int32_t>(node->plugs().size()) - 1, parent);
    // Comes after all connections, so that a single update sees every input and the parent.
    node->update(nullptr, false);
    return node;
}

// The node must answer the internal `i_transform_t`, as the query result is dereferenced
// unchecked. The caller keeps `node` alive while it uses the returned reference.
inline const transform_data_t& record_of(const iface::iptr<api::i_node1_t>& node)
{
    return *iface::query<i_transform_t>(node)->matrices();
}

// Both arrays have the layout `near_rows` reads.
struct matrix_rows_t {
    float forward[16];
    float inverse[16];
};

inline matrix_rows_t rows_of(const iface::iptr<api::i_node1_t>& node)
{
    matrix_rows_t rows;
    // This is the public interface, unlike the internal one in `record_of`, so tests see the
    // matrices as the application receives them.
    auto transform = iface::query<api::i_transform_t>(node);
    transform->get_matrix(rows.forward);
    transform->get_inverse_matrix(rows.inverse);
    return rows;
}

} // namespace quorvel::testing
