// The plot's layout: areas, transform, polylines, value labels, axis legends, the expand icon and the
// hover readout, all without a device context.
#include "widgets/plots/plot_layout.h"

#include <algorithm>
#include <boost/format.hpp>
#include <cfloat>
#include <cmath>
#include <limits>

namespace OstrandWidgets {
namespace {

// Far outside any window, and within what the drawing library's fixed-point coordinates take.
constexpr double screen_limit = double(1 << 22);

// The cast keeps the value because the callers pass bounds that fit an int; the arithmetic before
// it is done in long long.
int clamp_int(long long value, long long low, long long high) { return int(std::min(std::max(value, low), high)); }

// -min and 1 / range of one axis; an empty range keeps its infinite offset, so nothing maps on screen.
void axis_transform(double low, double high, float& offset, float& scale)
{
    const double negated = -low;
    // Compared before the cast, since converting a double beyond the float range is undefined.
    // Without any finite point low is DBL_MAX, so the offset becomes minus infinity.
    offset = negated > FLT_MAX ? std::numeric_limits<float>::infinity()
             : negated < -FLT_MAX ? -std::numeric_limits<float>::infinity()
                                  : float(negated);
    const double range = high - low;
    // A range that is empty or too narrow to divide by gets scale 0. With a finite offset the
    // points then land on the left or bottom edge; with an infinite one the product is NaN, which
    // screen_coordinate sends off screen.
    scale = range > 1.1920928955078125e-7 ? float(1.0 / range) : 0.0f;
}

void widen(double value, double& low, double& high)
{
    low = std::min(low, value);
    high = std::max(high, value);
}

bool finite_point(const kx::math::vec2<float>& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

} // namespace

// Null units select the SI entry. Otherwise the reference points into the caller's object and
// lives no longer than it does.
const kx::unit_system_t& plot_units(const unit_system_ptr& units)
{
    return units ? *units : kx::get_unit_table().at(L"SI");
}

// A size of 0 or less becomes 1, and the limit of 500 keeps the heights derived from it small.
int plot_font_height(const PlotDescriptorGUIControlInput& input) { return std::min(std::max(input.font_height, 1), 500); }

wxRect deflate_rect(const wxRect& rect, int amount)
{
    wxRect out = rect;
    // Each axis shrinks on its own. Length 10 with amount 4 gives start + 4 and length 2; with
    // amount 6 it collapses to length 0 at start + 5 instead of turning negative. The product is
    // taken in long long so that it cannot overflow.
    auto shrink = [amount](int& start, int& length) {
        if (2LL * amount > length) {
            start += length / 2;
            length = 0;
        } else {
            start += amount;
            length -= 2 * amount;
        }
    };
    shrink(out.x, out.width);
    shrink(out.y, out.height);
    return out;
}

plot_areas layout_plot_areas(const wxRect& whole, int font_height, bool has_title, std::size_t legend_count)
{
    // The halving is an integer division, so heights 16 and 17 both give lines of 24.
    const long long line_height = 3LL * (font_height / 2);
    const int margin = std::max(whole.width / 40, whole.height / 40);
    plot_areas areas;
    long long plot_y = whole.y, plot_height = whole.height;
    if (has_title) {
        plot_y += 2LL * font_height;
        plot_height -= 2LL * font_height;
    }
    const long long count = (long long)std::min<std::size_t>(legend_count, std::size_t(1) << 30);
    // Two lines more than there are legends. Example: 400 x 300 at the origin, font height 16, a
    // title and two legends. The title takes 32, the band 4 * 24 = 96, which leaves a plot height
    // of 172.
    const int band = clamp_int((count + 2) * line_height, 0, 1 << 28);
    plot_height -= band;
    // Half the int range for position and size, so that later sums such as plot.y + plot.height
    // still fit an int.
    const int low = std::numeric_limits<int>::min() / 2, high = std::numeric_limits<int>::max() / 2;
    areas.plot = wxRect(whole.x, clamp_int(plot_y, low, high), whole.width, clamp_int(plot_height, low, high));
    // Placed from the plot before its margin is taken off, so this must come before the deflation.
    // In the example the band starts at 32 + 172 - 1 = 203; the margin of 10 then makes the plot
    // (10, 42, 380, 152).
    areas.legend_band = wxRect(whole.x, clamp_int(plot_y + plot_height - 1, low, high), whole.width, band);
    areas.plot = deflate_rect(areas.plot, margin);
    return areas;
}

plot_transform compute_plot_transform(const PlotDescriptorGUIControlInput& input)
{
    // The bounds start inverted, so the first finite point sets both ends of each axis.
    double min_x = DBL_MAX, max_x = -DBL_MAX, min_y = DBL_MAX, max_y = -DBL_MAX;
    auto take = [&](const kx::math::vec2<float>& point) {
        if (!finite_point(point))
            return; // a gap, not a part of the range
        widen(point.x, min_x, max_x);
        widen(point.y, min_y, max_y);
    };
    for (const PlotCurve& curve : input.curves)
        for (const auto& point : curve.points)
            take(point);
    // Marker positions widen the range like curve points. Axis legend values do not, so their
    // lines may fall outside the plot.
    for (const PlotValue& value : input.values)
        take(value.position);
    plot_transform transform;
    axis_transform(min_x, max_x, transform.x_offset, transform.x_scale);
    axis_transform(min_y, max_y, transform.y_offset, transform.y_scale);
    return transform;
}

int screen_coordinate(double value)
{
    // Tested first because a NaN would pass through the limits unchanged or not, depending on
    // argument order, and converting it to int is undefined. Infinities are handled by the limits
    // below.
    if (std::isnan(value))
        return int(screen_limit);
    return int(std::min(std::max(value, -screen_limit), screen_limit));
}

wxPoint map_to_screen(const plot_transform& transform, const wxRect& plot, double x, double y)
{
    const double sx = (x + transform.x_offset) * transform.x_scale * plot.width + plot.x;
    // Screen y grows downwards, hence the subtraction from the bottom edge. With plot (10, 42,
    // 380, 152) and both axes running from 0 to 4, the data point (1, 1) maps to x = 95 + 10 = 105
    // and y = 194 - 38 = 156.
    const double sy = plot.height + plot.y - (y + transform.y_offset) * transform.y_scale * plot.height;
    return wxPoint(screen_coordinate(sx), screen_coordinate(sy));
}

bool screen_to_data_x(const plot_transform& transform, const wxRect& plot, double screen_x, float& data_x)
{
    // Pixels per data unit. It is 0 for a plot without width or an axis with scale 0, where no
    // inverse exists and data_x is left alone. In the example above it is 95, and screen x 105
    // gives back 1.
    const double span = double(plot.width) * transform.x_scale;
    if (span == 0 || !std::isfinite(span))
        return false;
    data_x = float((screen_x - plot.x) / span - transform.x_offset);
    return true;
}

plot_zero_lines zero_lines(const plot_transform& transform, const wxRect& plot)
{
    const wxPoint zero = map_to_screen(transform, plot, 0, 0);
    plot_zero_lines lines;
    lines.x = zero.x;
    lines.y = zero.y;
    // Both ends count as inside, with one pixel of slack before the near one. A smallest value of
    // 0 maps exactly to plot.y + plot.height, so a strict test there would lose the axis line.
    lines.horizontal = plot.y - 1 <= zero.y && zero.y <= plot.y + plot.height;
    lines.vertical = plot.x - 1 <= zero.x && zero.x <= plot.x + plot.width;
    return lines;
}

void map_curve_points(const PlotDescriptorGUIControlInput& input, PlotDescriptorGUIControlPrecomputation& record)
{
    // A polyline holds a curve's finite points back to back, and its runs tell how many belong
    // together. Points A, B, NaN, C give three screen points and the runs 2 and 1; the runs add up
    // to the polyline's size.
    record.curve_polylines.assign(input.curves.size(), {});
    record.curve_runs.assign(input.curves.size(), {});
    for (std::size_t c = 0; c < input.curves.size(); ++c) {
        const auto& points = input.curves[c].points;
        auto& polyline = record.curve_polylines[c];
        auto& runs = record.curve_runs[c];
        polyline.reserve(points.size());
        std::size_t run = 0;
        for (const auto& point : points) {
            if (!finite_point(point)) {
                // Gaps at the start or next to each other would otherwise add runs of length 0.
                if (run)
                    runs.push_back(run);
                run = 0;
                continue;
            }
            polyline.push_back(map_to_screen(record.transform, record.plot_area, point.x, point.y));
            ++run;
        }
        if (run)
            runs.push_back(run);
    }
}

bool place_value_label(plot_label_index& index, int x, int y, int width, int height, int widest)
{
    // Sums in long long, as the coordinates may lie far off screen. With x = 200 and widest = 50,
    // a column at 150 ends at 200 at most, so the search starts beyond it. This needs `widest` to
    // be no smaller than any width already in the index.
    const long long right = (long long)x + width, left_reach = (long long)x - widest;
    const long long top = (long long)y - height - 1, bottom = (long long)y + height;
    // The first label of a column at or below top - 1 that overlaps [y, y + height) vertically.
    auto overlapping_label = [&](const std::map<int, int>& column) -> const std::pair<const int, int>* {
        auto label = column.lower_bound(clamp_int(top, INT_MIN, INT_MAX));
        if (label == column.end() || !(label->first < bottom && (long long)label->first + height > y))
            return nullptr;
        return &*label;
    };
    // Columns left of x - widest cannot reach x: no label there is wider than `widest`.
    auto candidate = index.upper_bound(clamp_int(left_reach, INT_MIN, INT_MAX));
    for (; candidate != index.end() && candidate->first <= right; ++candidate) {
        // Walk down from the candidate to the first column with a label in the new one's rows.
        for (auto probe = candidate;; --probe) {
            if (probe->first <= left_reach)
                break;
            if (const auto* label = overlapping_label(probe->second)) {
                // Strict comparisons let labels touch: for x = 200 a label at 170 with width 30
                // fits, while one with width 40 collides.
                if (probe->first < right && (long long)probe->first + label->second > x)
                    return false;
                break;
            }
            // Tested before --probe runs, because the first element of a map has no predecessor.
            if (probe == index.begin())
                break;
        }
    }
    // Only accepted labels are entered, so a hidden label never blocks a later one, and earlier
    // values take precedence.
    index[x][y] = width;
    return true;
}

void layout_value_labels(const PlotDescriptorGUIControlInput& input, const unit_system_ptr& units,
                         const text_extent_function& extent, PlotDescriptorGUIControlPrecomputation& record)
{
    const std::size_t count = input.values.size();
    // The five arrays are sized alike, so index i means the same value in each, skipped ones
    // included.
    record.value_points.assign(count, wxPoint());
    record.value_label_sizes.assign(count, wxSize());
    record.value_label_texts.assign(count, wxString());
    record.value_label_shown.assign(count, true);
    record.value_marker_shown.assign(count, true);
    const kx::unit_system_t& system = plot_units(units);
    plot_label_index index;
    int widest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const PlotValue& value = input.values[i];
        if (!finite_point(value.position)) {
            // A position that is not finite hides marker and label; a collision further down hides
            // the label alone.
            record.value_label_shown[i] = record.value_marker_shown[i] = false;
            continue;
        }
        const std::wstring unit_label = kx::get_unit_label(system, value.unit);
        const double shown_value = kx::convert_unit_value(system, value.value, value.unit);
        const wxPoint point = map_to_screen(record.transform, record.plot_area, value.position.x, value.position.y);
        record.value_points[i] = point;
        // The format was checked when parsed: one floating directive, or none. An empty format
        // leaves just a space and the unit.
        wxString text = wxString::Format(wxString(value.format), shown_value);
        text << " " << wxString(unit_label);
        int width = 0, height = 0;
        extent(text, width, height);
        // Must grow before the label is placed, since place_value_label relies on it to limit its
        // search to the left.
        widest = std::max(widest, width);
        record.value_label_texts[i] = text;
        record.value_label_sizes[i] = wxSize(width, height);
        record.value_label_shown[i] = place_value_label(index, point.x, point.y, width, height, widest);
    }
}

wxString axis_legend_label(PlotAxisLegend& legend, const unit_system_ptr& units)
{
    // Without a unit the legend shows its text and the value does not appear. With one, the number
    // and unit label replace the text: a converted value of 2.5 under "%.2f" reads "2.50", a space
    // and the label.
    if (legend.unit.empty()) {
        legend.label = legend.text;
        return wxString(legend.label);
    }
    const kx::unit_system_t& system = plot_units(units);
    const std::wstring unit_label = kx::get_unit_label(system, legend.unit);
    const double shown = kx::convert_unit_value(system, legend.axis_value, legend.unit);
    // The format was checked when the input was parsed: one floating directive, so this cannot throw.
    legend.label = (boost::wformat(legend.format) % shown).str() + L" " + unit_label;
    return wxString(legend.label);
}

void layout_axis_legends(PlotDescriptorGUIControlInput& input, const unit_system_ptr& units,
                         const text_extent_function& extent, PlotDescriptorGUIControlPrecomputation& record)
{
    const std::size_t count = input.axis_legends.size();
    // Two slots per legend: the line's ends at 2i and 2i + 1, and in the boxes the label's
    // rectangle followed by the line's. Legends skipped below keep zeros there, so the shown flag
    // must be read first.
    record.axis_legend_lines.assign(2 * count, wxPoint());
    record.axis_legend_boxes.assign(2 * count, wxRect());
    record.axis_legend_label_y.assign(count, 0);
    record.axis_legend_label_shown.assign(count, false);
    const wxRect& plot = record.plot_area;
    for (std::size_t i = 0; i < count; ++i) {
        PlotAxisLegend& legend = input.axis_legends[i];
        // Built before the checks that may skip the legend, so its stored label is refreshed even
        // when nothing is drawn.
        const wxString label = axis_legend_label(legend, units);
        int width = 0, height = 0;
        extent(label, width, height);
        const bool vertical = legend.axis == 0;
        if ((!vertical && legend.axis != 1) || !std::isfinite(legend.axis_value))
            continue;
        // The value is passed for both coordinates; only the one that belongs to the legend's axis
        // is used.
        const wxPoint at = map_to_screen(record.transform, plot, legend.axis_value, legend.axis_value);
        wxPoint from, to;
        int label_y = 0;
        bool inside = false;
        if (vertical) {
            inside = plot.x - 1 <= at.x && at.x <= plot.x + plot.width;
            from = wxPoint(at.x, plot.y);
            to = wxPoint(at.x, plot.y + plot.height);
            label_y = plot.y;
        } else {
            inside = plot.y - 1 <= at.y && at.y <= plot.y + plot.height;
            from = wxPoint(plot.x, at.y);
            to = wxPoint(plot.x + plot.width, at.y);
            // The label sits on top of its line: a line at 156 with a text height of 14 puts the
            // label at 142.
            label_y = at.y - height;
        }
        if (!inside)
            continue;
        record.axis_legend_lines[2 * i] = from;
        record.axis_legend_lines[2 * i + 1] = to;
        record.axis_legend_boxes[2 * i] = wxRect(from.x, label_y, width, height);
        // The constructor from two corners includes both, so a vertical line gives a box one pixel
        // wide rather than an empty one.
        record.axis_legend_boxes[2 * i + 1] = wxRect(from, to);
        record.axis_legend_label_y[i] = label_y;
        record.axis_legend_label_shown[i] = true;
    }
}

void compute_plot_layout(const plot_input_ptr& input, const unit_system_ptr& units, const wxRect& whole,
                         const text_extent_function& extent, PlotDescriptorGUIControlPrecomputation& record)
{
    // A record is filled once. A new size, input or unit system needs a fresh record or a cleared
    // flag; a null input leaves the record uncomputed.
    if (record.computed || !input)
        return;
    const int font_height = plot_font_height(*input);
    record.whole = whole;
    const plot_areas areas = layout_plot_areas(whole, font_height, !input->title.empty(), input->legends.size());
    record.plot_area = areas.plot;
    record.legend_band = areas.legend_band;
    record.title_y = whole.y + font_height / 3;
    // Plot area and transform must be stored before the three steps below, which map their points
    // through them.
    record.transform = compute_plot_transform(*input);
    map_curve_points(*input, record);
    layout_value_labels(*input, units, extent, record);
    layout_axis_legends(*input, units, extent, record);
    // Set last, so an exception on the way leaves the record marked as not computed.
    record.computed = true;
}

plot_rgb plot_colour_rgb(const plot_colour& colour)
{
    auto component = [](float value) -> unsigned char {
        // Rounds halves up: 0.5 gives 127.5 + 0.5 = 128. The limits are applied before the cast,
        // as converting an out-of-range value is undefined. Alpha is not used.
        const double scaled = std::floor(double(value) * 255.0 + 0.5);
        if (!(scaled > 0))
            return 0; // NaN too
        return scaled >= 255 ? 255 : (unsigned char)scaled;
    };
    return {component(colour.x), component(colour.y), component(colour.z)};
}

plot_expand_icon expand_icon_geometry(const wxRect& client)
{
    plot_expand_icon icon;
    icon.size = std::min(client.width, client.height) / 30;
    // The minimum of 3 keeps `inner` at 1 or more, so the arrow heads do not collapse.
    if (icon.size <= 3)
        icon.size = 3;
    // For a client of 400 x 300 at the origin the size is 10, which puts the centre at (399 - 15,
    // 15) = (384, 15) with an inner distance of 3.
    icon.centre_x = client.x + client.width - 1 - 3 * (icon.size / 2);
    icon.centre_y = client.y + 3 * (icon.size / 2);
    icon.inner = icon.size / 3;
    return icon;
}

std::array<std::pair<wxPoint, wxPoint>, 12> expand_icon_lines(const plot_expand_icon& icon)
{
    // Four shafts come first, then two head strokes per tip. In that example the left shaft runs
    // from x = 381 to 374, and its head strokes go from (374, 15) to (377, 12) and (377, 18).
    const int cx = icon.centre_x, cy = icon.centre_y, s = icon.size, m = icon.inner;
    return {{
        {{cx - m, cy}, {cx - s, cy}},
        {{cx + m, cy}, {cx + s, cy}},
        {{cx, cy - m}, {cx, cy - s}},
        {{cx, cy + m}, {cx, cy + s}},
        {{cx - s, cy}, {cx - s + m, cy - m}},
        {{cx - s, cy}, {cx - s + m, cy + m}},
        {{cx + s, cy}, {cx + s - m, cy - m}},
        {{cx + s, cy}, {cx + s - m, cy + m}},
        {{cx, cy - s}, {cx - m, cy - s + m}},
        {{cx, cy - s}, {cx + m, cy - s + m}},
        {{cx, cy + s}, {cx - m, cy + s - m}},
        {{cx, cy + s}, {cx + m, cy + s - m}},
    }};
}

wxRect expand_hit_square(const wxRect& client)
{
    // A twentieth here against the icon's thirtieth, so the clickable area is larger. For 400 x
    // 300, t is 15 and the square runs from (363, 6) to (393, 36).
    int t = std::min(client.width, client.height) / 20;
    if (t <= 3)
        t = 3;
    const int cx = client.x + client.width - 1 - 3 * (t / 2), cy = client.y + 3 * (t / 2);
    return wxRect(wxPoint(cx - t, cy - t), wxPoint(cx + t, cy + t));
}

void compute_hover_markers(PlotDescriptorGUIControlInput& input, float data_x, float mouse_x, const wxRect& plot,
                           const plot_transform& transform, plot_hover_markers& markers)
{
    markers.values.clear();
    markers.points.clear();
    const std::vector<plot_x_index>& indices = get_curve_x_index(input);
    float last_y = 0;
    for (std::size_t c = 0; c < input.curves.size(); ++c) {
        const plot_x_index& index = indices[c];
        // First indexed point at or right of data_x. The curve is skipped when there is none or
        // when it is the first one, so std::prev always has an element to step to; a NaN data_x
        // ends at the first one too.
        auto after = index.lower_bound(data_x);
        if (after == index.end() || after == index.begin())
            continue;
        auto before = std::prev(after);
        const auto& points = input.curves[c].points;
        const kx::math::vec2<float> p0 = points[std::size_t(before->second)], p1 = points[std::size_t(after->second)];
        // Map keys are distinct, so the divisor is not 0. Between (0, 0) and (4, 8), data_x = 1
        // gives l = 0.25 and the value (1, 2).
        const float l = (data_x - p0.x) / (p1.x - p0.x);
        const kx::math::vec2<float> value((1 - l) * p0.x + l * p1.x, (1 - l) * p0.y + l * p1.y);
        const float screen_y = float(plot.y + plot.height - (value.y + transform.y_offset) * transform.y_scale * plot.height);
        if (!std::isfinite(value.y) || !std::isfinite(screen_y))
            continue; // a gap in the curve
        // Compared with the last marker kept, in curve order: of heights 100, 108 and 120 the
        // second is dropped and the third stays, being 20 away from 100.
        if (!markers.points.empty() && std::fabs(screen_y - last_y) < 15)
            continue;
        last_y = screen_y;
        // Values and points grow together, so equal indices belong to the same curve; they are not
        // curve numbers, as curves may be skipped.
        markers.values.push_back(value);
        markers.points.push_back(kx::math::vec2<float>(mouse_x, screen_y));
    }
}

} // namespace OstrandWidgets
