// Finds, for the end-to-end tests, the docked panes' captions on the X screen: each caption is a band of
// the caption grey (33, 33, 33), 12 to 32 pixels high and at least 48 wide, under the pane's border of
// (60, 60, 60), with its title at the left and its buttons at the right end. One line each, from the top left:
// "<left> <top> <width> <height> <x> <y> <buttons> <x1> ... <xn>", where x, y is the middle of the caption's
// first button (maximise, for every pane the program docks), buttons the number of buttons found and x1 to
// xn the middles of the buttons from the left (maximise, the pin, close), at the height y.
// Usage: pane_captions
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

#include "app/application/x_screen.h"

namespace {

constexpr int caption_grey = 33, border_grey = 60;

bool bright(const dorevezuvi::x_screen_t& s, int x, int y)
{
    const unsigned char* p = &s.rgb[(std::size_t(y - s.top) * std::size_t(s.width) + std::size_t(x - s.left)) * 3];
    return p[0] >= 100 || p[1] >= 100 || p[2] >= 100;
}

} // namespace

int main()
{
    dorevezuvi::x_screen_t screen;
    if (!dorevezuvi::grab_x_screen(screen)) {
        std::fprintf(stderr, "pane_captions: no X display\n");
        return 2;
    }
    const auto of_the_grey = [&](int x, int y) { return screen.is(x, y, caption_grey, caption_grey, caption_grey); };
    std::vector<dorevezuvi::screen_region_t> captions;
    for (const dorevezuvi::screen_region_t& c : dorevezuvi::screen_regions(screen, of_the_grey)) {
        const int w = c.right - c.left + 1, h = c.bottom - c.top + 1;
        // a band mostly of the grey: the title and the buttons take the rest
        int bordered = 0;
        for (int x = c.left; x <= c.right; ++x)
            bordered += screen.is(x, c.top - 1, border_grey, border_grey, border_grey);
        if (h >= 12 && h <= 32 && w >= 48 && c.pixels * 10 >= long(w) * h * 6 && bordered * 10 >= w * 9)
            captions.push_back(c);
    }
    std::sort(captions.begin(), captions.end(),
              [](const auto& a, const auto& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });

    for (const dorevezuvi::screen_region_t& c : captions) {
        // the buttons: groups of columns with bright pixels from the right end leftwards, up to the gap
        // before the title
        std::vector<std::pair<int, int>> buttons;
        int gap = 0;
        for (int x = c.right; x >= c.left; --x) {
            bool marked = false;
            for (int y = c.top; y <= c.bottom && !marked; ++y)
                marked = bright(screen, x, y);
            if (marked) {
                if (buttons.empty() || gap > 0)
                    buttons.emplace_back(x, x);
                buttons.back().first = x;
                gap = 0;
            } else if (!buttons.empty() && ++gap >= 12) {
                break;
            }
        }
        const int x = buttons.empty() ? -1 : (buttons.back().first + buttons.back().second) / 2;
        std::printf("%d %d %d %d %d %d %zu", c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1, x,
                    (c.top + c.bottom) / 2, buttons.size());
        for (auto b = buttons.rbegin(); b != buttons.rend(); ++b)
            std::printf(" %d", (b->first + b->second) / 2);
        std::printf("\n");
    }
    return 0;
}
