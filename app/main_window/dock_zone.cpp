// The sides' docking zones of the main window's client area.
#include "app/main_window/dock_zone.h"

#include <algorithm>

namespace dorevezuvi {

int side_zone_depth(int across) { return std::min(40, across / 5); }

std::optional<client_point_t> side_drop_point(client_point_t at, int width, int height)
{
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
    for (const side_t& side : sides)
        if (side.distance <= side.depth && (!nearest || side.distance < nearest->distance))
            nearest = &side;
    if (!nearest)
        return std::nullopt;
    return nearest->drop;
}

} // namespace dorevezuvi
