// Number helpers shared by the owner-drawn controls' geometry: conversions that stay defined whatever
// sizes and values a caller passes.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>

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

// A colour channel with the given channel laid over it at opacity alpha (0..255), truncated to 0..255:
// how a translucent colour is drawn where the system draws no translucent colours.
inline int blend_channel(int under, int over, int alpha)
{
    const double value = under + (alpha / 255.0) * (over - under);
    return static_cast<int>(std::clamp(value, 0.0, 255.0));
}

// A channel lifted for a highlight: plus 60, and a channel above 194 becomes 255.
inline int light_channel(int channel) { return channel > 194 ? 255 : channel + 60; }

} // namespace OstrandWidgets
