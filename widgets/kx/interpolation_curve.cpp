// Building and evaluating keyed curves.
#include "widgets/kx/interpolation_curve.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <numeric>

namespace kx {
namespace numeric {
namespace {

// Turns stored keys into tangents and evaluates the resulting curve one cubic segment at a time.
// build_curve sorts the usable keys, settles their tangent types and writes one in and one out
// tangent per key; evaluate_curve then finds the segment around x, prepares its cubic and keeps it
// for the next call. An x outside the keys goes through evaluate_infinity, which extends the end
// or folds x back and evaluates again. The cached cubic belongs to the keys and the weighted flag
// it was made from, so a change to either needs clear_cache before the next evaluation.
constexpr double steep_slope = 5729577.948511148;
constexpr double vertical_y = 572.9577948511148;
constexpr double epsilon = 2.220446049250313e-16;

struct tangent {
    double x = 0, y = 0;
};

// near is the neighbour on the side whose type is being settled: the previous key for the in side,
// the next for the out side. build_curve writes the result back into the stored key, so a clamped
// key is tested against its neighbours once and a later build sees only flat or smooth.
template <class Key>
int32_t resolve_type(int32_t type, const Key& key, const Key* near, const Key* other)
{
    if (type == 4 || type == 5)
        return tangent_smooth;
    if (type == tangent_clamped) {
        // The test runs only with the neighbour on its own side; a clamped end key without it is smooth.
        if (!near)
            return tangent_smooth;
        // One close neighbour is enough for flat. An end key has no opposite neighbour, so near is
        // then measured twice and decides alone.
        const Key* second = other ? other : near;
        return std::fabs(double(near->y) - double(key.y)) <= 0.05 || std::fabs(double(second->y) - double(key.y)) <= 0.05
                   ? tangent_flat
                   : tangent_smooth;
    }
    // Types outside the table are taken as smooth.
    return type >= tangent_fixed && type <= tangent_step ? type : tangent_smooth;
}

// Unweighted segments use only the direction of a tangent, so its length is brought to 1: (3, 4)
// becomes (0.6, 0.8). Backward tangents are first stood upright by setting x to 0.
void normalise_unweighted(tangent& t)
{
    if (t.x < 0)
        t.x = 0;
    const double length = std::sqrt(t.x * t.x + t.y * t.y);
    // A zero tangent stays zero, both to avoid the division and because a zero out tangent marks a
    // step for evaluate_curve.
    if (length > 0) {
        t.x /= length;
        t.y /= length;
    }
    // An upright tangent gets a small x so that y / x stays finite; the quotient has the size of
    // steep_slope and the sign of y.
    if (t.x == 0 && t.y != 0) {
        t.x = 0.0001;
        t.y = std::copysign(vertical_y, t.y);
    }
}

} // namespace

// No segment has index -1, so the next evaluation that needs a cubic must compute it afresh. Keys,
// modes and is_static are left alone.
void InterpolationCurve::clear_cache()
{
    has_last_key = false;
    last_key_index = 0;
    last_key = curve_key_t{};
    last_segment = -1;
    step = false;
    linear = false;
    start = end = 0;
    std::fill(std::begin(x_cubic), std::end(x_cubic), 0.0);
    std::fill(std::begin(y_cubic), std::end(y_cubic), 0.0);
}

// A builder without keys returns before touching the curve, which keeps what it held. A builder
// whose keys are all non-finite does replace it, with a curve of no keys.
template <class T>
void InterpolationCurveBuilder<T>::build_curve(InterpolationCurve& curve)
{
    if (keys.empty())
        return;
    // Indices are sorted instead of the keys, so the stored order survives. Non-finite keys must
    // be gone before the sort, as a NaN breaks the ordering the comparison has to give; the stable
    // sort keeps keys of equal x in stored order.
    std::vector<size_t> order;
    for (size_t i = 0; i < keys.size(); ++i)
        if (std::isfinite(double(keys[i].x)) && std::isfinite(double(keys[i].y)))
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].x < keys[b].x; });

    curve.keys.assign(order.size(), curve_key_t{});
    curve.weighted = weighted;
    curve.pre_infinity = pre_infinity;
    curve.post_infinity = post_infinity;
    curve.clear_cache();

    bool is_static = true;
    for (size_t k = 0; k < order.size(); ++k) {
        key_t& key = keys[order[k]];
        const key_t* previous = k > 0 ? &keys[order[k - 1]] : nullptr;
        const key_t* next = k + 1 < order.size() ? &keys[order[k + 1]] : nullptr;
        const double x = key.x, y = key.y;

        key.in_type = resolve_type(key.in_type, key, previous, next);
        key.out_type = resolve_type(key.out_type, key, next, previous);

        // Angles are in radians. The factor 3 cancels the division by 3 in evaluate_curve, so in a
        // weighted curve weight is the distance from key to control point: weight 1 at angle 0
        // gives (3, 0) and a control point 1 to the right. Non-finite input gives the zero
        // tangent.
        auto fixed = [](double angle, double weight) {
            tangent t{3 * weight * std::cos(angle), 3 * weight * std::sin(angle)};
            return std::isfinite(t.x) && std::isfinite(t.y) ? t : tangent{};
        };
        tangent in, out;
        switch (key.in_type) {
        case tangent_fixed: in = fixed(key.in_angle, key.in_weight); break;
        case tangent_linear: in = previous ? tangent{x - previous->x, y - previous->y} : tangent{1, 0}; break;
        case tangent_flat:
            in = previous ? tangent{x - previous->x, 0} : next ? tangent{next->x - x, 0} : tangent{};
            break;
        default: break;
        }
        // A step type reaches the default branch and keeps (0, 0), which evaluate_curve reads as
        // "hold this key's value". Smooth also passes through here empty and is filled in below.
        switch (key.out_type) {
        case tangent_fixed: out = fixed(key.out_angle, key.out_weight); break;
        case tangent_linear: out = next ? tangent{next->x - x, next->y - y} : tangent{1, 0}; break;
        case tangent_flat:
            out = next ? tangent{next->x - x, 0} : previous ? tangent{x - previous->x, 0} : tangent{};
            break;
        default: break;
        }

        // A smooth tangent runs parallel to the chord between both neighbours, scaled to the width
        // of its own side. For keys (0, 0), (2, 4), (3, 3) the middle slope is 3 / 3 = 1, giving
        // in (2, 2) and out (1, 1). With one neighbour the chord to it serves both sides; a lone
        // key is horizontal.
        if (key.in_type == tangent_smooth || key.out_type == tangent_smooth) {
            tangent smooth_in{1, 0}, smooth_out{1, 0};
            if (previous && next) {
                const double width = next->x - previous->x;
                const double slope = width < 0.0001 ? steep_slope : (next->y - previous->y) / width;
                smooth_in = {x - previous->x, (x - previous->x) * slope};
                smooth_out = {next->x - x, (next->x - x) * slope};
            } else if (next) {
                smooth_in = smooth_out = {next->x - x, next->y - y};
            } else if (previous) {
                smooth_in = smooth_out = {x - previous->x, y - previous->y};
            }
            if (key.in_type == tangent_smooth)
                in = smooth_in;
            if (key.out_type == tangent_smooth)
                out = smooth_out;
        }

        // Weighted tangents keep their length, since it places the control points; only a backward
        // x is cut to 0.
        if (weighted) {
            in.x = std::max(in.x, 0.0);
            out.x = std::max(out.x, 0.0);
        } else {
            normalise_unweighted(in);
            normalise_unweighted(out);
        }

        // The curve counts as static only if neighbouring keys have equal y and no tangent rises
        // or falls. One exception is enough, because evaluate_curve answers a static curve with
        // the first key's y for every number x.
        if ((previous && y != double(previous->y)) || in.y != 0 || out.y != 0)
            is_static = false;
        curve.keys[k] = {x, y, in.x, in.y, out.x, out.y};
    }
    curve.is_static = is_static;
    curve.clear_cache();
}

