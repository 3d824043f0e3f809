// Piecewise-constant importance tables: a 1-D distribution over equal cells of [0, 1) and a 2-D one over
// rows of equal cells of the unit square (a marginal over the rows, one 1-D distribution per row). The
// environments and the emission sampler build them once per update and read them from every render thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvel {

// count + 1 cumulative values in a 64-byte aligned block, cdf[0] = 0 and, when the total is positive,
// cdf[count] = 1 within rounding. A table whose weights sum to zero, or to no finite number, is all zero:
// it picks nothing.
class regular_distribution_1d {
public:
    // The distribution over the two weights (1, 1).
    regular_distribution_1d();
    ~regular_distribution_1d();
    regular_distribution_1d(const regular_distribution_1d& other);
    regular_distribution_1d& operator=(const regular_distribution_1d& other);
    regular_distribution_1d(regular_distribution_1d&& other) noexcept;
    regular_distribution_1d& operator=(regular_distribution_1d&& other) noexcept;

    float* cdf = nullptr;
    std::int32_t count = 0;
    float inv_count = 0.0f;
    // the sum of the weights before normalisation; 0 when that sum is not a positive finite number
    float total = 0.0f;

    // cdf[i + 1] - cdf[i]: the probability of cell i.
    float cell_mass(std::int32_t i) const { return cdf[i + 1] - cdf[i]; }
};

// Rows of `width` cells, row i covering [i / height, (i + 1) / height) in v.
struct regular_distribution_2d {
    std::vector<regular_distribution_1d> rows;
    regular_distribution_1d marginal;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct distribution_sample_1d_t {
    float x;            // in [0, 1)
    float pdf;          // n x the cell's mass; 0 when nothing can be drawn
    std::int32_t cell;  // the cell x lies in
    float offset;       // the position of the number inside its cell, in [0, 1)
};

struct distribution_sample_2d_t {
    float u;
    float v;
    float pdf; // over the unit square; 0 for a failed draw, which callers discard
};

// Replaces the table by the distribution over n weights. A negative or non-finite weight counts as 0.
// Throws memory_allocation_failed when the table cannot be had, leaving the old one.
void build_distribution_1d(regular_distribution_1d& row, const float* weights, std::int32_t n);

// Rows of `width` weights from [first, last); a trailing partial row is ignored. width must be at least 1.
void build_distribution_2d(regular_distribution_2d& distribution, const float* first, const float* last,
                           std::int32_t width);

// n rows: kept rows stay, surplus rows go, new rows are default-made. For callers that build the rows
// themselves (in parallel) and then the marginal over the rows' totals.
void resize_distribution_rows(regular_distribution_2d& distribution, std::int32_t n);

namespace distribution_detail {

// The largest float below 1: a position inside a cell stays inside it.
constexpr float one_below = 0x1.fffffep-1f;

// The first of `size` ascending values greater than u (size when there is none), without branches in
// the loop so that the search does not stall on mispredictions; both places the next step may read are
// fetched ahead, since a table larger than the cache would otherwise wait on every step's load.
inline std::int32_t first_greater(const float* values, std::int32_t size, float u)
{
    const float* base = values;
    std::int32_t length = size;
    // a table that fits a few cache lines needs no fetching ahead
    while (length > 64) {
        const std::int32_t half = length >> 1;
        __builtin_prefetch(base + (half >> 1));
        __builtin_prefetch(base + half + (half >> 1));
        base = base[half] <= u ? base + half : base;
        length -= half;
    }
    while (length > 1) {
        const std::int32_t half = length >> 1;
        base = base[half] <= u ? base + half : base;
        length -= half;
    }
    return static_cast<std::int32_t>(base - values) + (*base <= u ? 1 : 0);
}

} // namespace distribution_detail

// The cell the number falls in, by its running sums. A number at or beyond the last running sum takes
// the last cell with mass; a cell without mass is never chosen while another has mass. NaN counts as 0.
// Inline: the emission sampler's pick is this and little else.
inline distribution_sample_1d_t sample_distribution_1d(const regular_distribution_1d& row, float u)
{
    const std::int32_t n = row.count;
    if (n <= 0)
        return distribution_sample_1d_t{0.0f, 0.0f, 0, 0.0f};
    if (!(u >= 0.0f))
        u = 0.0f;
    std::int32_t i = distribution_detail::first_greater(row.cdf, n + 1, u) - 1;
    if (i >= n) {
        // past the last running sum (rounding left it below 1): the last cell that has mass
        const float end = row.cdf[n];
        i = std::max(static_cast<std::int32_t>(std::lower_bound(row.cdf, row.cdf + n + 1, end) - row.cdf) - 1, 0);
    }
    i = std::max(i, 0);
    const float mass = row.cell_mass(i);
    distribution_sample_1d_t result{0.0f, 0.0f, i, 0.0f};
    if (mass > 0.0f) {
        result.pdf = static_cast<float>(n) * mass;
        result.offset = std::min(std::max((u - row.cdf[i]) / mass, 0.0f), distribution_detail::one_below);
    }
    result.x = std::min((static_cast<float>(i) + result.offset) * row.inv_count, distribution_detail::one_below);
    return result;
}


// u1 picks the row through the marginal, u0 the position in that row.
distribution_sample_2d_t sample_distribution_2d(const regular_distribution_2d& distribution, float u0, float u1);

// The density over the unit square at (u, v): the cell's share of the total times width x height. 0 for
// NaN coordinates; coordinates outside [0, 1) read the nearest cell.
float pdf_distribution_2d(const regular_distribution_2d& distribution, float u, float v);

} // namespace quorvel
