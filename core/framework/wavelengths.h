// Wavelength sampling and its density, wavelength sets (the path set of a pixel sample and the 16-band
// wavelength quadrature), RGB-to-spectrum conversion, luminance, and the per-thread render context.
#pragma once

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <immintrin.h>

#include "core/framework/allocation.h"
#include "core/framework/wavelength_math.h"
#include "core/framework/wavelength_tables.h"
#include "core/framework/wavelength_value.h"
#include "object_model/sml.h"

namespace quorvel {

// Owned by the scene, camera, sampler, render driver and integrator code; the render context only
// carries pointers to them.
struct i_scene_t;
class i_camera_instance_t;
class sampler_t;
class render_handle_t;
namespace sys {
template <std::size_t block_size>
class memory_pool;
}

// Wavelengths are chosen in [380, 720] nm with density p(lambda) = 1 / (A cosh^2(a (lambda - 538))).
constexpr float wavelength_min = 380.0f;
constexpr float wavelength_max = 720.0f;
constexpr float wavelength_pdf_center = 538.0f;
constexpr float wavelength_pdf_sharpness = 0.0072f;
// A = (tanh(a (720 - 538)) - tanh(a (380 - 538))) / a, float32 bits 43690D8B.
constexpr float wavelength_cdf_range = 233.0529f;
// B = (1 + tanh(a (380 - 538))) / a, float32 bits 41CF1B35.
constexpr float wavelength_cdf_offset = 25.888285f;

namespace detail {

// The largest float below 720 nm: rounding near u = 1 must not reach the end of the range.
constexpr float wavelength_below_max = 719.99994f;

inline float sample_wavelength_lane(float u)
{
    // NaN and u outside [0, 1] are taken to the nearest end of the range
    u = select_lane(u > 0.0f, u, 0.0f);
    u = select_lane(u < 1.0f, u, 1.0f);
    const float d = 2.0f * u * wavelength_cdf_range + 2.0f * wavelength_cdf_offset;
    // 138.888885 = 1 / a, 555.55554 = 4 / a, 3.8736 = 538 a
    const float lambda = 138.888885f * (3.8736f - 0.5f * lane_log(555.55554f / d - 1.0f));
    return select_lane(lambda < wavelength_below_max, lambda, wavelength_below_max);
}

inline float wavelength_inv_pdf_lane(float lambda)
{
    const float e = lane_exp(wavelength_pdf_sharpness * (lambda - wavelength_pdf_center));
    const float cosh_x = 0.5f * (e + 1.0f / e);
    const float inv_pdf = wavelength_cdf_range * cosh_x * cosh_x;
    // the density is 0 outside the range: such a lane (or a NaN one) carries no weight
    return select_lane((lambda >= wavelength_min) & (lambda <= wavelength_max), inv_pdf, 0.0f);
}

} // namespace detail

// The inverse of the cumulative density: u in [0, 1) to a wavelength in [380, 720) nm. NaN and u < 0
// give 380 nm, u >= 1 the largest float below 720 nm.
inline float sample_wavelength(float u) { return detail::sample_wavelength_lane(u); }

// 1 / p(lambda) in nm; 0 outside [380, 720] nm and for NaN, where the density is 0.
inline float wavelength_inv_pdf(float lambda) { return detail::wavelength_inv_pdf_lane(lambda); }

// p(lambda) per nm; 0 outside [380, 720] nm and for NaN.
inline float wavelength_pdf(float lambda)
{
    const float inv_pdf = detail::wavelength_inv_pdf_lane(lambda);
    return inv_pdf > 0.0f ? 1.0f / inv_pdf : 0.0f;
}

// The same, for all lanes at once.
template <int N>
basic_spectral_value_t<N> sample_wavelength(const basic_spectral_value_t<N>& u)
{
    basic_spectral_value_t<N> lambda;
    for (int i = 0; i < N; ++i)
        lambda.lane[i] = detail::sample_wavelength_lane(u.lane[i]);
    return lambda;
}

template <int N>
basic_spectral_value_t<N> wavelength_inv_pdf(const basic_spectral_value_t<N>& lambda)
{
    basic_spectral_value_t<N> inv_pdf;
    for (int i = 0; i < N; ++i)
        inv_pdf.lane[i] = detail::wavelength_inv_pdf_lane(lambda.lane[i]);
    return inv_pdf;
}

// A set of sample wavelengths with what is evaluated once per wavelength and reused at every hit. Each
// row is one value of N lanes, so that it loads as one vector.
template <int N>
struct wavelength_set_t {
    static constexpr int size = N;

