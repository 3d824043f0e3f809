// Where a floating pane carried over the main window docks at one of its sides: plain arithmetic on the
// window's client area, so that it runs without a display.
#pragma once

#include <optional>

namespace dorevezuvi {

struct client_point_t {
    int x = 0, y = 0;
    bool operator==(const client_point_t& other) const { return x == other.x && y == other.y; }
};

// How far in from a side of a client area `across` pixels wide (or high) across that side a carried pane
// docks at it: up to 40 pixels in from its outer pixels (the help page's figure), at most a fifth of the
// area, about as deep as the toolkit's own zones along a centre pane's sides.
int side_zone_depth(int across);

// The side of a client area of `width` x `height` whose zone holds `at` (the nearest side where two zones
// meet), given as the point on its outer pixels where the toolkit's drop docks a pane at that side, at the
// height or width of `at`; nothing when `at` lies outside the area or in no side's zone.
std::optional<client_point_t> side_drop_point(client_point_t at, int width, int height);

} // namespace dorevezuvi
