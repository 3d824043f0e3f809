// Grid sizes and smoothing of the image textures' importance tables.
#include "core/textures/importance_tables.h"

namespace quorvel {

// Chooses how coarsely an image is sampled and turns the sampled cells into a distribution.
// build_importance_table calls importance_grid first, fills columns x rows cells from samples x
// samples lookups each, then hands them to smoothed_distribution. An empty image returns early
// with zero columns, which that caller tests before it divides by anything.
importance_grid_t importance_grid(std::uint64_t width, std::uint64_t height)
{
    importance_grid_t grid;
    if (width == 0 || height == 0)
        return grid;
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    if (width > 512 || height > 512) {
        const float longest = std::max(fw, fh);
        // Both sides shrink by one factor, and rounding up keeps a thin image at one row or more:
        // 1000 x 300 gives 512 columns and ceil(153.6) = 154 rows.
        grid.columns = static_cast<std::int32_t>(std::ceil(512.0f * fw / longest));
        grid.rows = static_cast<std::int32_t>(std::ceil(512.0f * fh / longest));
    } else {
        grid.columns = static_cast<std::int32_t>(width);
        grid.rows = static_cast<std::int32_t>(height);
    }
    const float across = fw / static_cast<float>(grid.columns), down = fh / static_cast<float>(grid.rows);
    // Rounding up keeps neighbouring samples at most one pixel apart: 1000 / 512 = 1.95 pixels a
    // cell takes 2 samples, 0.977 apart.
    grid.samples = static_cast<std::int32_t>(std::ceil(std::max(across, down)));
    grid.sx = across / static_cast<float>(grid.samples);
    grid.sy = down / static_cast<float>(grid.samples);
    return grid;
}

std::shared_ptr<regular_distribution_2d> smoothed_distribution(const std::vector<float>& cells,
                                                               const importance_grid_t& grid,
                                                               texel_addressing addressing)
{
    const std::int32_t columns = grid.columns, rows = grid.rows;
    // Sums go to a second buffer because later cells still read their unsmoothed neighbours.
    std::vector<float> smoothed(cells.size());
    // The products add up to 16 and are not divided out; a common factor leaves the cells'
    // proportions unchanged.
    const float kernel[3] = {1.0f, 2.0f, 1.0f};
    for (std::int32_t i = 0; i < rows; ++i) {
        for (std::int32_t j = 0; j < columns; ++j) {
            float sum = 0.0f;
            for (std::int32_t k = -1; k <= 1; ++k) {
                std::int32_t row = i + k;
                if (addressing == texel_addressing::planar)
                    row = (row + rows) % rows;
                else
                    row = std::min(std::max(row, 0), rows - 1);
                const float* source = cells.data() + static_cast<std::size_t>(row) * columns;
                for (std::int32_t l = -1; l <= 1; ++l)
                    sum += kernel[k + 1] * kernel[l + 1] * source[(j + l + columns) % columns];
            }
            smoothed[static_cast<std::size_t>(i) * columns + j] = sum;
        }
    }
    auto table = std::make_shared<regular_distribution_2d>();
    build_distribution_2d(*table, smoothed.data(), smoothed.data() + smoothed.size(), columns);
    return table;
}

} // namespace quorvel
