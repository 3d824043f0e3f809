// Axis-aligned boxes and bounding spheres of the scene and its geometry.
#pragma once

#include <cmath>

#include "core/framework/vector.h"

namespace quorvel {

// Minimum and maximum corner. The empty box has minimum +infinity and maximum −infinity; any box whose
// minimum exceeds its maximum on some axis counts as empty.
struct alignas(16) bounding_box_t {
    vector4_t minimum{INFINITY, INFINITY, INFINITY, INFINITY};
    vector4_t maximum{-INFINITY, -INFINITY, -INFINITY, -INFINITY};

    bool empty() const { return minimum.x > maximum.x || minimum.y > maximum.y || minimum.z > maximum.z; }
    void extend(const vector4_t& point)
    {
        minimum = min(minimum, point);
        maximum = max(maximum, point);
    }
    void extend(const bounding_box_t& box)
    {
        minimum = min(minimum, box.minimum);
        maximum = max(maximum, box.maximum);
    }
};

struct alignas(16) bounding_sphere_t {
    vector4_t centre{0.0f, 0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

// Centre (minimum + maximum)/2 and the distance from it to the maximum corner; centre 0 and radius 0 for
// an empty box.
inline bounding_sphere_t sphere_around(const bounding_box_t& box)
{
    bounding_sphere_t sphere;
    if (box.empty())
        return sphere;
    sphere.centre = (box.minimum + box.maximum) * 0.5f;
    sphere.radius = std::sqrt(length_squared3(sphere.centre - box.maximum));
    return sphere;
}

} // namespace quorvel