    // rows 0-6 the reflectance basis, rows 7-13 the illuminant basis, each red, green, blue, white, cyan,
    // magenta, yellow, at the set's wavelengths (already scaled)
    basic_spectral_value_t<N> basis[2 * basis_color_count];
    // CIE x, y, z at the set's wavelengths, times 683 / N
    basic_spectral_value_t<N> cmf_weight[cie_row_count];
    // wavelengths in nm, ascending
    basic_spectral_value_t<N> lambda;
    // 1 / p(lambda) in nm
    basic_spectral_value_t<N> inv_pdf;
    // the lane whose wavelength decides an outcome that cannot follow every lane, counted after sorting
    std::int32_t selected_lane = 0;

    const basic_spectral_value_t<N>* reflectance_basis() const { return basis + reflectance_basis_first; }
    const basic_spectral_value_t<N>* illuminant_basis() const { return basis + illuminant_basis_first; }
};

// Rows follow one another with no gaps, the selected lane directly after the last row.
template <int N>
constexpr bool wavelength_set_is_packed()
{
    constexpr std::size_t row = N * sizeof(float);
    return offsetof(wavelength_set_t<N>, cmf_weight) == 14 * row && offsetof(wavelength_set_t<N>, lambda) == 17 * row &&
           offsetof(wavelength_set_t<N>, inv_pdf) == 18 * row && offsetof(wavelength_set_t<N>, selected_lane) == 19 * row;
}
static_assert(wavelength_set_is_packed<lanes>() && wavelength_set_is_packed<quadrature_lanes>(),
              "wavelength sets are packed rows");

// The set a light path carries: one wavelength per lane of a spectral value.
using path_wavelength_set_t = wavelength_set_t<lanes>;
// The 16-band converter: 16 fixed wavelengths, for reducing a spectrum to one number when a scene is
// prepared.
using wavelength_quadrature_t = wavelength_set_t<quadrature_lanes>;

// Fills a set from one uniform number per lane and one more, s, for the selected lane: wavelengths and
// inverse densities, the selected lane trunc(N s) clamped to [0, N - 1] (NaN gives 0), the lanes
// ordered by ascending wavelength with the selected lane following its lane, then the basis and CIE
// rows. This is what the samplers do for every pixel sample.
template <int N>
void fill_wavelength_set(wavelength_set_t<N>& set, const basic_spectral_value_t<N>& u, float s);

// Fills the wavelength quadrature at u = (i + 0.5) / 16.
void spectral_table_eval(wavelength_quadrature_t& set);

// Fills the 14 basis rows of a set from the shared basis tables at the given wavelengths.
template <int N>
void basis_tables_eval(wavelength_set_t<N>& set, const basic_spectral_value_t<N>& wavelengths);

// Orders the lane indices in [first, last) by ascending values[index]; equal values keep their order.
// An insertion sort: meant for the few lanes of a set.
void sort_indices_by_value(std::int32_t* first, std::int32_t* last, const float* values);

// RGB to spectrum by Smits' method with the seven rows of one basis (red, green, blue, white, cyan,
// magenta, yellow). Components are used as they are (no clamping, no final scale), except that a NaN or
// infinite component is taken as 0.
template <int N>
basic_spectral_value_t<N> rgb_to_spectrum(const basic_spectral_value_t<N>* basis, float r, float g, float b)
{
    const auto finite_or_zero = [](float c) { return std::fabs(c) <= FLT_MAX ? c : 0.0f; };
    r = finite_or_zero(r);
    g = finite_or_zero(g);
    b = finite_or_zero(b);
    // result = white x smallest + two more rows; ties take red, then green, as the smallest
    float white_weight, weight1, weight2;
    const basic_spectral_value_t<N>* row1;
    const basic_spectral_value_t<N>* row2;
    if (r <= g && r <= b) {
        white_weight = r;
        row1 = &basis[basis_cyan];
        if (g <= b) {
            weight1 = g - r, weight2 = b - g, row2 = &basis[basis_blue];
        } else {
            weight1 = b - r, weight2 = g - b, row2 = &basis[basis_green];
        }
    } else if (g <= r && g <= b) {
        white_weight = g;
        row1 = &basis[basis_magenta];
        if (r <= b) {
            weight1 = r - g, weight2 = b - r, row2 = &basis[basis_blue];
        } else {
            weight1 = b - g, weight2 = r - b, row2 = &basis[basis_red];
        }
    } else {
        white_weight = b;
        row1 = &basis[basis_yellow];
        if (r <= g) {
            weight1 = r - b, weight2 = g - r, row2 = &basis[basis_green];
        } else {
            weight1 = g - b, weight2 = r - g, row2 = &basis[basis_red];
        }
    }
    const basic_spectral_value_t<N>& white = basis[basis_white];
    basic_spectral_value_t<N> result;
    for (int i = 0; i < N; ++i)
        result.lane[i] = white_weight * white.lane[i] + weight1 * row1->lane[i] + weight2 * row2->lane[i];
    return result;
}

// Sum over lanes of value x inv_pdf x cmf_weight[row]: 683 x the integral of the value times that CIE
// function, estimated from the set. A NaN or infinite lane contributes 0.
template <int N>
float cie_weighted_sum(const basic_spectral_value_t<N>& value, const wavelength_set_t<N>& set, cie_row_t row)
{
    float sum = 0.0f;
    for (int i = 0; i < N; ++i) {
        const float v = std::fabs(value.lane[i]) <= FLT_MAX ? value.lane[i] : 0.0f;
        sum += v * set.inv_pdf.lane[i] * set.cmf_weight[row].lane[i];
    }
    return sum;
}

// Adds lanes 0..3 of x, y and z to `sums` as (x_i, y_i, z_i, 0), lane after lane.
inline __m128 add_xyz_lanes(__m128 sums, __m128 x, __m128 y, __m128 z)
{
    const __m128 xy_low = _mm_unpacklo_ps(x, y), xy_high = _mm_unpackhi_ps(x, y);
    const __m128 z_low = _mm_unpacklo_ps(z, _mm_setzero_ps()), z_high = _mm_unpackhi_ps(z, _mm_setzero_ps());
    sums = _mm_add_ps(sums, _mm_shuffle_ps(xy_low, z_low, _MM_SHUFFLE(1, 0, 1, 0)));
    sums = _mm_add_ps(sums, _mm_shuffle_ps(xy_low, z_low, _MM_SHUFFLE(3, 2, 3, 2)));
    sums = _mm_add_ps(sums, _mm_shuffle_ps(xy_high, z_high, _MM_SHUFFLE(1, 0, 1, 0)));
    return _mm_add_ps(sums, _mm_shuffle_ps(xy_high, z_high, _MM_SHUFFLE(3, 2, 3, 2)));
}

// The X, Y and Z sums of cie_weighted_sum together, each in its lane order (the same bits): the lanes'
// products are formed once for all three rows, a vector at a time, and in the builds' own lane counts the
// three running sums advance together in one vector, lane after lane.
template <int N>
std::array<float, 3> cie_weighted_sums(const basic_spectral_value_t<N>& value, const wavelength_set_t<N>& set)
{
#if defined(__AVX__)
    if constexpr (N == 8) {
        const __m256 v = _mm256_load_ps(value.lane);
        const __m256 finite = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), v), _mm256_set1_ps(FLT_MAX), _CMP_LE_OQ);
        const __m256 scaled = _mm256_mul_ps(_mm256_and_ps(finite, v), _mm256_load_ps(set.inv_pdf.lane));
        const __m256 x = _mm256_mul_ps(scaled, _mm256_load_ps(set.cmf_weight[cie_row_x].lane));
        const __m256 y = _mm256_mul_ps(scaled, _mm256_load_ps(set.cmf_weight[cie_row_y].lane));
        const __m256 z = _mm256_mul_ps(scaled, _mm256_load_ps(set.cmf_weight[cie_row_z].lane));
        __m128 sums = add_xyz_lanes(_mm_setzero_ps(), _mm256_castps256_ps128(x), _mm256_castps256_ps128(y),
                                    _mm256_castps256_ps128(z));
        sums = add_xyz_lanes(sums, _mm256_extractf128_ps(x, 1), _mm256_extractf128_ps(y, 1), _mm256_extractf128_ps(z, 1));
        alignas(16) float out[4];
        _mm_store_ps(out, sums);
        return {out[0], out[1], out[2]};
    }
