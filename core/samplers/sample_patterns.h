// Stratified patterns that more than one sampler draws (one value per stratum in 1D, multi-jittered points
// in 2D), the wavelength set of a prepared sample, and the small rules every sampler keeps: values stay
// below 1 and film positions inside their pixel.
#pragma once

#include <cmath>
#include <cstddef>
#include <immintrin.h>
#include <cstdint>
#include <vector>

#include "core/framework/wavelengths.h"
#include "core/samplers/rng.h"
#include "core/samplers/sampler.h"
#include "object_model/sml.h"

namespace quorvel {

// The largest float below 1: what a value promised in [0, 1) becomes when single-precision rounding would
// take it to 1.
constexpr float largest_below_one = 0.99999994f;

inline float below_one(float u) { return u < largest_below_one ? u : largest_below_one; }

// The largest float below `limit` when `position` reached it through rounding: keeps a film position
// inside the pixel (or tile) it was drawn for.
inline float held_below(float position, float limit)
{
    return position < limit ? position : std::nextafter(limit, -HUGE_VALF);
}

// The film position of u in [0, 1) across the pixels first..last (inclusive): first + (last + 1 - first) u
// in single precision, held below last + 1 where rounding would reach it.
inline float position_in_span(std::int32_t first, std::int32_t last, float u)
{
    const float end = static_cast<float>(last) + 1.0f;
    return held_below(static_cast<float>(first) + static_cast<float>(last + 1 - first) * u, end);
}

// (1/n)(k + xi), value k of a stratified sequence, as the fills compute it in single precision (1/n given),
// held below 1: for the top stratum the sum rounds to 1 about twice in a million draws.
inline float stratum_value(float inverse_n, std::int32_t k, float xi)
{
    return below_one(inverse_n * (static_cast<float>(k) + xi));
}

// band / side + (fine + xi) / cells, a coordinate of a multi-jittered point, held below 1 likewise.
inline float jittered_value(std::int32_t band, float side, std::int32_t fine, float xi, float cells)
{
    return below_one(static_cast<float>(band) / side + (static_cast<float>(fine) + xi) / cells);
}

// Copies a prepared sample's head (the per-sample copy of the samplers) in whole vector blocks: the block
// copy the compiler picks for a 700-byte record has a start-up cost that would dominate a sample.
inline void copy_head(pixel_sample_head_t& to, const pixel_sample_head_t& from)
{
    static_assert(sizeof(pixel_sample_head_t) % sizeof(spectral_value_t) == 0, "the head is whole lane blocks");
    constexpr std::size_t blocks = sizeof(pixel_sample_head_t) / sizeof(spectral_value_t);
    auto* target = reinterpret_cast<float*>(&to);
    const auto* source = reinterpret_cast<const float*>(&from);
    // unrolled: the loop's own count and branch would cost as much as the copy
#if defined(__AVX__)
#pragma GCC unroll 64
    for (std::size_t i = 0; i < blocks; ++i)
        _mm256_store_ps(target + 8 * i, _mm256_load_ps(source + 8 * i));
#else
#pragma GCC unroll 64
    for (std::size_t i = 0; i < blocks * (lanes / 4); ++i)
        _mm_store_ps(target + 4 * i, _mm_load_ps(source + 4 * i));
#endif
}

// Reused storage of the pattern builders, so that drawing a pattern per sample allocates nothing once it
// has grown.
struct pattern_scratch_t {
    line_vector<std::int32_t> permutation;
    line_vector<std::int32_t> order;
    line_vector<sml::float2> points;
};

// n values, one in each stratum [k/n, (k+1)/n), in random order: a permutation shuffled by swapping each
// position with one drawn from the whole array, then value[perm[k]] = (1/n)(k + xi). A value that rounds
// to 1 is kept just below it.
void fill_stratified_1d(float* values, std::int32_t n, rng_t& rng, pattern_scratch_t& scratch);

// x points of a multi-jittered pattern on an m x m grid (m = ceil(sqrt(x))), in random order: every coarse
// cell, every one of the m^2 fine columns and every fine row holds one point of the full pattern; when x
// is not a square, a random subset of x of its points. Coordinates that round to 1 are kept below it.
void fill_multi_jittered_2d(sml::float2* points, std::int32_t x, rng_t& rng, pattern_scratch_t& scratch);

// The grid side of fill_multi_jittered_2d: the smallest m with m x m >= x.
std::int32_t multi_jitter_side(std::int32_t x);

// The wavelength set and hero lane of a prepared sample, from its `wavelength_u` and `hero_u`.
inline void fill_spectral_sample(pixel_sample_t& record)
{
    fill_wavelength_set(record.wavelengths, record.wavelength_u, record.hero_u);
}

// Points the sample's array lists at a record's values: entry k at request k's offset. Samplers that draw
// some arrays themselves repoint those entries afterwards.
inline void point_arrays(camera_sample_t& sample, const pixel_sample_t& record,
                         const std::vector<sample_request_t>& requests_1d,
                         const std::vector<sample_request_t>& requests_2d)
{
    sample.arrays_1d.resize(requests_1d.size());
    for (std::size_t k = 0; k < requests_1d.size(); ++k)
        sample.arrays_1d[k] = record.values_1d.data() + requests_1d[k].offset;
    sample.arrays_2d.resize(requests_2d.size());
    for (std::size_t k = 0; k < requests_2d.size(); ++k)
        sample.arrays_2d[k] = record.values_2d.data() + requests_2d[k].offset;
}

} // namespace quorvel
