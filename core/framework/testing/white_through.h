// The tests' reference for the background's white: its colour seen through a filter, integrated finely over
// the sampled wavelengths, against which a renderer's estimates of it are measured.
#pragma once

#include <array>
#include <cstddef>

#include "core/framework/wavelength_tables.h"
#include "core/framework/wavelengths.h"

namespace quorvel::testing {

// 683 x the integral of f(lambda) times the illuminant white times CIE x, y and z over the sampled range,
// by the midpoint rule at steps of 1/256 nm: the white's colour seen through a filter f.
template <class F>
std::array<double, 3> white_through(F f)
{
    std::array<double, 3> sums{};
    constexpr double step = 1.0 / 256.0;
    for (double lambda = wavelength_min + 0.5 * step; lambda < wavelength_max; lambda += step) {
        const float l = static_cast<float>(lambda);
        const double w = f(l) * illuminant_basis(basis_white).value_at(l) * step * 683.0;
        for (int row = 0; row < cie_row_count; ++row)
            sums[static_cast<std::size_t>(row)] += w * cie_table(static_cast<cie_row_t>(row)).value_at(l);
    }
    return sums;
}

} // namespace quorvel::testing