// The body of build_curve is in this source file, so a builder of another coordinate type needs
// its own instantiation here to link.
template struct InterpolationCurveBuilder<double>;

// Binary search, so the keys must be in ascending x. On a miss, index is where x would be inserted
// and the segment's left key is index - 1; past the last key index equals the number of keys.
bool find_key(const InterpolationCurve& curve, double x, int32_t& index)
{
    if (curve.keys.empty()) {
        index = -1;
        return false;
    }
    auto position = std::lower_bound(curve.keys.begin(), curve.keys.end(), x,
                                     [](const curve_key_t& key, double value) { return key.x < value; });
    index = int32_t(position - curve.keys.begin());
    return position != curve.keys.end() && position->x == x;
}

double evaluate_curve(InterpolationCurve& curve, double x)
{
    const auto& keys = curve.keys;
    if (keys.empty())
        return 0;
    // Must come before the search: NaN compares false with everything, find_key would give index
    // 0, and the left key would become -1.
    if (std::isnan(x))
        return x;
    if (curve.is_static)
        return keys.front().y;
    if (x < keys.front().x)
        return curve.pre_infinity == infinity_constant ? keys.front().y : evaluate_infinity(curve, x, true);
    if (x > keys.back().x)
        return curve.post_infinity == infinity_constant ? keys.back().y : evaluate_infinity(curve, x, false);

    auto cache_key = [&](int32_t index) {
        curve.has_last_key = true;
        curve.last_key_index = index;
        curve.last_key = keys[size_t(index)];
    };
    const int32_t last = int32_t(keys.size()) - 1;
    int32_t left = -1;
    // Tries the two segments beside the cached key before searching. With keys at 0, 1, 2, 5 and
    // the key at 1 cached, x = 1.5 gives left = 1 and x = 0.5 gives left = 0, while x = 4 falls
    // through to find_key.
    if (curve.has_last_key) {
        const int32_t c = curve.last_key_index;
        if (c != last && x > keys[size_t(c)].x) {
            if (x == keys[size_t(c) + 1].x) {
                cache_key(c + 1);
                return keys[size_t(c) + 1].y;
            }
            if (keys[size_t(c) + 1].x > x)
                left = c;
        } else if (c > 0 && x < keys[size_t(c)].x) {
            if (x == keys[size_t(c) - 1].x) {
                cache_key(c - 1);
                return keys[size_t(c) - 1].y;
            }
            if (x > keys[size_t(c) - 1].x)
                left = c - 1;
        }
    }
    // x now lies between the first and last key, so a miss gives an index from 1 to last, and both
    // left and left + 1 are valid keys.
    if (left < 0) {
        int32_t index = 0;
        if (find_key(curve, x, index)) {
            cache_key(index);
            return keys[size_t(index)].y;
        }
        left = index - 1;
    }

    // The cubic, or the step flag, is recomputed only on entering another segment. last_segment
    // and the coefficients must change together.
    if (left != curve.last_segment) {
        curve.last_segment = left;
        cache_key(left);
        const curve_key_t& k0 = keys[size_t(left)];
        const curve_key_t& k1 = keys[size_t(left) + 1];
        curve.step = k0.out_x == 0 && k0.out_y == 0;
        if (!curve.step) {
            // A cubic Bezier leaves its end point with three times the offset to the control
            // point, so a third of the tangent reproduces it.
            const double control_x[4] = {k0.x, k0.x + k0.out_x / 3, k1.x - k1.in_x / 3, k1.x};
            const double control_y[4] = {k0.y, k0.y + k0.out_y / 3, k1.y - k1.in_y / 3, k1.y};
            if (curve.weighted)
                set_bezier_segment(curve, control_x, control_y);
            else
                set_hermite_segment(curve, control_x, control_y);
        }
    }
    if (curve.step)
        return keys[size_t(left)].y;
    if (curve.weighted)
        return evaluate_bezier_segment(curve, x);
    const double u = x - curve.start;
    const double* c = curve.y_cubic;
    return ((c[3] * u + c[2]) * u + c[1]) * u + c[0];
}

