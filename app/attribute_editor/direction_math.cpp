// Direction picker arithmetic.
#include "app/attribute_editor/direction_math.h"

#include <algorithm>
#include <cmath>

#include "app/attribute_editor/colour_math.h"

namespace dorevezuvi {

namespace {

// Turns a direction with y upward into elevation and azimuth and back, and applies a typed value,
// a slider position or a point on the dome picture to it. No angles are stored: an angle edit
// derives both from the given direction, replaces one and rebuilds the vector. An edit of x or z
// recomputes y from what is left of the unit length, while an edit of y rescales x and z and keeps
// their ratio. On the dome, x runs to the right and z downward. Only drag_throttle_t keeps state,
// the time of the last move it let through.
constexpr float pi = 3.14159265358979323846f;

// A NaN fails both comparisons and comes out as high, so dome_marker tests for it before calling
// this.
float hold(float x, float low, float high) { return x < low ? low : (x < high ? x : high); }

// (x, sqrt(s), z) scaled to unit length, s being what is left of 1 after x and z.
direction_t from_horizontal(float x, float z)
{
    // Inside the unit circle the three squares add up to 1 and nothing is rescaled. Outside, s is
    // held at 0: x = z = 0.8 has squared length 1.28 and becomes about (0.707, 0, 0.707) on the
    // horizon.
    const float s = hold(1.0f - x * x - z * z, 0.0f, 1.0f);
    const float length_squared = x * x + s + z * z;
    const float scale = length_squared == 0.0f ? 0.0f : 1.0f / std::sqrt(length_squared);
    return {{x * scale, std::sqrt(s) * scale, z * scale}};
}

direction_t with_elevation(float y, direction_t stored)
{
    // no horizontal part to keep (also one too small to square): the azimuth 0
    if (stored[0] * stored[0] + stored[2] * stored[2] == 0.0f)
        stored[0] = 1.0f;
    // y must lie in [0, 1], which callers ensure, or the root could be NaN. From the zenith, y =
    // 0.6 gives k = 0.8 and the direction (0.8, 0.6, 0).
    const float k = std::sqrt(1.0f - y * y) / std::sqrt(stored[0] * stored[0] + stored[2] * stored[2]);
    return {{stored[0] * k, y, stored[2] * k}};
}

} // namespace

float degrees_to_radians(float degrees) { return degrees * pi / 180.0f; }
float radians_to_degrees(float radians) { return radians * 180.0f / pi; }

angles_t direction_to_angles(const direction_t& d)
{
    // Straight up has no azimuth, so it is fixed at 0 whatever x and z hold.
    if (d[1] == 1.0f)
        return {90.0f, 0.0f};
    angles_t angles;
    // A y outside [-1, 1] makes this NaN, which direction_slider_position turns into position 0.
    angles.theta = radians_to_degrees(std::asin(d[1]));
    angles.phi = radians_to_degrees(std::atan2(d[2], d[0]));
    // atan2 gives -180 to 180; (0, 0, -1) yields -90, which becomes 270.
    if (angles.phi < 0.0f)
        angles.phi += 360.0f;
    return angles;
}

direction_t direction_from_angles(float theta, float phi)
{
    const float t = degrees_to_radians(theta), p = degrees_to_radians(phi);
    return {{std::cos(t) * std::cos(p), std::sin(t), std::cos(t) * std::sin(p)}};
}

int direction_slider_max(direction_row row) { return row == direction_row::y ? 360 : 255; }

float direction_row_value(direction_row row, const direction_t& d)
{
    const angles_t angles = direction_to_angles(d);
    switch (row) {
    case direction_row::theta: return angles.theta;
    case direction_row::phi: return angles.phi;
    case direction_row::x: return d[0];
    case direction_row::y: return d[1];
    case direction_row::z: return d[2];
    }
    return 0.0f;
}

const char* direction_row_format(direction_row row)
{
    return row == direction_row::theta || row == direction_row::phi ? "%.1f" : "%.3f";
}

int direction_slider_position(direction_row row, const direction_t& d)
{
    const angles_t angles = direction_to_angles(d);
    const float high = float(direction_slider_max(row));
    float f = 0.0f;
    switch (row) {
    case direction_row::theta: f = angles.theta / 90.0f; break;
    case direction_row::phi: f = angles.phi / 360.0f; break;
    // Maps -1 to 1 onto 0 to 1. An x of 0 falls at 127.5 of 255 and rounds up to 128.
    case direction_row::x: f = (d[0] + 1.0f) * 0.5f; break;
    case direction_row::y: f = d[1]; break;
    case direction_row::z: f = (d[2] + 1.0f) * 0.5f; break;
    }
    return round_half_up(f * high, high);
}

direction_t direction_from_row(direction_row row, float value, const direction_t& stored)
{
    const angles_t kept = direction_to_angles(stored);
    switch (row) {
    case direction_row::theta: return direction_from_angles(hold(value, 0.0f, 90.0f), kept.phi);
    // At the zenith the kept elevation is 90 and its cosine practically 0, so a new azimuth leaves
    // the direction where it is.
    case direction_row::phi: return direction_from_angles(kept.theta, hold(value, 0.0f, 360.0f));
    case direction_row::x: return from_horizontal(hold(value, -1.0f, 1.0f), stored[2]);
    case direction_row::y: return with_elevation(hold(value, 0.0f, 1.0f), stored);
    case direction_row::z: return from_horizontal(stored[0], hold(value, -1.0f, 1.0f));
    }
    return stored;
}

direction_t direction_from_slider(direction_row row, int position, int maximum, const direction_t& stored)
{
    const float v = float(position), high = float(std::max(maximum, 1));
    const angles_t kept = direction_to_angles(stored);
    switch (row) {
    case direction_row::theta: return direction_from_angles(v * 90.0f / high, kept.phi);
    case direction_row::phi: return direction_from_angles(kept.theta, v * 360.0f / high);
    // No position of 255 gives exactly 0: 128 yields about 0.004, so reading a slider back does
    // not restore the component it was set from.
    case direction_row::x: return from_horizontal(hold(2.0f * v / high - 1.0f, -1.0f, 1.0f), stored[2]);
    case direction_row::y: return with_elevation(hold(v / high, 0.0f, 1.0f), stored);
    case direction_row::z: return from_horizontal(stored[0], hold(2.0f * v / high - 1.0f, -1.0f, 1.0f));
    }
    return stored;
}

std::optional<direction_t> dome_direction(int mx, int my, int width, int height, int picture_width, int picture_height)
{
    if (picture_width <= 0 || picture_height <= 0)
        return std::nullopt; // no picture, no map
    // Measured from the pixel's centre and scaled to make the picture's edge 1: mx = 84 on a panel
    // 170 wide with a picture 150 wide gives -0.5 * 2 / 150, or -1/150.
    float u = (float(mx) + 0.5f - float(width) * 0.5f) * (2.0f / float(picture_width));
    float v = (float(my) + 0.5f - 0.5f * float(height)) * (2.0f / float(picture_height));
    const float t = hold(1.0f - u * u - v * v, 0.0f, 1.0f);
    const float y = std::sqrt(t), h = std::sqrt(1.0f - t);
    // Inside the disc h equals the distance from the centre, so the scale is about 1; outside h is
    // 1 and the point is pulled in to the rim. The test avoids 0 / 0 at the exact centre.
    if (h > 0.0f) {
        const float scale = h / std::sqrt(u * u + v * v);
        u *= scale;
        v *= scale;
    }
    return direction_t{{u, y, v}};
}

dome_marker_t dome_marker(const direction_t& d, int width, int height, int picture_width, int picture_height)
{
    // Converting a NaN or a huge float to int is undefined, so components are made finite and
    // bounded before the casts below.
    const auto component = [](float c) { return std::isnan(c) ? 0.0f : hold(c, -1.0f, 1.0f); };
    const float y = std::isnan(d[1]) ? 0.0f : hold(d[1], 0.0f, 1.0f);
    dome_marker_t marker;
    marker.x = width / 2 + int(float(picture_width) * component(d[0]) * 0.5f);
    marker.y = height / 2 + int(float(picture_height) * component(d[2]) * 0.5f);
    // The rings take opposite greys: at the zenith the inner is 0 and the outer 255, at the
    // horizon the reverse.
    marker.inner_grey = int((1.0f - y) * 255.0f);
    marker.outer_grey = int(y * 255.0f);
    return marker;
}

bool drag_throttle_t::due(clock::time_point now)
{
    if (last_) {
        if (now < *last_)
            return false;
        // The cast drops fractions, so 100.999 ms counts as 100 and is refused. A refusal leaves
        // last_ alone, so the wait runs from the last accepted move.
        if (std::chrono::duration_cast<std::chrono::milliseconds>(now - *last_).count() <= 100)
            return false;
    }
    last_ = now;
    return true;
}

} // namespace dorevezuvi
