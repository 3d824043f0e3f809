// The film's read-out: the layers of a pixel summed into CIE XYZ (weight-normalised or scaled), then
// luminance, or RGB in the film's sRGB space pulled into gamut toward the gray of the same luminance.
// Rows are walked with the output's buffers and the layer kinds looked up once per read; the four floats
// of a pixel are worked on together, each lane by the same operations, in the same order, as one float.
#include <emmintrin.h>

#include <algorithm>

#include "core/cameras/film_node.h"

namespace quorvel {

namespace {

inline float inverted(float v, bool invert) { return invert ? 1.0f - v : v; }

// Every lane held within the film's range; NaN stays NaN (max and min return their second operand when
// either is NaN), as std::clamp keeps it.
inline __m128 held(__m128 v)
{
    return _mm_min_ps(_mm_set1_ps(max_film_value), _mm_max_ps(_mm_set1_ps(-max_film_value), v));
}

// Alpha is a coverage: noise and the filter's negative lobes carry its estimate past 0 and 1.
inline float coverage(float v) { return std::clamp(v, 0.0f, 1.0f); }

inline float lane(__m128 v, int i)
{
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
}

} // namespace

// What one read needs of one output, looked up once: its buffers, the layer kinds and the splat scale.
// A film without the output has no buffers and reads (0, 0, 0) everywhere.
struct image_film_imp_t::output_view_t {
    const film_output_t* output = nullptr;
    const film_layer_t* layers = nullptr;
    std::size_t layer_count = 0;
    __m128 splat_scale;

