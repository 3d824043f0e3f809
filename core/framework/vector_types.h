// The geometry's four-float vector and its affine and linear matrices, shared by every folder of the core.
#pragma once

namespace quorvel {

// x, y, z and a fourth lane that carries nothing and that no reader looks at; one SSE register.
struct alignas(16) vector4_t {
    float x, y, z, w;
};

// An affine transform as four columns: the images of the unit x, y and z directions, then of the
// origin. A point q maps to q.x x_axis + q.y y_axis + q.z z_axis + origin, a direction without origin.
// This is the column-major 3 x 4 layout, columns 16 bytes apart, that the ray tracer takes for instances.
struct affine_matrix_t {
    vector4_t x_axis, y_axis, z_axis, origin;

    // The twelve meaningful floats, column after column, each column padded to four.
    const float* data() const { return &x_axis.x; }
};

// A 3 x 3 matrix as three columns.
struct linear_matrix_t {
    vector4_t x_axis, y_axis, z_axis;
};

} // namespace quorvel
