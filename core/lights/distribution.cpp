// Piecewise-constant distributions: building the cumulative tables, drawing cells by their running sums
// and reading densities by cell.
#include "core/lights/distribution.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/framework/allocation.h"

namespace quorvel {

namespace {

// Turns tables of weights into normalized running sums and reads densities back from them. A
// one-dimensional row owns a table of n + 1 floats starting at 0, which copies duplicate and moves
// hand over. The two-dimensional form builds one such row per line of weights, then a marginal
// from the rows' raw totals, so the rows must be built first. Sampling picks a row by the marginal
// and then a cell within it, and the density lookup multiplies the same two factors.
float* allocate_table(std::int32_t n)
{
    auto* table = static_cast<float*>(aligned_allocate(sizeof(float) * (static_cast<std::size_t>(n) + 1)));
    std::fill(table, table + n + 1, 0.0f);
    return table;
}

// The cell of n equal cells that x in [0, 1) falls in; the nearest cell outside, 0 for NaN.
std::int32_t cell_of(float x, std::int32_t n)
{
    // With n = 4, x = 0.5 gives cell 2 and x = 1 gives cell 3. The negated comparison sends NaN to
    // 0 along with negative values.
    const float t = x * static_cast<float>(n);
    if (!(t >= 0.0f))
        return 0;
    // Checked before the conversion, because converting a float too large for the integer type is
    // undefined.
    if (t >= static_cast<float>(n))
        return n - 1;
    return std::min(static_cast<std::int32_t>(t), n - 1);
}

} // namespace

regular_distribution_1d::regular_distribution_1d()
{
    // Two equal weights give the table 0, 0.5, 1: a uniform distribution, so a default row can be
    // drawn from.
    const float weights[2] = {1.0f, 1.0f};
    build_distribution_1d(*this, weights, 2);
}

regular_distribution_1d::~regular_distribution_1d()
{
    aligned_free(cdf);
    cdf = nullptr;
    count = 0;
    inv_count = 0.0f;
}

regular_distribution_1d::regular_distribution_1d(const regular_distribution_1d& other)
    : cdf(other.cdf ? allocate_table(other.count) : nullptr),
      count(other.count),
      inv_count(other.inv_count),
      total(other.total)
{
    if (cdf)
        std::memcpy(cdf, other.cdf, sizeof(float) * (static_cast<std::size_t>(count) + 1));
}

regular_distribution_1d& regular_distribution_1d::operator=(const regular_distribution_1d& other)
{
    if (this != &other) {
        // The copy is complete before the old table is released, so an exception while copying
        // leaves this row as it was. The move then empties the temporary, whose destructor must
        // not free the table handed over.
        regular_distribution_1d copy(other);
        *this = std::move(copy);
    }
    return *this;
}

regular_distribution_1d::regular_distribution_1d(regular_distribution_1d&& other) noexcept
    : cdf(std::exchange(other.cdf, nullptr)),
      count(std::exchange(other.count, 0)),
      inv_count(std::exchange(other.inv_count, 0.0f)),
      total(std::exchange(other.total, 0.0f))
{
}

regular_distribution_1d& regular_distribution_1d::operator=(regular_distribution_1d&& other) noexcept
{
    // Without this test a self-move would free the table and then keep the dangling pointer.
    if (this != &other) {
        aligned_free(cdf);
        cdf = std::exchange(other.cdf, nullptr);
        count = std::exchange(other.count, 0);
        inv_count = std::exchange(other.inv_count, 0.0f);
        total = std::exchange(other.total, 0.0f);
    }
    return *this;
}

void build_distribution_1d(regular_distribution_1d& row, const float* weights, std::int32_t n)
{
    // A negative count acts as 0 and still yields a table of one zero.
    n = std::max(n, 0);
    float* table = allocate_table(n);
    float sum = 0.0f;
    for (std::int32_t j = 0; j < n; ++j) {
        const float w = weights[j];
        // a broken light's NaN or negative weight must not disable every other cell
        sum += (w > 0.0f && w <= 3.4028235e38f) ? w : 0.0f;
        table[j + 1] = sum;
    }
    float total = sum;
    // Weights 1 and 3 give sums 1 and 4, scaled to 0.25 and 1. Finite weights can still add up to
    // infinity; such a row is zeroed like an empty one.
    if (n > 0 && total > 0.0f && std::isfinite(total)) {
        const float r = 1.0f / total;
        for (std::int32_t j = 1; j <= n; ++j)
            table[j] *= r;
    } else {
        std::fill(table, table + n + 1, 0.0f);
        total = 0.0f;
    }
    // Released only after the weights have been read and the new table filled. The row's pointer
    // must therefore be null or an owned table on entry.
    aligned_free(row.cdf);
    row.cdf = table;
    row.count = n;
    // The sum before scaling, which the marginal needs to weigh rows against each other.
    row.total = total;
    row.inv_count = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
}

void resize_distribution_rows(regular_distribution_2d& distribution, std::int32_t n)
{
    // Added rows start as the uniform default until they are built.
    distribution.rows.resize(static_cast<std::size_t>(std::max(n, 0)));
}

void build_distribution_2d(regular_distribution_2d& distribution, const float* first, const float* last,
                           std::int32_t width)
{
    // Weights that do not fill a last row are ignored: 7 weights at width 3 make 2 rows.
    const std::int32_t height = width > 0 ? static_cast<std::int32_t>((last - first) / width) : 0;
    std::vector<float> totals(static_cast<std::size_t>(height), 0.0f);
    resize_distribution_rows(distribution, height);
    for (std::int32_t i = 0; i < height; ++i) {
        regular_distribution_1d& row = distribution.rows[static_cast<std::size_t>(i)];
        build_distribution_1d(row, first + static_cast<std::ptrdiff_t>(i) * width, width);
        totals[static_cast<std::size_t>(i)] = row.total;
    }
    // A row whose total is 0 gets no mass here.
    build_distribution_1d(distribution.marginal, totals.data(), height);
    distribution.width = height > 0 ? width : 0;
    distribution.height = height;
}

distribution_sample_2d_t sample_distribution_2d(const regular_distribution_2d& distribution, float u0, float u1)
{
    if (distribution.rows.empty() || distribution.marginal.count <= 0)
        return distribution_sample_2d_t{0.0f, 0.0f, 0.0f};
    // The second number picks the row, the first the cell within it.
    const distribution_sample_1d_t v = sample_distribution_1d(distribution.marginal, u1);
    const std::int32_t i = std::min(v.cell, static_cast<std::int32_t>(distribution.rows.size()) - 1);
    const distribution_sample_1d_t u = sample_distribution_1d(distribution.rows[static_cast<std::size_t>(i)], u0);
    return distribution_sample_2d_t{u.x, v.x, u.pdf * v.pdf};
}

float pdf_distribution_2d(const regular_distribution_2d& distribution, float u, float v)
{
    const std::int32_t m = std::min(distribution.marginal.count, static_cast<std::int32_t>(distribution.rows.size()));
    // NaN is refused here because cell_of would place it in cell 0.
    if (m <= 0 || std::isnan(u) || std::isnan(v))
        return 0.0f;
    const std::int32_t i = cell_of(v, distribution.marginal.count);
    if (i >= m)
        return 0.0f;
    const regular_distribution_1d& row = distribution.rows[static_cast<std::size_t>(i)];
    // For an empty row cell_of could return -1.
    if (row.count <= 0)
        return 0.0f;
    const std::int32_t j = cell_of(u, row.count);
    // For rows {1, 3} and {2, 2}, the point (0.75, 0.25) gives 2 * 0.5 * 2 * 0.75 = 1.5, which is
    // the weight 3 over the mean weight 2.
    return static_cast<float>(distribution.marginal.count) * distribution.marginal.cell_mass(i) *
           static_cast<float>(row.count) * row.cell_mass(j);
}

} // namespace quorvel
