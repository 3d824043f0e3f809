// The shared stratified patterns and array pointers.
#include "core/samplers/sample_patterns.h"

#include <numeric>
#include <utility>

namespace quorvel {

namespace {

// Fisher-Yates on the present order: entry i swaps with one of 0..i.
void shuffle(line_vector<std::int32_t>& permutation, std::int32_t n, rng_t& rng)
{
    for (std::int32_t i = 1; i < n; ++i)
        std::swap(permutation[static_cast<std::size_t>(i)], permutation[static_cast<std::size_t>(rng.below(i + 1))]);
}

// 0..n-1, then every entry swapped with one drawn from the whole list.
void scrambled_indices(line_vector<std::int32_t>& indices, std::int32_t n, rng_t& rng)
{
    indices.resize(static_cast<std::size_t>(n));
    std::iota(indices.begin(), indices.end(), 0);
    for (std::int32_t i = 0; i < n; ++i)
        std::swap(indices[static_cast<std::size_t>(i)], indices[static_cast<std::size_t>(rng.below(n))]);
}

} // namespace

void fill_stratified_1d(float* values, std::int32_t n, rng_t& rng, pattern_scratch_t& scratch)
{
    if (n <= 0)
        return;
    scrambled_indices(scratch.permutation, n, rng);
    const float inverse = 1.0f / static_cast<float>(n);
    for (std::int32_t k = 0; k < n; ++k)
        values[scratch.permutation[static_cast<std::size_t>(k)]] = stratum_value(inverse, k, rng.next_float());
}

std::int32_t multi_jitter_side(std::int32_t x)
{
    auto m = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<float>(x))));
    // single precision can fall short for large x
    while (static_cast<std::int64_t>(m) * m < x)
        ++m;
    return m;
}

void fill_multi_jittered_2d(sml::float2* points, std::int32_t x, rng_t& rng, pattern_scratch_t& scratch)
{
    if (x <= 0)
        return;
    const std::int32_t m = multi_jitter_side(x);
    const std::int32_t n = m * m;
    const float side = static_cast<float>(m);
    const float cells = static_cast<float>(n);
    line_vector<sml::float2>& grid = scratch.points;
    grid.resize(static_cast<std::size_t>(n));
    line_vector<std::int32_t>& permutation = scratch.permutation;
    permutation.resize(static_cast<std::size_t>(m));
    std::iota(permutation.begin(), permutation.end(), 0);
    // one permutation, reshuffled before every band and never reset: point i m + j lies in coarse cell
    // (i, j), in fine column i m + perm(j) and fine row j m + perm'(i)
    for (std::int32_t i = 0; i < m; ++i) {
        shuffle(permutation, m, rng);
        for (std::int32_t j = 0; j < m; ++j)
            grid[static_cast<std::size_t>(i * m + j)][0] =
                jittered_value(i, side, permutation[static_cast<std::size_t>(j)], rng.next_float(), cells);
    }
    for (std::int32_t j = 0; j < m; ++j) {
        shuffle(permutation, m, rng);
        for (std::int32_t k = 0; k < m; ++k)
            grid[static_cast<std::size_t>(j + k * m)][1] =
                jittered_value(j, side, permutation[static_cast<std::size_t>(k)], rng.next_float(), cells);
    }
    scrambled_indices(scratch.order, n, rng);
    for (std::int32_t k = 0; k < x; ++k)
        points[k] = grid[static_cast<std::size_t>(scratch.order[static_cast<std::size_t>(k)])];
}

} // namespace quorvel
