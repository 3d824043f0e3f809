// Finds, for the end-to-end tests, the places on the X screen that show one exact colour inside a rectangle:
// every 4-connected region of at least `smallest` pixels, one line each, largest first:
// "<centre x> <centre y> <pixels> <left> <top> <width> <height>" in screen coordinates. The graph canvas
// paints node bodies in one grey and selected ones in another, which is how a test finds a node to take.
// The colour is a grey (one value) or red,green,blue.
// Usage: screen_regions <x> <y> <width> <height> <grey | red,green,blue> [smallest]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/application/x_screen.h"

namespace {

struct region_t {
    long pixels = 0, sum_x = 0, sum_y = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: screen_regions <x> <y> <width> <height> <grey | red,green,blue> [smallest]\n");
        return 2;
    }
    const int x0 = std::atoi(argv[1]), y0 = std::atoi(argv[2]);
    int red = 0, green = 0, blue = 0;
    if (std::sscanf(argv[5], "%d,%d,%d", &red, &green, &blue) != 3)
        green = blue = red; // one value: a grey
    const long smallest = argc == 7 ? std::atol(argv[6]) : 40;
    // the rectangle, kept on the screen
    dorevezuvi::x_screen_t screen;
    if (!dorevezuvi::grab_x_screen(screen, x0, y0, std::max(0, std::atoi(argv[3])), std::max(0, std::atoi(argv[4])))) {
        std::fprintf(stderr, "screen_regions: no X display, or its screen could not be read\n");
        return 2;
    }
    const int left = screen.left, top = screen.top, width = screen.width, height = screen.height;
    if (width <= 0 || height <= 0)
        return 0;
    std::vector<char> wanted(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            wanted[std::size_t(y) * width + x] = screen.is(left + x, top + y, red, green, blue);

    std::vector<region_t> regions;
    std::vector<int> stack;
    for (int start = 0; start < width * height; ++start) {
        if (!wanted[std::size_t(start)])
            continue;
        region_t region;
        region.left = region.right = start % width;
        region.top = region.bottom = start / width;
        wanted[std::size_t(start)] = 0;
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
            for (const auto& n : next)
                if (n[0] >= 0 && n[1] >= 0 && n[0] < width && n[1] < height && wanted[std::size_t(n[1]) * width + n[0]]) {
                    wanted[std::size_t(n[1]) * width + n[0]] = 0;
                    stack.push_back(n[1] * width + n[0]);
                }
        }
        if (region.pixels >= smallest)
            regions.push_back(region);
    }
    std::stable_sort(regions.begin(), regions.end(), [](const region_t& a, const region_t& b) { return a.pixels > b.pixels; });
    for (const region_t& r : regions)
        std::printf("%ld %ld %ld %d %d %d %d\n", left + r.sum_x / r.pixels, top + r.sum_y / r.pixels, r.pixels, left + r.left,
                    top + r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    return 0;
}
