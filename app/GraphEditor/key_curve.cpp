// The edge's key curve.
#include "app/GraphEditor/key_curve.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace GraphEditor {

// Turns angle-and-weight descriptors into sorted keys and evaluates y at a given x. For an x
// between two keys, evaluate finds the segment, derives cubic polynomials for x and y from its two
// keys, solves the first for t and puts t into the second. The last segment and its coefficients
// are remembered, so evaluating changes the object and concurrent calls need a lock. Building
// again discards that memory.
void key_curve_t::build(const std::vector<key_descriptor_t>& descriptors)
{
    std::vector<key_descriptor_t> sorted;
    for (const key_descriptor_t& descriptor : descriptors) {
        // The first descriptor at an x wins. Distinct x values also keep the segment span, a
        // divisor in evaluate, from being zero.
        if (std::any_of(sorted.begin(), sorted.end(), [&](const key_descriptor_t& d) { return d.x == descriptor.x; }))
            continue;
        // The list is sorted after every pass, so its last element has the largest x and one
        // comparison is enough.
        const bool out_of_order = !sorted.empty() && descriptor.x < sorted.back().x;
        sorted.push_back(descriptor);
        if (out_of_order)
            std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    }
    keys_.clear();
    for (const key_descriptor_t& d : sorted) {
        // Tangents are stored at three times the Bezier handle, and evaluate divides by 3 again.
        // Weight 2 at angle 0 gives the tangent (6, 0) and a handle 2 long.
        key_t key{d.x, d.y, 3 * d.in_weight * std::cos(d.in_angle), 3 * d.in_weight * std::sin(d.in_angle),
                  3 * d.out_weight * std::cos(d.out_angle), 3 * d.out_weight * std::sin(d.out_angle)};
        // A tangent pointing backwards in x is made vertical, so no handle leaves its key on the
        // wrong side.
        key.in_dx = std::max(key.in_dx, 0.0f);
        key.out_dx = std::max(key.out_dx, 0.0f);
        keys_.push_back(key);
    }
    weighted_ = true;
    last_key_ = 0;
    // Segment numbers repeat between builds, so without this reset the old coefficients would be
    // used for new keys.
    cached_segment_ = -1;
}

std::size_t key_curve_t::find_segment(float x)
{
    // the key found last time and its neighbours first
    for (std::size_t candidate : {last_key_, last_key_ + 1, last_key_ == 0 ? last_key_ : last_key_ - 1})
        if (candidate + 1 < keys_.size() && keys_[candidate].x < x && x < keys_[candidate + 1].x)
            return last_key_ = candidate;
    // Needs x strictly between the first and last key, which evaluate ensures. Keys at 0, 10, 20,
    // 30, 40 and x = 25 narrow (0, 4) to (2, 4), then (2, 3), giving segment 2.
    std::size_t low = 0, high = keys_.size() - 1;
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        (keys_[middle].x < x ? low : high) = middle;
    }
    return last_key_ = low;
}

float key_curve_t::evaluate(float x)
{
    if (keys_.empty())
        return 0.0f;
    // NaN fails every comparison, so it is caught here before the segment search.
    if (x < keys_.front().x || std::isnan(x))
        return keys_.front().y;
    if (x > keys_.back().x)
        return keys_.back().y;
    for (const key_t& key : keys_)
        if (key.x == x)
            return key.y;
    const std::size_t segment = find_segment(x);
    const key_t& left = keys_[segment];
    const key_t& right = keys_[segment + 1];
    if (cached_segment_ != static_cast<std::int64_t>(segment)) {
        const float p0x = left.x, p0y = left.y;
        const float p1x = left.x + left.out_dx / 3, p1y = left.y + left.out_dy / 3;
        const float p2x = right.x - right.in_dx / 3, p2y = right.y - right.in_dy / 3;
        const float p3y = right.y;
        const float span = right.x - left.x;
        // Handle positions as fractions of the span, so x runs from 0 to 1. With 1/3 and 2/3 the
        // coefficients become 1, 0, 0 and t equals s.
        const float u1 = (p1x - p0x) / span, u2 = (p2x - p0x) / span;
        a_[0] = 0;
        a_[1] = 3 * u1;
        a_[2] = 3 * (u2 - 2 * u1);
        a_[3] = 1 - 3 * u2 + 3 * u1;
        b_[0] = p0y;
        b_[1] = 3 * (p1y - p0y);
        b_[2] = 3 * (p2y - 2 * p1y + p0y);
        b_[3] = p3y - 3 * p2y + 3 * p1y - p0y;
        x0_ = left.x;
        x1_ = right.x;
        cached_segment_ = static_cast<std::int64_t>(segment);
    }
    const float s = (x - x0_) / (x1_ - x0_);
    const float t = solve(a_[1], a_[2], a_[3], s);
    return b_[0] + t * (b_[1] + t * (b_[2] + t * b_[3]));
}

float key_curve_t::solve(float a1, float a2, float a3, float s)
{
    auto g = [&](float t) { return ((a3 * t + a2) * t + a1) * t - s; };
    auto slope = [&](float t) { return (3 * a3 * t + 2 * a2) * t + a1; };
    // The coefficients from evaluate add up to 1, so these are -s and 1 - s, with opposite signs
    // for s between 0 and 1.
    const float g0 = g(0.0f), g1 = g(1.0f);
    if ((g0 > 0 && g1 > 0) || (g0 < 0 && g1 < 0))
        std::cerr << "Root must be bracketed in newton_rapson\n";
    if (g0 == 0)
        return 0.0f;
    if (g1 == 0)
        return 1.0f;
    // Here low is the end where g is negative, not the smaller t, so the half step below can be
    // negative.
    float low = g0 < 0 ? 0.0f : 1.0f, high = g0 < 0 ? 1.0f : 0.0f;
    float t = 0.5f, step = 1.0f, previous_step = 1.0f;
    float value = g(t), derivative = slope(t);
    for (int round = 0; round < 10; ++round) {
        float next, new_step;
        // Bisects when a Newton step would leave the bracket or is more than half the step before
        // last. A zero slope with a non-zero value also comes here, which avoids the division.
        if (((t - high) * derivative - value) * ((t - low) * derivative - value) > 0 ||
            std::fabs(2 * value) > std::fabs(previous_step * derivative)) {
            new_step = (high - low) / 2;
            next = low + new_step;
            if (next == low)
                return next;
        } else {
            new_step = value / derivative;
            next = t - new_step;
            if (next == t)
                return next;
        }
        value = g(next);
        derivative = slope(next);
        (value < 0 ? low : high) = next;
        if (std::fabs(new_step) < 0.00011920929f)
            return next;
        previous_step = step;
        step = new_step;
        t = next;
    }
    std::cerr << "Maximum number of iterations exceeded in newton_rapson\n";
    return 0.0f;
}

} // namespace GraphEditor
