// Number helpers shared by the owner-drawn controls' geometry: conversions that stay defined whatever
// sizes and values a caller passes.
#pragma once

#include <algorithm>
#include <climits>
#include <chrono>
#include <cmath>
#include <optional>

namespace OstrandWidgets {

// Truncates toward zero and holds the result to the range of int; not a number gives 0.
inline int truncate_to_int(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// An int from a wider sum or difference, held to the range of int.
inline int clamp_to_int(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// A rectangle in fractional pixels, as the graphics context draws it.
struct rect_t {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const rect_t& a, const rect_t& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

// A rectangle of whole pixels.
struct box_t {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const box_t& a, const box_t& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

struct point_t {
    double x = 0, y = 0;
    friend bool operator==(const point_t& a, const point_t& b) { return a.x == b.x && a.y == b.y; }
};

// A colour channel with the given channel laid over it at opacity alpha (0..255), truncated to 0..255:
// how a translucent colour is drawn where the system draws no translucent colours.
inline int blend_channel(int under, int over, int alpha)
{
    const double value = under + (alpha / 255.0) * (over - under);
    return static_cast<int>(std::clamp(value, 0.0, 255.0));
}

// A channel lifted for a highlight: plus 60, and a channel above 194 becomes 255.
inline int light_channel(int channel) { return channel > 194 ? 255 : channel + 60; }

// The controls' microsecond clock.
using time_point_t = std::chrono::steady_clock::time_point;

// Whole milliseconds from one time to a later one.
inline long long whole_milliseconds(time_point_t from, time_point_t to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Lets a live notification of a drag through when more than the interval (whole milliseconds) has passed
// since the last one it let through; the first of a drag always passes.
class throttle_t {
public:
    explicit throttle_t(long long interval_ms = 100) : interval_ms_(interval_ms) {}
    bool due(time_point_t now)
    {
        if (last_ && whole_milliseconds(*last_, now) <= interval_ms_)
            return false;
        last_ = now;
        return true;
    }
    // A new drag starts.
    void reset() { last_.reset(); }

private:
    long long interval_ms_;
    std::optional<time_point_t> last_;
};

} // namespace OstrandWidgets
