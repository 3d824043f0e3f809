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
    std::vector<dorevezuvi::screen_region_t> regions;
    const auto of_the_colour = [&](int x, int y) { return screen.is(x, y, red, green, blue); };
    for (const auto& region : dorevezuvi::screen_regions(screen, of_the_colour))
        if (region.pixels >= smallest)
            regions.push_back(region);
    std::stable_sort(regions.begin(), regions.end(), [](const auto& a, const auto& b) { return a.pixels > b.pixels; });
    for (const auto& r : regions)
        std::printf("%ld %ld %ld %d %d %d %d\n", left + r.sum_x / r.pixels, top + r.sum_y / r.pixels, r.pixels, left + r.left,
                    top + r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    return 0;
}
