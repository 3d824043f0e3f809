// An RGB colour space as the chromaticities of its primaries and white, with the matrices between its
// linear RGB and CIE XYZ; the image film and the ColorSpace node keep one each.
#pragma once

#include "object_model/sml.h"

namespace quorvel {

// Both matrices act on row vectors: the colour (x, y, z) is x times row 0 plus y times row 1 plus z times
// row 2, on the first three floats of each row. The fourth float of every row repeats the third, so that
// whole rows are vector loads.
struct alignas(16) color_space_record_t {
    sml::float3x4 xyz_to_rgb;
    // row 0: the XYZ of the red primary at unit red; row 1 green; row 2 blue
    sml::float3x4 rgb_to_xyz;
    sml::float2 red;
    sml::float2 green;
    sml::float2 blue;
    sml::float2 white;
    float white_luminance;
};

// Stores the chromaticities and the white luminance and computes both matrices. Returns false, leaving
// the record untouched, when they describe no colour space (collinear primaries, a white y of 0, values
// that are not finite numbers): the matrices would hold infinities or NaN.
bool color_space_set(color_space_record_t& record, const sml::float2& red, const sml::float2& green,
                     const sml::float2& blue, const sml::float2& white, float white_luminance);

// sRGB primaries, D65 white, white luminance 1.
void srgb_color_space_init(color_space_record_t& record);

} // namespace quorvel
