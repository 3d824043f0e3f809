// The colour-space matrices from chromaticities: single precision, rows of four floats.
#include "core/values/color_space_record.h"

#include <cmath>

namespace quorvel {

namespace {

struct row_t {
    float x, y, z;
};

row_t cross(const row_t& a, const row_t& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const row_t& a, const row_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The inverse of the matrix whose rows are r0, r1, r2, from cross products; row i of the inverse is the
// i-th components of the three cross products over the determinant.
void invert(const row_t (&rows)[3], row_t (&inverse)[3])
{
    const row_t a = cross(rows[1], rows[2]);
    const row_t b = cross(rows[2], rows[0]);
    const row_t c = cross(rows[0], rows[1]);
    const float inv_det = 1.0f / dot(rows[0], a);
    inverse[0] = {a.x * inv_det, b.x * inv_det, c.x * inv_det};
    inverse[1] = {a.y * inv_det, b.y * inv_det, c.y * inv_det};
    inverse[2] = {a.z * inv_det, b.z * inv_det, c.z * inv_det};
}

row_t primary(const sml::float2& xy) { return {xy[0], xy[1], (1.0f - xy[0]) - xy[1]}; }

void store(sml::float3x4& matrix, const row_t (&rows)[3])
{
    for (int r = 0; r < 3; ++r) {
        matrix(r, 0) = rows[r].x;
        matrix(r, 1) = rows[r].y;
        matrix(r, 2) = rows[r].z;
        matrix(r, 3) = rows[r].z;
    }
}

bool finite(const row_t (&rows)[3])
{
    for (const row_t& row : rows)
        if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z))
            return false;
    return true;
}

} // namespace

bool color_space_set(color_space_record_t& record, const sml::float2& red, const sml::float2& green,
                     const sml::float2& blue, const sml::float2& white, float white_luminance)
{
    const float yw = white_luminance;
    const row_t w{(yw * white[0]) / white[1], yw, (yw * ((1.0f - white[0]) - white[1])) / white[1]};
    const row_t primaries[3] = {primary(red), primary(green), primary(blue)};

    row_t inverse[3];
    invert(primaries, inverse);
    // the weights that make the three primaries add up to the white
    const row_t s{w.x * inverse[0].x + w.y * inverse[1].x + w.z * inverse[2].x,
                  w.x * inverse[0].y + w.y * inverse[1].y + w.z * inverse[2].y,
                  w.x * inverse[0].z + w.y * inverse[1].z + w.z * inverse[2].z};
    const row_t rgb_to_xyz[3] = {{s.x * primaries[0].x, s.x * primaries[0].y, s.x * primaries[0].z},
                                 {s.y * primaries[1].x, s.y * primaries[1].y, s.y * primaries[1].z},
                                 {s.z * primaries[2].x, s.z * primaries[2].y, s.z * primaries[2].z}};
    row_t xyz_to_rgb[3];
    invert(rgb_to_xyz, xyz_to_rgb);

    // A degenerate space (zero determinant, white y of 0, NaN or infinite input) would hand every reader
    // infinities or NaN; the record keeps the last colour space that was one.
    if (!finite(rgb_to_xyz) || !finite(xyz_to_rgb))
        return false;

    store(record.rgb_to_xyz, rgb_to_xyz);
    store(record.xyz_to_rgb, xyz_to_rgb);
    record.red = red;
    record.green = green;
    record.blue = blue;
    record.white = white;
    record.white_luminance = white_luminance;
    return true;
}

void srgb_color_space_init(color_space_record_t& record)
{
    color_space_set(record, {0.64f, 0.33f}, {0.30f, 0.60f}, {0.15f, 0.06f}, {0.3127f, 0.329f}, 1.0f);
}

} // namespace quorvel
