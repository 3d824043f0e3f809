// The matrix arithmetic of the SketchUp export, in single precision: 4 x 4 products, look-at and axis-angle
// matrices, in the layouts the scene-description objects and SketchUp's transformations use.
#pragma once

#include <array>

namespace QuorvelSketchUp {

using vector3_t = std::array<float, 3>;
using matrix4_t = std::array<float, 16>;
using rotation3_t = std::array<float, 9>;

// A x B, element 4i + j summed from the left.
matrix4_t matrix_multiply(const matrix4_t& a, const matrix4_t& b);
// The unit vector; the zero vector stays zero.
vector3_t normalize(const vector3_t& v);
// Elements 4k, 4k + 1, 4k + 2: the k-th components of the right, up and backward axes; then the negated
// dot products of those axes with the eye and 1.
matrix4_t look_at(const vector3_t& eye, const vector3_t& target, const vector3_t& up);
// Row-major rotation by `angle` radians about `axis`, for column vectors.
rotation3_t axis_angle_rotation(const vector3_t& axis, float angle);
// A rotation widened to 4 x 4.
matrix4_t widen(const rotation3_t& rotation);
// Element 4r + c of the result is element 4c + r of `m`.
matrix4_t transpose(const matrix4_t& m);

} // namespace QuorvelSketchUp
