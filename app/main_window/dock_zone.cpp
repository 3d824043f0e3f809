// The sides' docking zones of the main window's client area, and a pinned pane's place.
#include "app/main_window/dock_zone.h"

#include <algorithm>

namespace dorevezuvi {

// Works out in whole pixels which side a carried pane docks at, how small docked panes may get and
// where a pinned pane floats. The functions share no state. side_drop_point takes its zones from
// side_zone_depth, and least_window takes its floor from docked_minimum. The docking manager's
// settle passes those least sizes to first_squeezed before it turns lengths into shares with
// proportions_for_lengths.
int side_zone_depth(int across) { return std::min(40, across / 5); }

std::optional<client_point_t> side_drop_point(client_point_t at, int width, int height)
{
    // Under 3 pixels the clamps' upper bound would fall below 1, which std::clamp does not allow.
    if (at.x < 0 || at.y < 0 || at.x >= width || at.y >= height || width < 3 || height < 3)
        return std::nullopt;
    // the toolkit takes a point on a side's outer pixels for that side only away from the corners
    const int along_x = std::clamp(at.x, 1, width - 2), along_y = std::clamp(at.y, 1, height - 2);
    struct side_t {
        int distance, depth;
        client_point_t drop;
    };
    const side_t sides[] = {{at.x, side_zone_depth(width), {0, along_y}},
                            {width - 1 - at.x, side_zone_depth(width), {width - 1, along_y}},
                            {at.y, side_zone_depth(height), {along_x, 0}},
                            {height - 1 - at.y, side_zone_depth(height), {along_x, height - 1}}};
    const side_t* nearest = nullptr;
    // The strict comparison gives a tie to the side listed first, so {0, 0} goes to the left.
    for (const side_t& side : sides)
        if (side.distance <= side.depth && (!nearest || side.distance < nearest->distance))
            nearest = &side;
    if (!nearest)
        return std::nullopt;
    return nearest->drop;
}

extent_t docked_minimum(extent_t usable, extent_t minimum)
{
    // With only one direction declared, the other's minimum drops to 0: 200 x 0 usable and 60 x 20
    // give 60 x 0.
    if (usable.width <= 0 && usable.height <= 0)
        return minimum;
    return {std::min(minimum.width, usable.width), std::min(minimum.height, usable.height)};
}

extent_t least_window(std::optional<extent_t> now, extent_t usable, extent_t minimum)
{
    extent_t least = usable;
    if (now) {
        least.width = std::min(least.width, now->width);
        least.height = std::min(least.height, now->height);
    }
    // Applied last, so that it wins over a smaller present size.
    const extent_t floor = docked_minimum(usable, minimum);
    return {std::max(least.width, floor.width), std::max(least.height, floor.height)};
}

std::optional<std::size_t> first_squeezed(const std::vector<pane_room_t>& rooms, int width, int height)
{
    const auto inside = [&](const area_t& a) {
        return a.x >= 0 && a.y >= 0 && a.x + a.width <= width && a.y + a.height <= height;
    };
    // Strict comparisons let panes share an edge: one ending at x 150 leaves room for one starting
    // there.
    const auto overlap = [](const area_t& a, const area_t& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const pane_room_t& room = rooms[i];
        if (room.window.width < room.least.width || room.window.height < room.least.height || !inside(room.whole))
            return i;
        for (std::size_t j = 0; j < rooms.size(); ++j)
            if (j != i && overlap(room.whole, rooms[j].whole))
                return i;
    }
    return std::nullopt;
}

std::vector<int> proportions_for_lengths(const std::vector<int>& lengths, long long scale)
{
    long long total = 0;
    for (const int length : lengths)
        total += std::max(0, length);
    // Half the total rounds to the nearest factor: 300 and 330 at 200000 give 200315 / 630 = 317.
    const long long factor = total > 0 ? std::max(1LL, (scale + total / 2) / total) : 1;
    std::vector<int> proportions;
    for (const int length : lengths)
        proportions.push_back(int(std::max(1, length) * factor)); // a pane of no length still grows with its dock
    return proportions;
}

area_t pinned_place(area_t stood, area_t client, area_t display)
{
    const int top = std::max(display.y, client.y), bottom = display.y + display.height;
    area_t place = stood;
    // The size is cut first, since the position below is worked out from it.
    place.width = std::max(0, std::min(place.width, display.width));
    place.height = std::max(0, std::min(place.height, bottom - top));
    place.x = std::max(display.x, std::min(place.x, display.x + display.width - place.width));
    place.y = std::max(top, std::min(place.y, bottom - place.height));
    return place;
}

} // namespace dorevezuvi
