// Fixed-size vectors of 2, 3 and 4 components; stored as their components in order, nothing else.
#pragma once

#include <boost/serialization/level.hpp>
#include <boost/serialization/tracking.hpp>

namespace kx {
namespace math {

// Small component vectors that start at zero, compare component by component and pass through a
// Boost archive in declaration order. Comparison is exact, with no tolerance, so a floating-point
// vector holding a NaN is unequal even to itself.
template <class T>
struct vec2 {
    T x{}, y{};
    vec2() = default;
    vec2(T x_, T y_) : x(x_), y(y_) {}
    bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const vec2& o) const { return !(*this == o); }
    template <class Archive>
    void serialize(Archive& archive, const unsigned int) { archive & x & y; }
};

template <class T>
struct vec3 {
    T x{}, y{}, z{};
    vec3() = default;
    vec3(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
    bool operator==(const vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const vec3& o) const { return !(*this == o); }
    // The same function saves and loads, since & writes or reads depending on the archive.
    // Changing the order of the components would make existing archives load into the wrong ones.
    template <class Archive>
    void serialize(Archive& archive, const unsigned int) { archive & x & y & z; }
};

template <class T>
struct vec4 {
    T x{}, y{}, z{}, w{};
    vec4() = default;
    vec4(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
    bool operator==(const vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const vec4& o) const { return !(*this == o); }
    template <class Archive>
    void serialize(Archive& archive, const unsigned int) { archive & x & y & z & w; }
};

} // namespace math
} // namespace kx
