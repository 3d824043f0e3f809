// The arithmetic of the Shade3D export that needs no host: texture coordinates projected through a mapping
// layer, the layer's placement as a UV mapping, matrices and the smoothing of deformed normals.
#pragma once

#include <array>
#include <vector>

#include "sxsdk.h"

namespace QuorvelShade3D {

using sxsdk::mat4;
using sxsdk::vec2;
using sxsdk::vec3;

// What the projection reads of a mapping layer.
struct projection_layer_t {
    int kind = 3;
    bool explicit_size = false;
    vec2 size{1, 1};
    std::array<int, 4> rectangle{0, 0, 1, 1};
    float pixel_size = 1;
    bool swap_axes = false;
    mat4 transformation = sxsdk::identity_matrix();
};

// The coordinates of a corner at `position` with the face's `normal` and own coordinates `face_uv`.
vec2 project_uv(const projection_layer_t& layer, const vec3& position, const vec3& normal, const vec2& face_uv);

// The UV mapping of a layer: scale and rotation in degrees (the translation is always 0).
struct uv_placement_t {
    vec2 scale;
    float rotation;
};
uv_placement_t layer_placement(bool flip_horizontal, bool flip_vertical, bool swap_axes, int repetitions_u,
                               int repetitions_v, int projection);

// p * m for the row vector (p, 1), keeping three components.
vec3 transform_point(const vec3& p, const mat4& m);
mat4 multiply(const mat4& a, const mat4& b);
// The 16 floats of the transpose, the layout of a matrix transform.
std::array<float, 16> transposed(const mat4& m);
vec3 normalized(const vec3& v);

// Overwrites `normals` (one per output corner, three corners a triangle) with normals of the deformed
// triangles, smoothed over the corners made from one vertex whose undeformed faces lie within `angle` degrees.
void recompute_normals(const std::vector<vec3>& deformed, const std::vector<vec3>& undeformed,
                       std::vector<vec3>& normals, float angle, const std::vector<std::vector<unsigned>>& corners);

} // namespace QuorvelShade3D
