// The soft outline of a node-type icon: edge pixels of the shape shade towards the outline colour by
// how many of their eight neighbours are transparent.
#pragma once

#include <array>
#include <cstdint>

namespace GraphEditor {

// For every pixel with alpha above 0 and b > 0 fully transparent neighbours inside the picture, each of
// red, green and blue becomes outline × f + value × (1 − f) with f = min(1, b / 4), truncated.
void outline_pixels(int width, int height, std::uint8_t* rgb, const std::uint8_t* alpha,
                    const std::array<std::uint8_t, 3>& outline);

} // namespace GraphEditor