#endif
    if constexpr (N == 4) {
        const __m128 v = _mm_load_ps(value.lane);
        const __m128 finite = _mm_cmple_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), v), _mm_set1_ps(FLT_MAX));
        const __m128 scaled = _mm_mul_ps(_mm_and_ps(finite, v), _mm_load_ps(set.inv_pdf.lane));
        const __m128 x = _mm_mul_ps(scaled, _mm_load_ps(set.cmf_weight[cie_row_x].lane));
        const __m128 y = _mm_mul_ps(scaled, _mm_load_ps(set.cmf_weight[cie_row_y].lane));
        const __m128 z = _mm_mul_ps(scaled, _mm_load_ps(set.cmf_weight[cie_row_z].lane));
        alignas(16) float out[4];
        _mm_store_ps(out, add_xyz_lanes(_mm_setzero_ps(), x, y, z));
        return {out[0], out[1], out[2]};
    }
    basic_spectral_value_t<N> scaled;
    for (int i = 0; i < N; ++i)
        scaled.lane[i] = (std::fabs(value.lane[i]) <= FLT_MAX ? value.lane[i] : 0.0f) * set.inv_pdf.lane[i];
    const basic_spectral_value_t<N> x = scaled * set.cmf_weight[cie_row_x];
    const basic_spectral_value_t<N> y = scaled * set.cmf_weight[cie_row_y];
    const basic_spectral_value_t<N> z = scaled * set.cmf_weight[cie_row_z];
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (int i = 0; i < N; ++i) {
        sx += x.lane[i];
        sy += y.lane[i];
        sz += z.lane[i];
    }
    return {sx, sy, sz};
}

