// The transform record that every transform node computes, the internal interface that hands it out,
// and the matrix steps that every transform node shares (composition with the parent, inverse, normals).
#pragma once

#include <cstddef>

#include "core/framework/ids.h"
#include "core/framework/vector_types.h"
#include "object_model/unknown.h"

namespace quorvel {

// What a transform node hands out. A consumer copies what it needs during its own update.
struct transform_data_t {
    affine_matrix_t matrix; // M: local space to world space, the parent's matrix included (M = P L)
    affine_matrix_t inverse_matrix; // M^-1
    linear_matrix_t normal_matrix; // transpose of the inverse of M's 3 x 3 part; normals come out unnormalised
};
using transform_matrices_t = transform_data_t;

static_assert(sizeof(affine_matrix_t) == 64 && alignof(affine_matrix_t) == 16, "four 16-byte columns");
static_assert(sizeof(transform_data_t) == 176, "eleven 16-byte columns");
static_assert(offsetof(transform_data_t, inverse_matrix) == 64 && offsetof(transform_data_t, normal_matrix) == 128,
              "matrix, inverse matrix, normal matrix");

constexpr affine_matrix_t identity_affine_matrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
constexpr transform_data_t identity_transform_data{
    identity_affine_matrix, identity_affine_matrix, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};

// True when M's 3 x 4 part is exactly the identity's (the columns' w components are not compared). The
// record made from such an M has an inverse and a normal matrix a hair off the identity (the refined
// reciprocal of the determinant), so M alone says whether a record leaves its space where it is.
bool is_identity(const affine_matrix_t& m);
// True when the 3 x 4 parts of A and B are exactly equal (the w components are not compared).
bool same_matrix(const affine_matrix_t& a, const affine_matrix_t& b);

// The render-time face of every transform node.
struct i_transform_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_transform_t;

    // The node's own record: valid as long as the node lives, rewritten in place by each of its updates.
    virtual const transform_data_t* matrices() const = 0;
};

// Angles entered by users are degrees; this is the single-precision constant every transform uses.
constexpr float radians_per_degree = 0.017453292f;

// The record of M = parent local: the matrix, its inverse (adjugate times an estimate-and-refine
// reciprocal of the determinant) and the normal matrix. A singular M gives a non-finite inverse and
// normal matrix; the matrix itself stays exact.
transform_data_t make_transform_data(const affine_matrix_t& parent, const affine_matrix_t& local);

// a b: b applied first, then a.
affine_matrix_t multiply(const affine_matrix_t& a, const affine_matrix_t& b);

// The right-handed rotation by `radians` about `axis` (normalised here), counter-clockwise seen from
// the positive axis; no translation.
affine_matrix_t axis_rotation(const vector4_t& axis, float radians);

// Which axis rotation reaches a point first when three rotations about x, y and z are concatenated.
enum class rotation_order_t {
    x_first, // Rz Ry Rx: x, then y, then z
    z_first, // Rx Ry Rz: z, then y, then x
};

// The concatenation of rotations by `degrees`.x, .y and .z about the x, y and z axes; no translation.
affine_matrix_t axes_rotation(const vector4_t& degrees, rotation_order_t order);

// Scales the three axes of `m` by the x, y and z of `scale`: m S, with S applied first.
affine_matrix_t scale_axes(const affine_matrix_t& m, const vector4_t& scale);

// Writes `m` as 16 floats row after row: row r = (x_axis[r], y_axis[r], z_axis[r], origin[r]), then (0, 0, 0, 1).
void write_row_major(const affine_matrix_t& m, float* out);

// `value` with each of x, y and z that is NaN or infinite replaced by that component of `fallback`.
// Transform inputs arrive from files and hosts; a non-finite one would poison the whole record.
vector4_t finite_or(const vector4_t& value, const vector4_t& fallback);

} // namespace quorvel
