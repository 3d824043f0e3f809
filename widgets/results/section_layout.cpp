// The section-line charts' arithmetic (see section_layout.h).
#include "widgets/results/section_layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace kx {
namespace heat_conduction_2d {
namespace {

// A width read from the record: a NaN, an infinity or a negative value counts as nothing.
double usable_width(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

} // namespace

// Material i belongs to column i + 1, so a run from a to i becomes the half-open range (a + 1, i +
// 2). For materials A B B B C the result is (0,0), (1,2), (2,5), (5,6).
void group_layers(const std::vector<Material>& materials, std::vector<layer_group>& groups)
{
    groups.clear();
    groups.emplace_back(0, 0);
    const std::int64_t n = std::int64_t(materials.size());
    std::int64_t a = 0;
    while (a < n) {
        std::int64_t i = a;
        // The first layer is kept apart by a > 0 and the last by the bound n - 2. The count is
        // signed, so n - 2 may go below zero for short lists without wrapping.
        if (a > 0)
            while (i < n - 2 && materials[std::size_t(i)] == materials[std::size_t(i + 1)])
                ++i;
        groups.emplace_back(std::int32_t(a + 1), std::int32_t(i + 2));
        a = i + 1;
    }
}

void group_layers(const SectionElementResultsInput& record, std::vector<layer_group>& groups)
{
    group_layers(record.materials, groups);
}

void compute_columns(int chart_width, double total_width, const std::vector<double>& values,
                     const std::vector<double>& real_widths, std::int32_t width_type, std::int32_t& sum,
                     const std::vector<layer_group>& groups, std::vector<std::int32_t>& weights,
                     std::vector<float>& scales)
{
    // Column 0 is not drawn, so fewer than two values leave nothing to lay out. The output
    // arguments then keep whatever the caller had in them.
    const std::size_t n = values.size();
    if (n < 2)
        return;
    const double w = chart_width;
    // Weights stay small enough that their sum fits its int32 however many columns there are.
    const double weight_cap = std::max(1.0, double(std::numeric_limits<std::int32_t>::max() / 2) / double(n));
    std::int64_t total = 0;
    weights.assign(n, 0);
    std::vector<double> t(n, 0.0);
    double s = 0;
    // The section width that one chart pixel stands for: a total of 3 on 300 pixels gives 0.01, so
    // a value of 1 weighs 100.
    const double pixels_per_weight = total_width / w;
    for (std::size_t k = 1; k < n; ++k) {
        // Real widths are indexed by layer, one behind the column number, while values are indexed
        // by column.
        const double v = usable_width(width_type == width_real ? (k - 1 < real_widths.size() ? real_widths[k - 1] : 0)
                                                               : values[k]);
        t[k] = v;
        s += v;
        const double weight = v / pixels_per_weight;
        // The comparison is written so that a NaN, as from 0 / 0 with a zero total width, falls to
        // weight 1. An infinite weight is cut to the cap before the cast.
        weights[k] = std::int32_t(weight >= 1 ? std::min(weight, weight_cap) : 1);
        total += weights[k];
    }
    // The limit is fixed before either end is raised. Widths 0.01 and 0.99 give m = 0.05, the
    // first is raised to it and s becomes 1.04.
    const double m = 0.05 * s;
    for (std::size_t k : {std::size_t(1), n - 1})
        if (t[k] < m) {
            s += m - t[k];
            t[k] = m;
        }
    // Taken from the total before any raising, so both ends get the same minimum.
    const std::int32_t outer_minimum = std::int32_t(std::max<std::int64_t>(total / 20, 1));
    for (std::size_t k = 1; k < n; ++k) {
        const std::int32_t minimum = k == 1 || k == n - 1 ? outer_minimum : 1;
        if (weights[k] < minimum) {
            total += minimum - weights[k];
            weights[k] = minimum;
        }
    }
    sum = std::int32_t(total);
    scales.assign(weights.size(), 1.0f);
    // A single column keeps scale 1, so its drawn width is its weight.
    if (weights.size() < 3)
        return;
    if (width_type == width_even) {
        // Three entries are not inner groups: the leading (0, 0), the first layer and the last
        // one.
        const std::size_t inner = groups.size() > 3 ? groups.size() - 3 : 1;
        // The average weight of an inner group. Scaling each inner group to it gives them all the
        // same drawn width, which its columns split by weight.
        const float h = float(total - weights[1] - weights[n - 1]) / float(inner);
        for (std::size_t g = 1; g < groups.size(); ++g) {
            // Group bounds come from the caller, so they are cut to the columns that exist; a
            // range that ends up reversed runs no loop.
            const std::size_t first = std::size_t(std::max(groups[g].first, 0));
            const std::size_t end = std::min(std::size_t(std::max(groups[g].second, 0)), n);
            std::int64_t group_total = 0;
            for (std::size_t k = first; k < end; ++k)
                group_total += weights[k];
            const bool outer = g == 1 || g == groups.size() - 1;
            const double scale = outer || group_total <= 0 ? w / double(total) : w / double(total) * h / double(group_total);
            for (std::size_t k = first; k < end; ++k)
                scales[k] = float(scale);
        }
        return;
    }
    // Without any width to share, every column keeps its share of the weights.
    const bool shares = s > 0 && std::isfinite(s);
    // Dividing by the weight cancels it again in column_width, so the drawn width is t / s * w and
    // does not suffer from the weight's rounding.
    for (std::size_t k = 1; k < n; ++k)
        scales[k] = float(shares ? (1.0 / weights[k]) * (t[k] / s) * w : w / double(total));
}

double column_width(const std::vector<std::int32_t>& weights, const std::vector<float>& scales, std::size_t k)
{
    if (k >= weights.size() || k >= scales.size())
        return 0;
    const double width = double(weights[k]) * double(scales[k]);
    return std::isfinite(width) ? width : 0;
}

int to_pixel(double value)
{
    constexpr double limit = 1 << 24;
    // Tested before the clamp, which lets a NaN through, and converting that to int is undefined.
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, -limit, limit));
}