// The head that every per-sample record of the samplers shares (a pass-table record, the sample a
// sampler hands out): where the sample lies on the film and the lens, a second pair for the integrators,
// then the path's wavelength set, whose selected lane is the sample's hero lane. The render context
// points at one.
struct pixel_sample_head_t {
    // continuous raster position in pixels: x counts columns, y rows
    float film_x;
    float film_y;
    // film_x and film_y truncated toward zero
    std::int32_t pixel_x;
    std::int32_t pixel_y;
    // [0, 1) each
    float lens_u;
    float lens_v;
    float aux_u;
    float aux_v;
    path_wavelength_set_t wavelengths;
};
static_assert(offsetof(pixel_sample_head_t, wavelengths) == 32, "the path set follows the first 32 bytes");

// The stored form of one sample that a sampler prepares ahead (a pass-table record, a Metropolis state):
// the head, the numbers it was derived from, and the values of the integrators' requested arrays.
struct pixel_sample_t : pixel_sample_head_t {
    // the per-lane numbers the wavelengths were drawn from, in lane order (not sorted)
    spectral_value_t wavelength_u;
    // the sample's position inside a tile, or inside the whole image for a Metropolis state
    float image_u;
    float image_v;
    // the number the hero lane was drawn from
    float hero_u;
    // the record's place in its pass table; -1 where there is none
    std::int32_t sample_index;
    // request k's values start at its offset (pairs for the 2D requests); a Metropolis chain rewrites its
    // samples' values for every sample
    line_vector<float> values_1d;
    line_vector<sml::float2> values_2d;
};