// Splits the distance beyond the end into whole ranges and a rest. With keys from 0 to 10, x = 24
// gives d = 1.4, offset 4 and cycles 2; x = -2 gives d = -0.2, offset 2 and cycles 1. A range of 0
// returns early, as nothing could be divided by it.
double evaluate_infinity(InterpolationCurve& curve, double x, bool left)
{
    const curve_key_t& first_key = curve.keys.front();
    const curve_key_t& last_key = curve.keys.back();
    const double first = first_key.x, last = last_key.x, range = last - first;
    if (range == 0)
        return first_key.y;
    const double d = left ? (x - first) / range : (x - last) / range;
    const double whole = std::trunc(d);
    const double offset = std::fabs(d - whole) * range;
    const double cycles = std::fabs(whole) + 1;
    const int32_t mode = left ? curve.pre_infinity : curve.post_infinity;

    // Continues along the outer tangent of the end key; one without width has no slope, so the end
    // value is held.
    if (mode == infinity_linear) {
        if (left)
            return first_key.in_x == 0 ? first_key.y : first_key.y - (first - x) * first_key.in_y / first_key.in_x;
        return last_key.out_x == 0 ? last_key.y : last_key.y + (x - last) * last_key.out_y / last_key.out_x;
    }
    if (mode != infinity_cycle && mode != infinity_cycle_offset && mode != infinity_oscillate)
        return left ? first_key.y : last_key.y;

    // Oscillation mirrors the odd cycles, starting with the first one outside the keys, and runs
    // the even ones forward: over 0 to 10, x = 12 maps to 8 and x = 24 to 4.
    const bool odd = std::fmod(cycles / 2, 1.0) != 0;
    double at;
    if (left)
        at = mode == infinity_oscillate && odd ? first + offset : last - offset;
    else
        at = mode == infinity_oscillate && odd ? last - offset : first + offset;
    double value = evaluate_curve(curve, at);
    if (mode == infinity_cycle_offset) {
        const double shift = (last_key.y - first_key.y) * cycles;
        value += left ? -shift : shift;
    }
    return value;
}

