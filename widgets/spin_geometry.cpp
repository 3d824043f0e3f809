// The spin control's shapes, label and mouse rules.
#include "widgets/spin_geometry.h"

#include <algorithm>
#include <cstdio>

namespace OstrandWidgets {

// Builds the spin control's four buttons, finds the one under the mouse, writes the step label and
// applies the press, drag and click rules. Presses and clicks act on the hover that update_hover
// stored, so it must be current before they run. A press becomes a drag in captured_motion once it
// has been held long enough. New values are returned for the caller to write, while click changes
// the step itself.
std::array<std::vector<point_t>, 4> spin_buttons(int width, int height)
{
    // the thirds and sixths are single-precision constants widened to double
    const double w = static_cast<double>(width) - 5, h = static_cast<double>(height) - 1;
    const double a = w * static_cast<double>(1.0f / 3.0f), b = h * static_cast<double>(1.0f / 6.0f), m = h / 2;
    return {{
        {{0, m}, {a, b}, {a, h - b}},
        {{w - a + 4, b}, {w + 4, m}, {w - a + 4, h - b}},
        {{w / 2 + 2, 0}, {w - a + 2, b}, {w - a + 2, m - 1}, {a + 2, m - 1}, {a + 2, b}},
        {{w / 2 + 2, h}, {a + 2, h - b}, {a + 2, m + 1}, {w - a + 2, m + 1}, {w - a + 2, h - b}},
    }};
}

int spin_button_at(int width, int height, int x, int y)
{
    const auto buttons = spin_buttons(width, height);
    for (int i = 0; i < 4; ++i) {
        const auto [x0, x1] = std::minmax_element(buttons[i].begin(), buttons[i].end(),
                                                  [](const point_t& p, const point_t& q) { return p.x < q.x; });
        const auto [y0, y1] = std::minmax_element(buttons[i].begin(), buttons[i].end(),
                                                  [](const point_t& p, const point_t& q) { return p.y < q.y; });
        // The bounding box decides, not the outline, so the empty corners beside an arrow's tip
        // count as part of the button.
        if (x0->x <= x && x <= x1->x && y0->y <= y && y <= y1->y)
            return i;
    }
    return no_button;
}

std::string step_label(float step, bool integer)
{
    const char* format = integer || step > 10 ? "%.0f" : "%.2G";
    // This call only measures. A negative result, meaning a formatting failure, counts as length 0
    // and leaves the bare sign.
    const int length = std::snprintf(nullptr, 0, format, static_cast<double>(step));
    std::string number(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::snprintf(number.data(), number.size(), format, static_cast<double>(step));
    number.resize(static_cast<std::size_t>(std::max(length, 0)));
    return "\u00b1" + number;
}

bool spin_state_t::press(int x, float value, time_point_t now)
{
    if (dragging || (hover != decrease_button && hover != increase_button))
        return false;
    // Each drag value is computed from this snapshot and the total travel, so rounding does not
    // build up from move to move.
    value_at_press = value;
    press_x = x;
    press_time = now;
    pressed_button = hover;
    drag_updates.reset();
    return true;
}

spin_state_t::motion_t spin_state_t::captured_motion(int x, time_point_t now)
{
    motion_t motion;
    if (!dragging && whole_milliseconds(press_time, now) > 200) {
        dragging = true;
        motion.drag_started = true;
    }
    // Checked after the start above, so the motion that begins a drag can already carry a value.
    if (dragging && drag_updates.due(now)) {
        motion.apply = true;
        motion.value = drag_value(x);
    }
    return motion;
}

float spin_state_t::drag_value(int x) const
{
    long long d = static_cast<long long>(x) - press_x;
    if (pressed_button == decrease_button)
        d = std::min(d, 0LL);
    else if (pressed_button == increase_button)
        d = std::max(d, 0LL);
    // Travel of 40 pixels with a step of 0.1 adds 40 * 0.05 * 0.1 = 0.2.
    return value_at_press + static_cast<float>(d) * 0.05f * step;
}

spin_state_t::click_t spin_state_t::click()
{
    click_t result;
    switch (hover) {
    case decrease_button:
        result = {true, -step};
        break;
    case increase_button:
        result = {true, step};
        break;
    case coarser_button:
        step = step * step_factor;
        break;
    case finer_button:
        step = step / step_factor;
        break;
    }
    // Runs on every click, even over no button, and after the amount was taken: a step of 50 with
    // a maximum of 10 still adds 50 once.
    step = std::min(std::max(step, minimum_step), maximum_step);
    return result;
}

bool spin_state_t::update_hover(int width, int height, int x, int y)
{
    const int button = spin_button_at(width, height, x, y);
    if (button == hover)
        return false;
    hover = button;
    return true;
}

} // namespace OstrandWidgets
