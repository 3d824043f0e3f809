// Matrix decomposition into scale, rotation angles and translation.
#include "app/commands/matrix_decomposition.h"

#include <cmath>

namespace dorevezuvi {

namespace {

// Row-major lookup: row 2, column 0 is element 6.
float at(const matrix3x3& m, int row, int column) { return m[static_cast<std::size_t>(row * 3 + column)]; }

float determinant(const matrix3x3& m)
{
    return at(m, 0, 0) * (at(m, 1, 1) * at(m, 2, 2) - at(m, 2, 1) * at(m, 1, 2)) -
           at(m, 0, 1) * (at(m, 1, 0) * at(m, 2, 2) - at(m, 1, 2) * at(m, 2, 0)) +
           at(m, 0, 2) * (at(m, 1, 0) * at(m, 2, 1) - at(m, 1, 1) * at(m, 2, 0));
}

float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

} // namespace

void decompose_rotation_scale(const matrix3x3& m, float3& scale, float3& angles)
{
    const float d = determinant(m);
    // the normalised columns; a column of length 0 stays 0
    matrix3x3 n{};
    float length[3];
    for (int column = 0; column < 3; ++column) {
        // A negative determinant means a mirror. Flipping the first column makes N a proper
        // rotation, and the sign returns in the first scale: diag(-1, 1, 1) gives N = identity and
        // scale (-1, 1, 1). A mirror in y also comes back as a negative x scale, together with a
        // half turn about z.
        const float sign = column == 0 && d < 0 ? -1.0f : 1.0f;
        const float x = sign * at(m, 0, column), y = sign * at(m, 1, column), z = sign * at(m, 2, column);
        length[column] = std::sqrt(x * x + y * y + z * z);
        const float inverse = length[column] > 0 ? 1.0f / length[column] : 0.0f;
        n[column] = x * inverse;
        n[3 + column] = y * inverse;
        n[6 + column] = z * inverse;
    }
    // scale: the diagonal of N^-1 M
    const float det_n = determinant(n);
    // NaN compares unequal to 0, so the finiteness test is what sends it to the other branch.
    if (det_n != 0 && std::isfinite(det_n)) {
        const float r = 1.0f / det_n;
        // rows of the adjugate of N, times 1 / det N
        const float inverse[9] = {
            (at(n, 1, 1) * at(n, 2, 2) - at(n, 1, 2) * at(n, 2, 1)) * r,
            (at(n, 0, 2) * at(n, 2, 1) - at(n, 0, 1) * at(n, 2, 2)) * r,
            (at(n, 0, 1) * at(n, 1, 2) - at(n, 0, 2) * at(n, 1, 1)) * r,
            (at(n, 1, 2) * at(n, 2, 0) - at(n, 1, 0) * at(n, 2, 2)) * r,
            (at(n, 0, 0) * at(n, 2, 2) - at(n, 0, 2) * at(n, 2, 0)) * r,
            (at(n, 0, 2) * at(n, 1, 0) - at(n, 0, 0) * at(n, 1, 2)) * r,
            (at(n, 1, 0) * at(n, 2, 1) - at(n, 1, 1) * at(n, 2, 0)) * r,
            (at(n, 0, 1) * at(n, 2, 0) - at(n, 0, 0) * at(n, 2, 1)) * r,
            (at(n, 0, 0) * at(n, 1, 1) - at(n, 0, 1) * at(n, 1, 0)) * r,
        };
        // Element i of the diagonal is row i of the inverse times column i of M, so the other six
        // products are not computed.
        for (int i = 0; i < 3; ++i)
            scale[static_cast<std::size_t>(i)] =
                inverse[i * 3 + 0] * at(m, 0, i) + inverse[i * 3 + 1] * at(m, 1, i) + inverse[i * 3 + 2] * at(m, 2, i);
    } else {
        // a singular matrix has no inverse of its directions: the column lengths, the first signed
        scale = {d < 0 ? -length[0] : length[0], length[1], length[2]};
    }
    for (float& s : scale)
        s = finite_or_zero(s);

    float x, y, z;
    // For a rotation this element is -sin(y), so 1 means y = -90 and -1 means y = 90. There x and
    // z turn about the same axis and only their combination is known: z is set to 0 and x takes
    // the whole turn.
    const float n20 = at(n, 2, 0);
    if (n20 == 1.0f) {
        y = -1.5707964f;
        x = std::atan2(-at(n, 0, 1), -at(n, 0, 2));
        z = 0.0f;
    } else if (n20 == -1.0f) {
        y = 1.5707964f;
        x = std::atan2(at(n, 0, 1), at(n, 0, 2));
        z = 0.0f;
    } else {
        // Rounding can leave the element slightly beyond 1, where asin would give NaN, hence the
        // clamp.
        y = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, n20)));
        const float k = std::cos(y);
        // The elements used are cos(y) times the sine and cosine of the wanted angle, so dividing
        // by k leaves the plain sine and cosine for atan2.
        x = std::atan2(at(n, 2, 1) / k, at(n, 2, 2) / k);
        z = std::atan2(at(n, 1, 0) / k, at(n, 0, 0) / k);
    }
    angles = {finite_or_zero(x * 180.0f / 3.1415927f), finite_or_zero(y * 180.0f / 3.1415927f),
              finite_or_zero(z * 180.0f / 3.1415927f)};
}

void decompose_transform_3x4(const matrix3x4& m, float3& scale, float3& angles, float3& translation)
{
    // The translation is the last element of each row of four; the other nine form the 3x3 part.
    translation = {m[3], m[7], m[11]};
    decompose_rotation_scale({m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]}, scale, angles);
}

void matrix_euler_angles(const matrix3x3& m, float3& angles)
{
    float3 scale;
    decompose_rotation_scale(m, scale, angles);
}

} // namespace dorevezuvi
