// Where a floating pane carried over the main window docks at one of its sides, what room each pane keeps
// when another docks, and where a docked pane floats when it is pinned out: plain arithmetic on the
// window's client area, so that it runs without a display.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

namespace dorevezuvi {

struct client_point_t {
    int x = 0, y = 0;
    bool operator==(const client_point_t& other) const { return x == other.x && y == other.y; }
};

struct area_t {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const area_t& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// "(x, y)", "(x, y) width x height" and "width x height", as a failed comparison prints them.
inline std::ostream& operator<<(std::ostream& out, const client_point_t& point)
{
    return out << '(' << point.x << ", " << point.y << ')';
}
inline std::ostream& operator<<(std::ostream& out, const area_t& area)
{
    return out << client_point_t{area.x, area.y} << ' ' << area.width << " x " << area.height;
}

// How far in from a side of a client area `across` pixels wide (or high) across that side a carried pane
// docks at it: up to 40 pixels in from its outer pixels (the help page's figure), at most a fifth of the
// area, about as deep as the toolkit's own zones along a centre pane's sides.
int side_zone_depth(int across);

// The side of a client area of `width` x `height` whose zone holds `at` (the nearest side where two zones
// meet), given as the point on its outer pixels where the toolkit's drop docks a pane at that side, at the
// height or width of `at`; nothing when `at` lies outside the area or in no side's zone.
std::optional<client_point_t> side_drop_point(client_point_t at, int width, int height);

struct extent_t {
    int width = 0, height = 0;
    bool operator==(const extent_t& other) const { return width == other.width && height == other.height; }
};
inline std::ostream& operator<<(std::ostream& out, const extent_t& extent)
{
    return out << extent.width << " x " << extent.height;
}

// The minimum of a docked pane whose kind declares `usable` (nothing: 0 x 0) and whose own minimum is
// `minimum`: its own, but never more than it declares usable, since what a kind declares decides where it
// docks; a pane's own minimum may be larger, for its floating window (an outliner's is 380 x 300, where its
// tool bar and three rows take 200 x 95). A window that declares nothing keeps its own minimum.
extent_t docked_minimum(extent_t usable, extent_t minimum);

// The smallest window a docked pane keeps when another pane docks: what its kind declares usable, or what it
// has now (`now`) where that is less, since a pane the user made smaller keeps its size; never less than
// its docked minimum. The pane that docks, which has no window there yet (no `now`), takes what it declares.
extent_t least_window(std::optional<extent_t> now, extent_t usable, extent_t minimum);

// A pane's place in a layout: its whole (caption and border included) and its window, in client pixels,
// and the smallest window it must keep.
struct pane_room_t {
    area_t whole, window;
    extent_t least;
};

// The first of `rooms` that lacks room in a client area `width` x `height`: its window smaller than it must
// keep, or its whole reaching out of the area or over another's; nothing when every pane has its room.
std::optional<std::size_t> first_squeezed(const std::vector<pane_room_t>& rooms, int width, int height);

// The proportions by which the panes of a dock, `lengths` long each (caption and border included), share
// it as they do now: their lengths times one whole factor, with which the toolkit's division gives back
// each length exactly, the factor chosen so that the proportions add up to about `scale`.
std::vector<int> proportions_for_lengths(const std::vector<int>& lengths, long long scale);

// Where the window of a pane pinned out of its dock stands on the screen: where the pane stood (`stood`, its
// caption and border included), as large, moved onto `display` where it reached past it and never above the
// top of the main window's client area `client`, over the menus. A pane larger than the display is cut to it.
area_t pinned_place(area_t stood, area_t client, area_t display);

} // namespace dorevezuvi
