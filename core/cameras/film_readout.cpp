// The film's read-out: the layers of a pixel summed into CIE XYZ (weight-normalised or scaled), then
// luminance, or RGB in the film's sRGB space pulled into gamut toward the gray of the same luminance.
#include <algorithm>

#include "core/cameras/film_node.h"

namespace quorvel {

namespace {

// Calls pixel(x, y, out) for every pixel of first..last, `out` at its place in rows `row_stride` bytes
// apart, `floats` floats per pixel.
template <class Pixel>
void for_each_pixel(const sml::int2& first, const sml::int2& last, std::int32_t row_stride, float* destination,
                    int floats, Pixel pixel)
{
    char* row = reinterpret_cast<char*>(destination);
    for (std::int64_t y = first[1]; y <= last[1]; ++y, row += row_stride) {
        float* out = reinterpret_cast<float*>(row);
        for (std::int64_t x = first[0]; x <= last[0]; ++x, out += floats)
            pixel(x, y, out);
    }
}

inline float inverted(float v, bool invert) { return invert ? 1.0f - v : v; }

// A term of a pixel's read-out, held within the film's range (NaN stays NaN).
inline float held(float v) { return std::clamp(v, -max_film_value, max_film_value); }

// Alpha is a coverage: noise and the filter's negative lobes carry its estimate past 0 and 1.
inline float coverage(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

void image_film_imp_t::accumulate(std::int32_t output, std::int64_t x, std::int64_t y, float xyz[3]) const
{
    xyz[0] = xyz[1] = xyz[2] = 0.0f;
    if (static_cast<std::uint32_t>(output) >= outputs_.size() || x < 0 || y < 0 || x >= resolution_[0] ||
        y >= resolution_[1])
        return;
    const std::size_t index = std::size_t(y) * std::size_t(resolution_[0]) + std::size_t(x);
    const film_output_t& buffers = outputs_[std::size_t(output)];
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        const film_pixel_t& p = buffers.buffers[k][index];
        if (layers_[k].kind == film_layer_weight_normalised) {
            // a pixel no sample reached adds nothing; a NaN weight is not 0 and divides
            if (p.w != 0.0f) {
                xyz[0] += held(p.x / p.w);
                xyz[1] += held(p.y / p.w);
                xyz[2] += held(p.z / p.w);
            }
        } else {
            xyz[0] += held(splat_scale_ * p.x);
            xyz[1] += held(splat_scale_ * p.y);
            xyz[2] += held(splat_scale_ * p.z);
        }
    }
    for (int c = 0; c < 3; ++c)
        xyz[c] = held(xyz[c]);
}

void image_film_imp_t::rgb_of(std::int32_t output, bool invert, std::int64_t x, std::int64_t y, float rgb[3]) const
{
    float xyz[3];
    accumulate(output, x, y, xyz);
    const sml::float3x4& m = color_space_.xyz_to_rgb;
    for (int c = 0; c < 3; ++c)
        rgb[c] = xyz[0] * m(0, c) + xyz[1] * m(1, c) + xyz[2] * m(2, c);
    if (rgb[0] < 0.0f || rgb[1] < 0.0f || rgb[2] < 0.0f) {
        if (xyz[1] < 0.0f) {
            rgb[0] = rgb[1] = rgb[2] = 0.0f;
        } else {
            // toward the gray of the same luminance, just far enough that the lowest channel reaches 0
            const float luminance = xyz[1] / color_space_.white_luminance;
            const float lowest = rgb[0] < rgb[1] && rgb[0] < rgb[2] ? rgb[0] : (rgb[1] < rgb[2] ? rgb[1] : rgb[2]);
            const float t = luminance / (luminance - lowest);
            for (int c = 0; c < 3; ++c)
                rgb[c] = std::max(t * (rgb[c] - luminance) + luminance, 0.0f);
        }
    }
    for (int c = 0; c < 3; ++c)
        rgb[c] = inverted(rgb[c], invert);
}

void image_film_imp_t::read_gray(std::int32_t output, bool invert, const sml::int2& first, const sml::int2& last,
                                 std::int32_t row_stride, float* destination) const
{
    for_each_pixel(first, last, row_stride, destination, 1, [&](std::int64_t x, std::int64_t y, float* out) {
        float xyz[3];
        accumulate(output, x, y, xyz);
        out[0] = inverted(xyz[1], invert);
    });
}

void image_film_imp_t::read_rgb(std::int32_t output, bool invert, const sml::int2& first, const sml::int2& last,
                                std::int32_t row_stride, float* destination) const
{
    for_each_pixel(first, last, row_stride, destination, 4, [&](std::int64_t x, std::int64_t y, float* out) {
        rgb_of(output, invert, x, y, out);
        out[3] = out[2];
    });
}

void image_film_imp_t::read_rgba(std::int32_t color_output, bool invert_color, std::int32_t alpha_output,
                                 bool invert_alpha, const sml::int2& first, const sml::int2& last,
                                 std::int32_t row_stride, float* destination) const
{
    for_each_pixel(first, last, row_stride, destination, 4, [&](std::int64_t x, std::int64_t y, float* out) {
        rgb_of(color_output, invert_color, x, y, out);
        float xyz[3];
        accumulate(alpha_output, x, y, xyz);
        out[3] = coverage(inverted(xyz[1], invert_alpha));
    });
}

} // namespace quorvel