// a and b are the inner control points as fractions of the segment width. They may be moved so
// that x does not run backward, then both cubics are stored: x scaled to 0..1, y in its own units.
// A segment of no width returns with the previous coefficients still in place.
void set_bezier_segment(InterpolationCurve& curve, const double (&control_x)[4], const double (&control_y)[4])
{
    double X[4] = {control_x[0], control_x[1], control_x[2], control_x[3]};
    double Y[4] = {control_y[0], control_y[1], control_y[2], control_y[3]};
    const double width = X[3] - X[0];
    if (width == 0)
        return;
    const double a0 = (X[1] - X[0]) / width, b0 = (X[2] - X[0]) / width;
    // With inner points at exactly one and two thirds, x(t) = t and the root search can be
    // skipped. Values that round differently just take the search.
    curve.linear = a0 == 0.3333333333333333 && b0 == 0.6666666666666666;
    double a = std::max(a0, 0.0), b = std::min(b0, 1.0);
    if (a > 1 || b < -1) {
        double e = std::max(1 - b, 0.0);
        a = std::max(a, 0.0);
        // e is the second point's distance from the end, as a is the first point's from the start.
        // The expression is a quarter of the discriminant of x'(t) / 3: above 0, x has two turning
        // points.
        if ((a > 1 || e > 1) && (a - 2 + e) * a + (e - 2) * e + 1 + epsilon > 0) {
            // The square root is real only up to a = 4/3. Below that e is brought just inside the
            // two roots of the expression; from there on both points take the place where the
            // roots meet, a = 4/3 and e = 1/3.
            if (a + epsilon < 1.3333333333333333) {
                const double g = a - 2;
                const double d = std::sqrt(g * g - 4 * (a - 1) * (a - 1));
                if (e + epsilon > (d - g) / 2)
                    e = (d - g) / 2 - epsilon;
                else
                    e = std::max(e, (-g - d) / 2 + epsilon);
            } else {
                a = 1.333333333333333;
                e = 0.3333333333333331;
            }
        }
        b = 1 - e;
    }
    // Y moves in proportion to X so the handle keeps its slope. A handle with no width has no
    // slope to keep, and the guard avoids dividing by 0.
    if (a != a0) {
        X[1] = a * width + X[0];
        if (a0 != 0)
            Y[1] = (Y[1] - Y[0]) * a / a0 + Y[0];
    }
    if (b != b0) {
        X[2] = b * width + X[0];
        if (b0 != 1)
            Y[2] = Y[3] - (Y[3] - Y[2]) * (1 - b) / (1 - b0);
    }
    curve.start = X[0];
    curve.end = X[3];
    curve.x_cubic[0] = 0;
    curve.x_cubic[1] = 3 * a;
    curve.x_cubic[2] = 3 * (b - 2 * a);
    curve.x_cubic[3] = 1 - 3 * b + 3 * a;
    curve.y_cubic[0] = Y[0];
    curve.y_cubic[1] = 3 * (Y[1] - Y[0]);
    curve.y_cubic[2] = 3 * (Y[2] - 2 * Y[1] + Y[0]);
    curve.y_cubic[3] = Y[3] - 3 * Y[2] + 3 * Y[1] - Y[0];
}