value_axis_t make_value_axis(const std::vector<const std::vector<double>*>& series, int top, int height, int margin)
{
    value_axis_t axis;
    // Starting with the bounds crossed lets lowest > highest mean that no finite value was found.
    double lowest = DBL_MAX, highest = -DBL_MAX;
    for (const std::vector<double>* values : series)
        for (double v : *values)
            if (std::isfinite(v)) {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
    // Both rows are set before the early return, since row() answers with middle on an axis
    // without values.
    axis.bottom = to_pixel(double(top) + height - margin - 1);
    axis.middle = to_pixel(double(top) + margin + (double(height) - 2.0 * margin) / 2);
    if (lowest > highest)
        return axis;
    // The upper end is widened first and the lower end then uses the widened range: 0 to 100
    // becomes -5.25 to 105.
    axis.max = highest + 0.05 * (highest - lowest);
    axis.min = lowest - 0.05 * (axis.max - lowest);
    const double range = axis.max - axis.min;
    axis.scale = (double(height) - 2.0 * margin) / range;
    // Catches a zero range, whose scale is a division by zero, and one that overflowed to
    // infinity.
    axis.flat = !(range > 0 && std::isfinite(range) && std::isfinite(axis.scale));
    return axis;
}

bool value_axis_t::row(double value, int& y) const
{
    if (!std::isfinite(value))
        return false;
    if (flat) {
        y = middle;
        return true;
    }
    y = to_pixel(double(bottom) - std::trunc((value - min) * scale));
    return true;
}

int sample_x(int i, int n, double a, double b)
{
    if (n < 3)
        return to_pixel(b);
    // With 5 samples over 100 to 400, segment 1 ends at 1 / 3 * 300 + 100 = 200 and segment 3
    // exactly at 400.
    return to_pixel(std::trunc(double(i) / double(n - 2) * (b - a) + a));
}

std::pair<int, int> place_label_box(int w, int h, int centre, int y, label_state_t& state, int rect_x, int rect_width)
{
    // Pixel values: anything beyond the pixel limits is taken at the limit, so no sum overflows.
    for (int* value : {&w, &h, &centre, &y, &state.right, &state.top, &state.bottom, &rect_x, &rect_width})
        *value = to_pixel(*value);
    int x = std::max(centre - w / 2, rect_x);
    // Comes after the left limit and wins over it, so a label wider than the rectangle sticks out
    // on the left.
    if (x + w > rect_x + rect_width - 1)
        x = rect_x + rect_width - w - 1;
    int bottom = y + h;
    // Only the previous label's right edge is known, so the test suits labels placed from left to
    // right.
    if (x < state.right && y < state.bottom && state.top < bottom) {
        // A previous label reaching at least as low sends the new one above it, otherwise below:
        // against rows 50 to 62, a 12 high label at 50 moves to 38.
        y = state.bottom >= bottom ? state.top - h : state.bottom;
        bottom = y + h;
    }
    state.right = x + w;
    state.top = y;
    state.bottom = bottom;
    return {x, y};
}

int slider_step(int position, int minimum, int maximum, int steps, double* fraction)
{
    const double range = double(maximum) - double(minimum);
    const double t = range > 0 ? std::clamp(double(position) / range, 0.0, 1.0) : 0.0;
    if (fraction)
        *fraction = t;
    // The fraction is already stored at this point, so a caller gets it even when there are no
    // steps.
    if (steps <= 0)
        return 0;
    const float scaled = float(double(steps) * t);
    double index = std::floor(scaled);
    // Halves round up: 125 of 1000 with 4 steps gives 0.5 and selects step 1, while 124 stays at
    // step 0. The full position gives 4 and is cut to 3 below.
    if (scaled - index >= 0.5f)
        ++index;
    return int(std::min(index, double(steps - 1)));
}

} // namespace heat_conduction_2d
} // namespace kx
