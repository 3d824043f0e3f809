// Matrix arithmetic of the SketchUp export.
#include "geometry.h"

#include <cmath>

namespace QuorvelSketchUp {

// Builds and combines flat matrix arrays that are returned by value, with no shared state, so a
// result may be assigned to one of its own arguments. look_at keeps its translation in elements 12
// to 14, the row-vector form, while axis_angle_rotation serves column vectors; widen keeps that
// order, and transpose turns one form into the other.
matrix4_t matrix_multiply(const matrix4_t& a, const matrix4_t& b)
{
    matrix4_t out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = a[std::size_t(4 * i)] * b[std::size_t(j)];
            for (int k = 1; k < 4; ++k)
                sum = sum + a[std::size_t(4 * i + k)] * b[std::size_t(4 * k + j)];
            out[std::size_t(4 * i + j)] = sum;
        }
    return out;
}

vector3_t normalize(const vector3_t& v)
{
    const float squared = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
    // Components so small that their squares underflow to 0 also end as the zero vector.
    const float factor = squared == 0.0f ? 0.0f : 1.0f / std::sqrt(squared);
    return {v[0] * factor, v[1] * factor, v[2] * factor};
}

namespace {

vector3_t cross(const vector3_t& a, const vector3_t& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const vector3_t& a, const vector3_t& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

matrix4_t look_at(const vector3_t& eye, const vector3_t& target, const vector3_t& up)
{
    const vector3_t f = normalize({eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]});
    // `up` must not be parallel to f, or s and u vanish. Eye (0, 0, 5), target (0, 0, 0) and up
    // (0, 1, 0) give f = (0, 0, 1), s = (1, 0, 0), u = (0, 1, 0) and -5 in element 14.
    const vector3_t s = normalize(cross(up, f));
    const vector3_t u = cross(f, s);
    matrix4_t out{};
    for (std::size_t k = 0; k < 3; ++k) {
        out[4 * k + 0] = s[k];
        out[4 * k + 1] = u[k];
        out[4 * k + 2] = f[k];
        out[4 * k + 3] = 0.0f;
    }
    out[12] = -dot(s, eye);
    out[13] = -dot(u, eye);
    out[14] = -dot(f, eye);
    out[15] = 1.0f;
    return out;
}

rotation3_t axis_angle_rotation(const vector3_t& axis, float angle)
{
    // A zero axis would leave cos(angle) times the identity, which is no rotation.
    const vector3_t n = normalize(axis);
    const double x = n[0], y = n[1], z = n[2];
    const double s = float(std::sin(angle)), c = float(std::cos(angle));
    return {float(x * x + c * (1 - x * x)), float((1 - c) * x * y - z * s), float((1 - c) * x * z + y * s),
            float((1 - c) * x * y + z * s), float(y * y + c * (1 - y * y)), float((1 - c) * y * z - x * s),
            float((1 - c) * x * z - y * s), float((1 - c) * y * z + x * s), float(z * z + c * (1 - z * z))};
}

matrix4_t widen(const rotation3_t& r)
{
    return {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
}

matrix4_t transpose(const matrix4_t& m)
{
    matrix4_t out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[std::size_t(4 * r + c)] = m[std::size_t(4 * c + r)];
    return out;
}

} // namespace QuorvelSketchUp
