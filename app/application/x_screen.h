// A rectangle of what the X server shows, as RGB bytes, and the regions of one colour in it, for the
// end-to-end scripts' screen readers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace dorevezuvi {

struct x_screen_t {
    int left = 0, top = 0, width = 0, height = 0; // on the screen
    std::vector<unsigned char> rgb;               // rows from the top

    // Whether the pixel at (x, y) on the screen is the colour (red, green, blue); false outside.
    bool is(int x, int y, int red, int green, int blue) const
    {
        if (x < left || y < top || x >= left + width || y >= top + height)
            return false;
        const unsigned char* p = &rgb[(std::size_t(y - top) * std::size_t(width) + std::size_t(x - left)) * 3];
        return p[0] == red && p[1] == green && p[2] == blue;
    }
};

// The rectangle at (`x`, `y`) of `width` x `height` of the default display's screen, kept on it (the whole
// screen with a width of -1); false without a display or when it cannot be read.
bool grab_x_screen(x_screen_t& screen, int x = 0, int y = 0, int width = -1, int height = -1);

// A 4-connected region of a screen's cells, in the screen's own coordinates (from its top-left cell).
struct screen_region_t {
    long pixels = 0, sum_x = 0, sum_y = 0;
    int left = 0, top = 0, right = 0, bottom = 0; // inclusive
};

// The 4-connected regions of the cells of `screen` whose pixel `wanted(x, y)` takes (in screen coordinates),
// in the order of their top-left-most cell.
template <class Wanted>
std::vector<screen_region_t> screen_regions(const x_screen_t& screen, Wanted wanted)
{
    const int width = screen.width, height = screen.height;
    std::vector<char> open(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            open[std::size_t(y) * std::size_t(width) + std::size_t(x)] = wanted(screen.left + x, screen.top + y);
    std::vector<screen_region_t> regions;
    std::vector<int> stack;
    for (int start = 0; start < width * height; ++start) {
        if (!open[std::size_t(start)])
            continue;
        screen_region_t region;
        region.left = region.right = start % width;
        region.top = region.bottom = start / width;
        open[std::size_t(start)] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % width, y = at / width;
            ++region.pixels;
            region.sum_x += x;
            region.sum_y += y;
            region.left = std::min(region.left, x);
            region.right = std::max(region.right, x);
            region.top = std::min(region.top, y);
            region.bottom = std::max(region.bottom, y);
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                const std::size_t cell = std::size_t(n[1]) * std::size_t(width) + std::size_t(n[0]);
                if (n[0] >= 0 && n[1] >= 0 && n[0] < width && n[1] < height && open[cell]) {
                    open[cell] = 0;
                    stack.push_back(n[1] * width + n[0]);
                }
            }
        }
        regions.push_back(region);
    }
    return regions;
}

} // namespace dorevezuvi