// Subtracting s from the constant term turns x(t) = s into a root search. The function is -s at t
// = 0 and 1 - s at t = 1, so an x inside the segment is bracketed.
double evaluate_bezier_segment(InterpolationCurve& curve, double x)
{
    const double s = x == curve.start ? 0 : x == curve.end ? 1 : (x - curve.start) / (curve.end - curve.start);
    const double* xc = curve.x_cubic;
    const double t = curve.linear ? s : newton_rapson(xc[3], xc[2], xc[1], xc[0] - s, 0, 1, 2.220446049250313e-13, 10);
    const double* y = curve.y_cubic;
    return ((y[3] * t + y[2]) * t + y[1]) * t + y[0];
}

// Only the slopes of the handles count here, not their lengths. For dx = 1, dy = 1 and slopes 1
// and 0 the coefficients are 0, 1, 1, -1 in ascending order, and u = 0.5 gives 0.625.
void set_hermite_segment(InterpolationCurve& curve, const double (&control_x)[4], const double (&control_y)[4])
{
    const double* X = control_x;
    const double* Y = control_y;
    curve.start = X[0];
    const double m1 = X[1] == X[0] ? steep_slope : (Y[1] - Y[0]) / (X[1] - X[0]);
    const double m2 = X[3] == X[2] ? steep_slope : (Y[3] - Y[2]) / (X[3] - X[2]);
    const double dx = X[3] - X[0], dy = Y[3] - Y[0];
    curve.y_cubic[3] = ((m1 + m2) * dx - 2 * dy) / (dx * dx * dx);
    curve.y_cubic[2] = (3 * dy - 2 * m1 * dx - m2 * dx) / (dx * dx);
    curve.y_cubic[1] = m1;
    curve.y_cubic[0] = Y[0];
}

double newton_rapson(double c0, double c1, double c2, double c3, double x1, double x2, double accuracy,
                     int iteration_limit)
{
    auto f = [&](double t) { return ((c0 * t + c1) * t + c2) * t + c3; };
    auto df = [&](double t) { return (3 * c0 * t + 2 * c1) * t + c2; };
    const double fl = f(x1), fh = f(x2);
    if ((fl > 0 && fh > 0) || (fl < 0 && fh < 0))
        std::cerr << "Root must be bracketed in newton_rapson" << std::endl;
    if (fl == 0)
        return x1;
    if (fh == 0)
        return x2;
    // xl is the end where the function is negative, whichever end of the interval that is; the
    // update at the bottom of the loop keeps it so.
    double xl = fl < 0 ? x1 : x2;
    double xh = fl < 0 ? x2 : x1;
    double r = (x1 + x2) / 2;
    double previous_step = std::fabs(x2 - x1), step = previous_step;
    double value = f(r), slope = df(r);
    for (int i = 0; i < iteration_limit; ++i) {
        // Bisects when the Newton step would leave the bracket or would be more than half the step
        // before the last; otherwise takes the Newton step.
        if (((r - xh) * slope - value) * ((r - xl) * slope - value) > 0 ||
            std::fabs(2 * value) > std::fabs(previous_step * slope)) {
            previous_step = step;
            step = (xh - xl) / 2;
            r = xl + step;
            // The step is too small to change r, so further rounds could not improve it.
            if (r == xl)
                return r;
        } else {
            previous_step = step;
            step = value / slope;
            const double before = r;
            r -= step;
            if (r == before)
                return r;
        }
        if (std::fabs(step) < accuracy)
            return r;
        value = f(r);
        slope = df(r);
        if (value < 0)
            xl = r;
        else
            xh = r;
    }
    std::cerr << "Maximum number of iterations exceeded in newton_rapson" << std::endl;
    return 0;
}

} // namespace numeric
} // namespace kx
