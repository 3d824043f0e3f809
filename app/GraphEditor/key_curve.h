// A curve y = f(x) through keys with tangents, each segment a cubic Bezier curve in x and y: the
// S-shaped line an edge draws between its two points.
#pragma once

#include <cstdint>
#include <vector>

namespace GraphEditor {

// What the curve is built from. Kind 0, the only one used, is a fixed tangent given by an angle (radians)
// and a weight.
struct key_descriptor_t {
    float x, y;
    std::int32_t in_kind, out_kind;
    float in_angle, in_weight, out_angle, out_weight;
};

class key_curve_t {
public:
    struct key_t {
        float x, y;
        float in_dx, in_dy;
        float out_dx, out_dy;
    };

    // Keys from descriptors in ascending x; a descriptor at an x already present is dropped.
    void build(const std::vector<key_descriptor_t>& descriptors);
    float evaluate(float x);
    const std::vector<key_t>& keys() const { return keys_; }

    // The t in [0, 1] where a3 t³ + a2 t² + a1 t = s, by a safeguarded Newton iteration.
    static float solve(float a1, float a2, float a3, float s);

private:
    std::size_t find_segment(float x);

    std::vector<key_t> keys_;
    bool weighted_ = false;
    std::size_t last_key_ = 0;
    std::int64_t cached_segment_ = -1;
    float x0_ = 0, x1_ = 0;
    float a_[4] = {}, b_[4] = {};
};

} // namespace GraphEditor
