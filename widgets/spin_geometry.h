// The spin control without the toolkit: its four buttons' shapes, the button under the mouse, the step
// label, and the rules of clicks, drags and step changes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "widgets/geometry_support.h"

namespace OstrandWidgets {

enum spin_button_t { no_button = -1, decrease_button = 0, increase_button = 1, coarser_button = 2, finer_button = 3 };

// The buttons' polygons for a client size, in button order.
std::array<std::vector<point_t>, 4> spin_buttons(int width, int height);
// The first button whose bounding box (ends included) holds the point, or no_button.
int spin_button_at(int width, int height, int x, int y);
// "±" and the step: "%.0f" for integer steps or steps above 10, else "%.2G".
std::string step_label(float step, bool integer);

// The spin control's step and mouse state. The value itself belongs to the owner: the state answers
// what to write, the shell calls the owner's getter and setter.
class spin_state_t {
public:
    spin_state_t(float step, float step_factor, float minimum_step, float maximum_step)
        : step(step), step_factor(step_factor), minimum_step(minimum_step), maximum_step(maximum_step)
    {
    }

    // Left press with the owner's value: true when it may become a drag (the shell captures the mouse);
    // only decrease and increase take presses, and none while a drag runs.
    bool press(int x, float value, time_point_t now);
    struct motion_t {
        bool drag_started = false; // the shell shows the sizing cursor
        bool apply = false;        // the shell writes value, not final
        float value = 0;
    };
    // Move with the mouse captured and the left button down.
    motion_t captured_motion(int x, time_point_t now);
    // The value a drag to x gives: one step per 20 pixels, only toward the pressed button's side.
    float drag_value(int x) const;
    // A click on release: what to add to the owner's value (decrease and increase: the step as it stood),
    // after which the coarser and finer buttons change the step and it is held to its limits.
    struct click_t {
        bool changes_value = false;
        float amount = 0;
    };
    click_t click();
    // Hover from a mouse position; true when it changed.
    bool update_hover(int width, int height, int x, int y);

    float step, step_factor, minimum_step, maximum_step;
    int hover = no_button;
    bool dragging = false;
    float value_at_press = 0;
    int press_x = 0;
    int pressed_button = no_button;
    time_point_t press_time{};
    throttle_t drag_updates;
};

} // namespace OstrandWidgets
