// The icon outline.
#include "app/GraphEditor/icon_outline.h"

#include <algorithm>
#include <vector>

namespace GraphEditor {

void outline_pixels(int width, int height, std::uint8_t* rgb, const std::uint8_t* alpha,
                    const std::array<std::uint8_t, 3>& outline)
{
    // counted on the alpha alone, so shading one pixel does not change its neighbours' counts
    std::vector<int> transparent_neighbours(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height &&
                        alpha[static_cast<std::size_t>(ny) * width + nx] == 0)
                        ++count;
                }
            transparent_neighbours[static_cast<std::size_t>(y) * width + x] = count;
        }
    for (std::size_t i = 0; i < transparent_neighbours.size(); ++i) {
        const int b = transparent_neighbours[i];
        if (alpha[i] == 0 || b == 0)
            continue;
        const double f = std::min(1.0, 0.25 * b);
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = static_cast<std::uint8_t>(outline[c] * f + rgb[3 * i + c] * (1 - f));
    }
}

} // namespace GraphEditor
