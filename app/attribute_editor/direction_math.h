// The direction picker's arithmetic apart from its windows: elevation and azimuth of a direction, what a
// typed value or a slider makes of it, the orthographic map between the dome picture and the upper
// hemisphere, the marker, and the throttle of a drag on the dome.
#pragma once

#include <chrono>
#include <optional>

#include "object_model/sml.h"

namespace dorevezuvi {

using direction_t = sml::float3;

float degrees_to_radians(float degrees);
float radians_to_degrees(float radians);

struct angles_t {
    float theta = 0.0f; // elevation above the horizon, degrees
    float phi = 0.0f;   // azimuth from +x toward +z, degrees, 0 to 360
};
angles_t direction_to_angles(const direction_t& direction);
direction_t direction_from_angles(float theta, float phi);

// The five rows of the picker, top to bottom.
enum class direction_row { theta, phi, x, y, z };
constexpr int direction_row_count = 5;
int direction_slider_max(direction_row row);
// The row's value as its field shows it ("%.1f" for the angles, "%.3f" for the components).
float direction_row_value(direction_row row, const direction_t& direction);
const char* direction_row_format(direction_row row);
// The slider position the row takes, held to the slider's range; a NaN gives 0.
int direction_slider_position(direction_row row, const direction_t& direction);

// The direction a value typed into a row gives (the value held to the row's range).
direction_t direction_from_row(direction_row row, float value, const direction_t& stored);
// The direction a row's slider at `position` of `maximum` gives.
direction_t direction_from_slider(direction_row row, int position, int maximum, const direction_t& stored);

// The direction under the pointer (mx, my) of a dome panel of client size W x H that shows a picture of
// bw x bh; a point outside the picture's disc gives the horizon toward it. Nothing without a picture.
std::optional<direction_t> dome_direction(int mx, int my, int width, int height, int picture_width,
                                          int picture_height);

// Where the marker of a direction sits on the dome panel and the greys of its two rings; a stored
// component outside [-1, 1], or no number, is held to the picture's disc.
struct dome_marker_t {
    int x = 0, y = 0;
    int inner_grey = 0, outer_grey = 0;
};
dome_marker_t dome_marker(const direction_t& direction, int width, int height, int picture_width, int picture_height);

// A drag on the dome applies a move only when more than 100 whole milliseconds passed since the last
// applied one, on a clock that never goes back.
class drag_throttle_t {
public:
    using clock = std::chrono::steady_clock;
    bool due(clock::time_point now);
    void reset() { last_.reset(); }

private:
    std::optional<clock::time_point> last_;
};

} // namespace dorevezuvi