    // X, Y, Z (and a lane of no meaning) of pixel `index` of the film.
    __m128 xyz(std::size_t index) const
    {
        __m128 sum = _mm_setzero_ps();
        for (std::size_t k = 0; k < layer_count; ++k) {
            const __m128 p = _mm_load_ps(&output->buffers[k][index].x);
            if (layers[k].kind == film_layer_weight_normalised) {
                // a pixel no sample reached adds nothing; a NaN weight is not 0 and divides
                const float w = _mm_cvtss_f32(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
                if (w != 0.0f)
                    sum = _mm_add_ps(sum, held(_mm_div_ps(p, _mm_set1_ps(w))));
            } else {
                sum = _mm_add_ps(sum, held(_mm_mul_ps(splat_scale, p)));
            }
        }
        return held(sum);
    }
};

image_film_imp_t::output_view_t image_film_imp_t::view_of(std::int32_t output) const
{
    output_view_t view;
    view.splat_scale = _mm_set1_ps(splat_scale_);
    if (static_cast<std::uint32_t>(output) < outputs_.size()) {
        view.output = &outputs_[std::size_t(output)];
        view.layers = layers_.data();
        view.layer_count = layers_.size();
    }
    return view;
}

namespace {

// Calls pixel(inside, index, out) for every pixel of first..last, `out` at its place in rows `row_stride`
// bytes apart, `Floats` floats per pixel; `inside` tells a pixel of the film (at `index` in its buffers)
// from one outside it. The columns inside are clipped once per read, not tested per pixel.
template <int Floats, class Pixel>
void for_each_pixel(const sml::int2& resolution, const sml::int2& first, const sml::int2& last,
                    std::int32_t row_stride, float* destination, Pixel pixel)
{
    const std::int64_t width = resolution[0], height = resolution[1];
    const std::int64_t x0 = first[0], x1 = last[0];
    const std::int64_t inside_first = std::max<std::int64_t>(x0, 0);
    const std::int64_t inside_last = std::min<std::int64_t>(x1, width - 1);
    char* row = reinterpret_cast<char*>(destination);
    for (std::int64_t y = first[1]; y <= last[1]; ++y, row += row_stride) {
        float* out = reinterpret_cast<float*>(row);
        if (y < 0 || y >= height) {
            for (std::int64_t x = x0; x <= x1; ++x, out += Floats)
                pixel(false, 0, out);
            continue;
        }
        const std::size_t row_start = std::size_t(y) * std::size_t(width);
        std::int64_t x = x0;
        for (; x <= x1 && x < inside_first; ++x, out += Floats)
            pixel(false, 0, out);
        for (; x <= inside_last; ++x, out += Floats)
            pixel(true, row_start + std::size_t(x), out);
        for (; x <= x1; ++x, out += Floats)
            pixel(false, 0, out);
    }
}

// The RGB of a pixel's X, Y, Z, pulled into gamut, inverted if asked.
inline __m128 rgb_of(const color_space_record_t& color_space, __m128 xyz, bool invert)
{
    const sml::float3x4& m = color_space.xyz_to_rgb;
    const __m128 x = _mm_shuffle_ps(xyz, xyz, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(xyz, xyz, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(xyz, xyz, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 row0 = _mm_setr_ps(m(0, 0), m(0, 1), m(0, 2), 0.0f);
    const __m128 row1 = _mm_setr_ps(m(1, 0), m(1, 1), m(1, 2), 0.0f);
    const __m128 row2 = _mm_setr_ps(m(2, 0), m(2, 1), m(2, 2), 0.0f);
    __m128 rgb = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, row0), _mm_mul_ps(y, row1)), _mm_mul_ps(z, row2));
    if (_mm_movemask_ps(_mm_cmplt_ps(rgb, _mm_setzero_ps())) & 7) {
        const float luminance_y = _mm_cvtss_f32(y);
        if (luminance_y < 0.0f) {
            rgb = _mm_setzero_ps();
        } else {
            // toward the gray of the same luminance, just far enough that the lowest channel reaches 0
            alignas(16) float c[4];
            _mm_store_ps(c, rgb);
            const float luminance = luminance_y / color_space.white_luminance;
            const float lowest = c[0] < c[1] && c[0] < c[2] ? c[0] : (c[1] < c[2] ? c[1] : c[2]);
            const float t = luminance / (luminance - lowest);
            for (int i = 0; i < 3; ++i)
                c[i] = std::max(t * (c[i] - luminance) + luminance, 0.0f);
            rgb = _mm_load_ps(c);
        }
    }
    return invert ? _mm_sub_ps(_mm_set1_ps(1.0f), rgb) : rgb;
}

} // namespace

void image_film_imp_t::read_gray(std::int32_t output, bool invert, const sml::int2& first, const sml::int2& last,
                                 std::int32_t row_stride, float* destination) const
{
    const output_view_t view = view_of(output);
    const float empty = inverted(0.0f, invert);
    for_each_pixel<1>(resolution_, first, last, row_stride, destination, [&](bool inside, std::size_t index, float* out) {
        out[0] = inside && view.output ? inverted(lane(view.xyz(index), 1), invert) : empty;
    });
}

void image_film_imp_t::read_rgb(std::int32_t output, bool invert, const sml::int2& first, const sml::int2& last,
                                std::int32_t row_stride, float* destination) const
{
    const output_view_t view = view_of(output);
    // the fourth float repeats blue
    const __m128 empty = rgb_of(color_space_, _mm_setzero_ps(), invert);
    const __m128 empty_pixel = _mm_shuffle_ps(empty, empty, _MM_SHUFFLE(2, 2, 1, 0));
    for_each_pixel<4>(resolution_, first, last, row_stride, destination, [&](bool inside, std::size_t index, float* out) {
        if (!inside || !view.output) {
            _mm_storeu_ps(out, empty_pixel);
            return;
        }
        const __m128 rgb = rgb_of(color_space_, view.xyz(index), invert);
        _mm_storeu_ps(out, _mm_shuffle_ps(rgb, rgb, _MM_SHUFFLE(2, 2, 1, 0)));
    });
}

void image_film_imp_t::read_rgba(std::int32_t color_output, bool invert_color, std::int32_t alpha_output,
                                 bool invert_alpha, const sml::int2& first, const sml::int2& last,
                                 std::int32_t row_stride, float* destination) const
{
    const output_view_t colour = view_of(color_output);
    const output_view_t alpha = view_of(alpha_output);
    const __m128 empty_rgb = rgb_of(color_space_, _mm_setzero_ps(), invert_color);
    const float empty_alpha = coverage(inverted(0.0f, invert_alpha));
    // (R, G, B, alpha) from the colour and the alpha lanes
    const auto pack = [](__m128 rgb, float a) {
        const __m128 b_a = _mm_shuffle_ps(rgb, _mm_set1_ps(a), _MM_SHUFFLE(0, 0, 2, 2));
        return _mm_shuffle_ps(rgb, b_a, _MM_SHUFFLE(2, 0, 1, 0));
    };
    for_each_pixel<4>(resolution_, first, last, row_stride, destination, [&](bool inside, std::size_t index, float* out) {
        const __m128 rgb = inside && colour.output ? rgb_of(color_space_, colour.xyz(index), invert_color) : empty_rgb;
        const float a = inside && alpha.output ? coverage(inverted(lane(alpha.xyz(index), 1), invert_alpha)) : empty_alpha;
        _mm_storeu_ps(out, pack(rgb, a));
    });
}

} // namespace quorvel
