// The owner-drawn scroll bar's geometry.
#include "widgets/scroll_bar_geometry.h"

#include <algorithm>
#include <cmath>

namespace OstrandWidgets {

// Converts between content offsets and thumb positions on a track, and derives the painted shapes
// from the result. lay_out must come first, since it sets the thumb and the scale that move,
// content_offset and target_view_start build on. The thumb is the track minus the overflow, but at
// least 40 pixels: track 300 and overflow 1000 give a thumb of 40 and a scale of 1000 / 260, so
// offset 520 puts it at 135.
void scroll_geometry_t::lay_out(int length, int position, int overflow)
{
    length = std::max(length, 0);
    range = overflow;
    track_length = length;
    if (overflow <= 0) {
        thumb_start = thumb_end = 0;
        return;
    }
    const long long free_length = static_cast<long long>(length) - overflow;
    // a track no longer than the least thumb is filled by it: the thumb cannot leave the track
    const int thumb = static_cast<int>(std::min<long long>(std::max<long long>(free_length, minimum_thumb), length));
    // The divisor is the room the thumb can travel; the floor of 1 prevents a division by zero
    // when the thumb fills the track.
    scale = static_cast<double>(overflow) / std::max(length - thumb, 1);
    thumb_start = truncate_to_int(position / scale);
    // an empty track or a position beyond the range leaves no thumb rather than one of negative length
    thumb_end = std::max(clamp_to_int(std::min<long long>(static_cast<long long>(thumb_start) + thumb, length) - 1),
                         thumb_start);
}

// Keeps the drawn length: a thumb from 0 to 199 moved by 500 with limit 299 stops at 100 to 299.
// The sum is formed in 64 bits because base + delta may exceed an int.
void scroll_geometry_t::move(int delta, int base, int limit)
{
    const long long thumb = static_cast<long long>(thumb_end) - thumb_start;
    long long start = std::max<long long>(static_cast<long long>(base) + delta, 0);
    if (start + thumb > limit)
        start = limit - thumb;
    thumb_start = clamp_to_int(start);
    thumb_end = clamp_to_int(start + thumb);
}

scroll_paint_t scroll_bar_paint(const scroll_geometry_t& geometry, bool vertical, int ox, int oy, int width,
                                int height, bool hover, bool dragging, double corner_radius_setting)
{
    scroll_paint_t paint;
    // Hovering brightens the bar only if there is a thumb, whereas dragging does so regardless.
    paint.alpha = (hover && geometry.has_thumb()) || dragging ? 255 : 100;
    if (vertical)
        paint.track = {ox + (width - 1.0) * 0.5 - 1, double(oy), 2, double(height)};
    else
        paint.track = {double(ox), oy + (height - 1.0) * 0.5 - 1, double(width), 2};
    paint.thumb = geometry.has_thumb();
    if (!paint.thumb)
        return paint;
    const double extent = static_cast<double>(geometry.thumb_end) - geometry.thumb_start;
    rect_t thumb = vertical ? rect_t{double(ox), double(geometry.thumb_start), width - 1.0, extent}
                            : rect_t{double(geometry.thumb_start), double(oy), extent, height - 1.0};
    // A negative setting selects a quarter of the shorter side, so a thumb 9 pixels thick gets
    // 2.25.
    paint.corner_radius = corner_radius_setting >= 0 ? corner_radius_setting
                                                     : std::min(thumb.width, thumb.height) * 0.25;
    if (!vertical)
        thumb.width -= 1;
    paint.thumb_rect = thumb;
    return paint;
}

bool target_view_start(const scroll_geometry_t& geometry, int pixels_per_unit, int& view_start)
{
    if (pixels_per_unit <= 0)
        return false;
    view_start = truncate_to_int(std::ceil(geometry.thumb_start / static_cast<double>(pixels_per_unit) * geometry.scale));
    return true;
}

bool draws_without_alpha(bool windows, int os_major_version) { return windows && os_major_version < 6; }

} // namespace OstrandWidgets
