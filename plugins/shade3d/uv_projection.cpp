// Projections 0 to 6, layer placements, and normal smoothing for deformed meshes.
#include "uv_projection.h"

#include <cmath>

namespace QuorvelShade3D {

namespace {

constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;

vec3 cross(const vec3& a, const vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const vec3& a, const vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec3 minus(const vec3& a, const vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

float around_axis(const vec3& t) { return (std::atan2(t[2], t[0]) + pi) / two_pi + 0.5f; }

} // namespace

vec3 normalized(const vec3& v)
{
    const float length = std::sqrt(dot(v, v));
    // A zero vector comes back unchanged instead of dividing by zero, so a triangle without area
    // gets a zero normal in recompute_normals.
    if (length == 0.0f)
        return v;
    return {v[0] / length, v[1] / length, v[2] / length};
}

vec3 transform_point(const vec3& p, const mat4& m)
{
    vec3 out;
    for (int c = 0; c < 3; ++c)
        out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    return out;
}

mat4 multiply(const mat4& a, const mat4& b)
{
    // The braces zero the matrix, which the += below relies on. For row vectors the product
    // applies a first, then b.
    mat4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[r][c] += a[r][k] * b[k][c];
    return out;
}

std::array<float, 16> transposed(const mat4& m)
{
    std::array<float, 16> out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[std::size_t(4 * r + c)] = m[c][r];
    return out;
}

vec2 project_uv(const projection_layer_t& layer, const vec3& position, const vec3& normal, const vec2& face_uv)
{
    float u_size, v_size;
    // An explicit size stands as given, even for kind 4; only a size taken from the rectangle is
    // halved there.
    if (layer.explicit_size) {
        u_size = layer.size[0];
        v_size = layer.size[1];
    } else {
        u_size = layer.pixel_size * float(layer.rectangle[2] - layer.rectangle[0]);
        v_size = layer.pixel_size * float(layer.rectangle[3] - layer.rectangle[1]);
        if (layer.kind == 4) {
            u_size *= 0.5f;
            v_size *= 0.5f;
        }
    }
    if (layer.swap_axes)
        std::swap(u_size, v_size);
    const vec3 q = transform_point(position, layer.transformation);
    switch (layer.kind) {
    case 0:
        return {q[2] / u_size, q[1] / v_size};
    case 1:
        return {q[0] / u_size, q[2] / v_size};
    case 2:
        return {q[0] / u_size, q[1] / v_size};
    // The angle needs only the direction, the height needs q itself: with v_size 100, heights 50
    // to 150 give v from 0 to 1.
    case 4: {
        const vec3 t = normalized(q);
        return {around_axis(t), q[1] / v_size - 0.5f};
    }
    // No size enters here: v is 0 towards +y, 0.5 at the equator and 1 towards -y.
    case 5: {
        const vec3 t = normalized(q);
        return {around_axis(t), 0.5f - std::asin(t[1]) / pi};
    }
    // The strict comparisons leave a tie for the largest component to face_uv. Signs are dropped,
    // so opposite faces share a formula.
    case 6: {
        const float x = std::fabs(normal[0]), y = std::fabs(normal[1]), z = std::fabs(normal[2]);
        if (x > y && x > z)
            return {-q[2] / u_size, -q[1] / v_size};
        if (y > x && y > z)
            return {q[0] / u_size, q[2] / v_size};
        if (z > x && z > y)
            return {q[0] / u_size, -q[1] / v_size};
        return face_uv;
    }
    default:
        return face_uv;
    }
}

uv_placement_t layer_placement(bool flip_horizontal, bool flip_vertical, bool swap_axes, int repetitions_u,
                               int repetitions_v, int projection)
{
    // su, sv and rotation by horizontal flip, vertical flip and swap.
    static const float table[8][3] = {
        {+1, -1, 0}, {-1, +1, -90}, {+1, +1, 0}, {+1, +1, -90},
        {-1, -1, 0}, {-1, -1, -90}, {-1, +1, 0}, {+1, -1, -90},
    };
    const float* row = table[(flip_horizontal ? 4 : 0) + (flip_vertical ? 2 : 0) + (swap_axes ? 1 : 0)];
    float su = row[0], sv = row[1];
    // The table's signs stand for the other projections. Without flips or swap, repetitions 3 and
    // 2 give (3, -2) for projection 1, (-3, 2) for 0 and (3, 2) for 2.
    if (projection == 0 || projection == 4) {
        su = -su;
        sv = -sv;
    } else if (projection == 2) {
        sv = -sv;
    }
    return {{float(repetitions_u) * su, float(repetitions_v) * sv}, row[2]};
}

void recompute_normals(const std::vector<vec3>& deformed, const std::vector<vec3>& undeformed,
                       std::vector<vec3>& normals, float angle, const std::vector<std::vector<unsigned>>& corners)
{
    const float limit = std::cos(angle / 180.0f * pi);
    // Rounds down to whole triangles: 8 positions give 6, and the corners beyond keep the normals
    // they came with.
    const std::size_t count = deformed.size() / 3 * 3;
    std::vector<vec3> face_deformed(deformed.size()), face_undeformed(deformed.size());
    for (std::size_t i = 0; i < count; i += 3) {
        const vec3 fd = normalized(cross(minus(deformed[i + 1], deformed[i]), minus(deformed[i + 2], deformed[i])));
        const vec3 fu =
            normalized(cross(minus(undeformed[i + 1], undeformed[i]), minus(undeformed[i + 2], undeformed[i])));
        for (std::size_t k = 0; k < 3; ++k) {
            face_deformed[i + k] = fd;
            face_undeformed[i + k] = fu;
        }
    }
    for (const auto& list : corners)
        for (unsigned j : list) {
            if (j >= count)
                continue;
            // Corners are grouped by undeformed faces but summed over deformed ones, so bending
            // does not change what is smoothed together. Starting with j keeps the group from
            // being empty.
            std::vector<unsigned> group{j};
            for (unsigned k : list)
                if (k != j && k < count && dot(face_undeformed[k], face_undeformed[j]) > limit)
                    group.push_back(k);
            vec3 sum{0, 0, 0};
            for (unsigned k : group)
                for (int c = 0; c < 3; ++c)
                    sum[c] += face_deformed[k][c];
            // Written to the whole group, so where groups overlap only in part, the corner later
            // in the list decides.
            const vec3 normal = normalized(sum);
            for (unsigned k : group)
                normals[k] = normal;
        }
}

} // namespace QuorvelShade3D
