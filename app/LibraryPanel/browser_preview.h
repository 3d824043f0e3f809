// What the node browser does with a delivered preview, and its per-size limits, without the toolkit.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace dorevezuvi {

// The five thumbnail sizes of a browser page.
inline constexpr std::array<int, 5> browser_thumbnail_sizes = {32, 64, 128, 196, 256};
// The most pictures a page keeps at each size for cells its grid does not show.
inline constexpr std::array<int, 5> browser_material_limits = {64, 32, 16, 4, 1};
inline constexpr std::array<int, 5> browser_texture_limits = {128, 64, 32, 16, 4};

// A delivered picture (rows bottom to top, RGB floats) as 8-bit RGB rows top to bottom: each channel
// trunc(clamp(v, 0, 1) x 255). Empty when the size is not positive or larger than 4096 on a side.
std::vector<unsigned char> preview_to_rgb(const std::int32_t* size, const float* pixels);

} // namespace dorevezuvi
