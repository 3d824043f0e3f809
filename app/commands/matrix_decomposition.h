// Matrices back into the values of a scale-rotate-translate transform: scale, angles in degrees with
// M = Rz(z) Ry(y) Rx(x) diag(scale), and translation.
#pragma once

#include <array>

namespace dorevezuvi {

using float3 = std::array<float, 3>;
using matrix3x3 = std::array<float, 9>;  // row-major, maps column vectors
using matrix3x4 = std::array<float, 12>; // row-major; the fourth column is the translation

void decompose_transform_3x4(const matrix3x4& m, float3& scale, float3& angles, float3& translation);
void decompose_rotation_scale(const matrix3x3& m, float3& scale, float3& angles);
void matrix_euler_angles(const matrix3x3& m, float3& angles);

} // namespace dorevezuvi
