// Importance tables of image textures: the image reduced to at most 512 x 512 cells of luminance samples
// (each at least 1e-4; in the lat-long table weighted by sin(pi v)), smoothed by a 3 x 3 binomial kernel
// and made into a 2-D distribution, so that environments and emitters sample a texture by brightness.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/lights/distribution.h"
#include "core/textures/texel_lookup.h"

namespace quorvel {

// Cells of a table and the luminance samples in each: e x e samples a cell, sx and sy pixels apart.
struct importance_grid_t {
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t samples = 0;
    float sx = 0.0f;
    float sy = 0.0f;
};

// The grid of a width x height image; an image without pixels has none (all zero).
importance_grid_t importance_grid(std::uint64_t width, std::uint64_t height);

// The smoothed cell weights (columns x rows, row after row) made into a table; columns wrap, rows wrap in
// the planar table and are held at the borders in the lat-long table.
std::shared_ptr<regular_distribution_2d> smoothed_distribution(const std::vector<float>& cells,
                                                               const importance_grid_t& grid,
                                                               texel_addressing addressing);

// The table of an image: uniform over one cell for an image without pixels. Throws memory_allocation_failed
// or std::bad_alloc, having changed nothing.
template <class Pixel>
std::shared_ptr<regular_distribution_2d> build_importance_table(const ImageT<Pixel>& image, float gamma,
                                                                texel_addressing addressing)
{
    const std::uint64_t width = image.width(), height = image.height();
    const importance_grid_t grid = importance_grid(width, height);
    if (grid.columns == 0) {
        const float one = 1.0f;
        auto table = std::make_shared<regular_distribution_2d>();
        build_distribution_2d(*table, &one, &one + 1, 1);
        return table;
    }
    const std::int64_t e = grid.samples;
    const std::int64_t sample_columns = grid.columns * e, sample_rows = grid.rows * e;
    // Non-finite texels (HDR files carry them) count as the floor, and no sample may exceed a bound that
    // keeps every cell, row and marginal sum finite.
    const float ceiling = 1e20f / (static_cast<float>(e) * static_cast<float>(e));
    const bool powered = !(gamma == 1.0f);
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);

    std::vector<texel_detail::axis_t> columns(static_cast<std::size_t>(sample_columns));
    for (std::int64_t c = 0; c < sample_columns; ++c)
        columns[c] = texel_detail::repeating_axis((0.5f + grid.sx * static_cast<float>(c)) / fw, width);
    std::vector<float> cells(static_cast<std::size_t>(grid.columns) * grid.rows, 0.0f);
    const __m128 weights = _mm_setr_ps(0.3f, 0.59f, 0.11f, 0.0f);
    for (std::int64_t r = 0; r < sample_rows; ++r) {
        const float v = (0.5f + grid.sy * static_cast<float>(r)) / fh;
        const texel_detail::axis_t row = row_axis(v, height, addressing);
        const float row_weight = addressing == texel_addressing::latlong ? std::sin(3.1415927f * v) : 1.0f;
        float* cell_row = cells.data() + (r / e) * grid.columns;
        for (std::int64_t c = 0; c < sample_columns; ++c) {
            __m128 colour = bilinear_at(image, columns[c], row);
            if (powered)
                colour = pow4(colour, gamma);
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, _mm_mul_ps(colour, weights));
            float l = ((lanes[0] + lanes[1]) + lanes[2]) * row_weight;
            // NaN fails both tests and counts as the floor
            l = l >= 1e-4f ? l : 1e-4f;
            l = l <= ceiling ? l : ceiling;
            cell_row[c / e] += l;
        }
    }
    return smoothed_distribution(cells, grid, addressing);
}

} // namespace quorvel