// One entry of the medium stack; its content belongs to the integrators (medium_stack_reset).
struct medium_stack_entry_t {
    alignas(8) unsigned char bytes[40];
};
static_assert(sizeof(medium_stack_entry_t) == 40, "medium stack entries are 40 bytes");

using memory_pool_t = sys::memory_pool<65536>;

// The media a path is inside; the integrators restart it at the start of every path.
struct medium_stack_t {
    memory_pool_t* memory_pool = nullptr;
    // written at the start of every path, so on lines of its own
    line_vector<medium_stack_entry_t> entries;
    std::int32_t depth = 0;
};

// The evaluation context of one render thread (or one query): the lane weight and the current pixel
// sample, whose path set every evaluation reads, and what the thread's integrator and scattering code
// share. Until the sampler hands out a pixel sample it points at an all-zero one, so every conversion
// through it gives 0.
class render_context_t {
public:
    // Allocates the medium stack's first entry; throws std::bad_alloc when that fails.
    render_context_t(std::uint64_t thread_index, i_scene_t* scene, render_handle_t* render_handle,
                     memory_pool_t* memory_pool, i_camera_instance_t* camera_instance, sampler_t* sampler);
    render_context_t(const render_context_t&) = delete;
    render_context_t& operator=(const render_context_t&) = delete;

    const path_wavelength_set_t& wavelengths() const { return pixel_sample->wavelengths; }

    spectral_value_t lane_weight;
    const pixel_sample_head_t* pixel_sample;
    memory_pool_t* memory_pool;
    std::uint64_t thread_index;
    i_scene_t* scene;
    i_camera_instance_t* camera_instance;
    sampler_t* sampler;
    // passed through unchanged for the context's users; null for previews
    render_handle_t* render_handle;
    medium_stack_t medium_stack;
    // 0 at construction; a counter for the context's users
    std::uint64_t ray_count;
};

// The pixel sample a context points at until the sampler hands out one.
const pixel_sample_head_t& zero_pixel_sample();

// The four members of the RGB-to-spectrum family: the path set of a context or the wavelength
// quadrature, with the reflectance basis (evaluate_reflectance) or the illuminant basis
// (evaluate_illuminant).
inline spectral_value_t rgb_to_spectrum_basis1(const render_context_t& context, float r, float g, float b)
{
    return rgb_to_spectrum(context.wavelengths().reflectance_basis(), r, g, b);
}
inline spectral_value_t rgb_to_spectrum_basis2(const render_context_t& context, float r, float g, float b)
{
    return rgb_to_spectrum(context.wavelengths().illuminant_basis(), r, g, b);
}
inline spectral_value16_t rgb_to_spectrum_table_a(const wavelength_quadrature_t& set, float r, float g, float b)
{
    return rgb_to_spectrum(set.reflectance_basis(), r, g, b);
}
inline spectral_value16_t rgb_to_spectrum_table_b(const wavelength_quadrature_t& set, float r, float g, float b)
{
    return rgb_to_spectrum(set.illuminant_basis(), r, g, b);
}

// Luminance Y of a spectral value: the CIE y sum with the context's lane weight; on the wavelength
// quadrature, without one.
inline float spectral_luminance(const spectral_value_t& value, const render_context_t& context)
{
    return cie_weighted_sum(value * context.lane_weight, context.wavelengths(), cie_row_y);
}
inline float spectral_luminance(const spectral_value16_t& value, const wavelength_quadrature_t& set)
{
    return cie_weighted_sum(value, set, cie_row_y);
}

// X, Y, Z of a spectral value with the context's lane weight: how a path's radiance becomes a colour.
inline std::array<float, 3> spectral_xyz(const spectral_value_t& value, const render_context_t& context)
{
    return cie_weighted_sums(value * context.lane_weight, context.wavelengths());
}

} // namespace quorvel
