// The owner-drawn slider's geometry and mouse rules.
#include "widgets/slider_geometry.h"

#include <algorithm>

namespace OstrandWidgets {

// Maps slider values to client pixels and back, builds the shapes a paint fills, and turns mouse
// events into value changes. The state copies its settings into a fresh slider_geometry_t for each
// event, so nothing has to be refreshed when the client size changes. A press records where it
// happened and whether it grabbed the knob; drag and release work from that record, so they rely
// on the press having come first.
int slider_geometry_t::usable() const
{
    return clamp_to_int(static_cast<long long>(width) - 2LL * arrow_zone - knob_length);
}

int slider_geometry_t::knob_offset(int value) const
{
    const long long last = static_cast<long long>(usable()) - 1;
    // an empty range or a slider too short for its knob keeps the knob at the start
    if (maximum == minimum || last <= 0)
        return 0;
    // Both operands become doubles before the subtraction, so a range from INT_MIN to INT_MAX does
    // not overflow int. Value 128 of 0 to 255 with last = 189 gives 94.87, cut to 94.
    const double t = (static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum) * last;
    return static_cast<int>(std::max<long long>(std::min<long long>(truncate_to_int(t), last), 0));
}

int slider_geometry_t::value_at(int pixel) const
{
    const long long last = static_cast<long long>(usable()) - 1;
    double v = minimum;
    // Inverse of the knob's start: pixel 100 behind a 10-pixel arrow zone with last = 169 gives 90
    // / 169 * 255 = 135.8, cut to 135.
    if (last > 0)
        v = (static_cast<double>(pixel) - arrow_zone) / last * (static_cast<double>(maximum) - minimum) + minimum;
    return std::max(std::min(truncate_to_int(v), maximum), minimum);
}

box_t slider_geometry_t::knob(int value) const
{
    return {clamp_to_int(static_cast<long long>(ox) + knob_start(value)),
            clamp_to_int(static_cast<long long>(oy) + height / 2 - knob_thickness / 2), knob_length, knob_thickness};
}

box_t slider_geometry_t::track() const
{
    return {clamp_to_int(static_cast<long long>(ox) + knob_length / 2 + arrow_zone), clamp_to_int(static_cast<long long>(oy) + height / 2),
            usable(), 1};
}

std::array<point_t, 3> slider_geometry_t::left_arrow() const
{
    // The halving happens in integers before the result becomes a double: height 21 with zone 10
    // gives 5, not 5.5.
    const double v = (static_cast<long long>(height) - arrow_zone) / 2, a = arrow_zone;
    return {{{double(ox), oy + double(arrow_zone / 2) + v}, {ox + a - 2, oy + v}, {ox + a - 2, oy + a + v}}};
}

std::array<point_t, 3> slider_geometry_t::right_arrow() const
{
    const double v = (static_cast<long long>(height) - arrow_zone) / 2, a = arrow_zone;
    return {{{double(ox) + width - 2, oy + double(arrow_zone / 2) + v},
             {double(ox) + width - a + 1, oy + v},
             {double(ox) + width - a + 1, oy + a + v}}};
}

std::array<point_t, 5> slider_geometry_t::pointer(const box_t& k) const
{
    const double x = k.x, y = k.y, w = k.width, h = k.height;
    const double shoulder = y + h - 1 - 2.0 * (k.height / 3);
    return {{{x, y + h - 1}, {x + w, y + h - 1}, {x + w, shoulder}, {double((2LL * k.x + k.width) / 2), y}, {x, shoulder}}};
}

bool slider_geometry_t::in_click_band(int y) const
{
    const long long band = std::max({arrow_zone, knob_length, knob_thickness});
    // Height 40 with a band of 10 gives margin 15, so y from 15 to 25 passes, both ends included.
    // A band taller than the control makes the margin zero or negative, and then every row passes.
    const long long margin = (height - band) / 2;
    return margin <= y && y <= height - margin;
}

slider_geometry_t slider_state_t::geometry(int width, int height, int ox, int oy) const
{
    slider_geometry_t g;
    g.width = width;
    g.height = height;
    g.ox = ox;
    g.oy = oy;
    g.arrow_zone = arrow_zone;
    g.knob_length = knob_length;
    g.knob_thickness = knob_thickness;
    g.minimum = minimum;
    g.maximum = maximum;
    return g;
}

void slider_state_t::set_value(int v) { value = std::max(std::min(v, maximum), minimum); }

void slider_state_t::set_page_size(int page_size)
{
    page = page_size;
    if (page_size > 0)
        arrow_zone = 10;
}

bool slider_state_t::press(int x, int width, int height)
{
    // Stored before the hit test because release needs it for arrow and track clicks, which are
    // the presses that return false here.
    press_x = x;
    const slider_geometry_t g = geometry(width, height);
    const long long start = g.knob_start(value);
    if (x < start || x > start + knob_length - 1)
        return false;
    drag_start_knob = static_cast<int>(start);
    dragging = true;
    track_notifications.reset();
    return true;
}

bool slider_state_t::drag(int x, int width, int height, time_point_t now)
{
    if (!dragging)
        return false;
    // The new knob start is the old one plus the mouse's travel, so the knob does not jump to the
    // pointer: grabbed at 5 with its start at 0, a move to 105 asks for the value of pixel 100.
    value = geometry(width, height).value_at(clamp_to_int(static_cast<long long>(x) - press_x + drag_start_knob));
    return track_notifications.due(now);
}

bool slider_state_t::release(int x, int y, int width, int height)
{
    const slider_geometry_t g = geometry(width, height);
    if (dragging) {
        dragging = false;
        value = g.value_at(clamp_to_int(static_cast<long long>(x) - press_x + drag_start_knob));
        return true;
    }
    if (!g.in_click_band(y))
        return false;
    // The part is chosen by where the press was, not by where the button came up.
    if (press_x < arrow_zone)
        value = clamp_to_int(std::max<long long>(minimum, static_cast<long long>(value) - page));
    else if (press_x > static_cast<long long>(width) - arrow_zone)
        value = clamp_to_int(std::min<long long>(maximum, static_cast<long long>(value) + page));
    else
        value = g.value_at(press_x);
    return true;
}

slider_part slider_state_t::highlighted(int mouse_x, int width, int height) const
{
    if (!hover)
        return slider_part::none;
    if (dragging)
        return slider_part::knob;
    const slider_geometry_t g = geometry(width, height);
    const long long knob_x = g.knob(value).x;
    // Both comparisons are strict, so a 10-pixel knob starting at 10 lights for 11 to 19, while
    // press also accepts 10.
    if (knob_x < mouse_x && mouse_x < knob_x + knob_length)
        return slider_part::knob;
    if (mouse_x < arrow_zone)
        return slider_part::left_arrow;
    if (mouse_x > static_cast<long long>(width) - arrow_zone)
        return slider_part::right_arrow;
    return slider_part::none;
}

} // namespace OstrandWidgets
