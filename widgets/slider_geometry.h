// The owner-drawn slider without the toolkit: where the knob of a value lies, the value of a pixel, the
// shapes a paint fills, and the mouse rules that turn presses, moves and releases into notifications.
#pragma once

#include <array>
#include <vector>

#include "widgets/geometry_support.h"

namespace OstrandWidgets {

// The layout of a slider of a client size (origin ox, oy).
struct slider_geometry_t {
    int width = 0, height = 0;
    int ox = 0, oy = 0;
    int arrow_zone = 0;
    int knob_length = 10, knob_thickness = 10;
    int minimum = 0, maximum = 0;

    // Pixels the knob's start can take: U = W - 2A - knob length.
    int usable() const;
    // t of a value: 0 .. U - 1; 0 when the range or the usable length is empty.
    int knob_offset(int value) const;
    // The knob's start, relative to the client area: A + t.
    int knob_start(int value) const { return clamp_to_int(static_cast<long long>(arrow_zone) + knob_offset(value)); }
    // The value of a pixel, within the range; the minimum when the usable length is one pixel or none.
    int value_at(int pixel) const;
    box_t knob(int value) const;
    box_t track() const;
    std::array<point_t, 3> left_arrow() const;
    std::array<point_t, 3> right_arrow() const;
    // The knob of style 0, a pentagon pointing up.
    std::array<point_t, 5> pointer(const box_t& knob) const;
    // Whether a click at y lies in the band about as wide as the knob or the arrows across the middle.
    bool in_click_band(int y) const;
};

enum class slider_part { none, knob, left_arrow, right_arrow };

// The slider's value and mouse state. The toolkit's shell hands it the client size with every event and
// posts the notifications it answers.
class slider_state_t {
public:
    enum knob_style_t { pointer_knob = 0, round_knob = 1, rounded_square_knob = 2 };

    slider_state_t(int value, int minimum, int maximum) : value(value), minimum(minimum), maximum(maximum) {}

    slider_geometry_t geometry(int width, int height, int ox = 0, int oy = 0) const;
    void set_value(int v);
    void set_page_size(int page_size);

    // Left press: true when it grabs the knob (the shell captures the mouse).
    bool press(int x, int width, int height);
    // Move while dragging: true when a track notification is due.
    bool drag(int x, int width, int height, time_point_t now);
    // Left release: true when a track and a release notification follow.
    bool release(int x, int y, int width, int height);
    // What a paint lights, for the mouse at x along the slider.
    slider_part highlighted(int mouse_x, int width, int height) const;

    int value;
    int minimum, maximum;
    int page = 0;
    int arrow_zone = 0;
    int knob_style = pointer_knob;
    int knob_length = 10, knob_thickness = 10;
    bool hover = false;
    bool dragging = false;
    int press_x = 0;
    int drag_start_knob = 0;
    throttle_t track_notifications;
};

} // namespace OstrandWidgets
