// The section-line results charts and their window (see section_lines_chart.h).
#include "widgets/results/section_lines_chart.h"

#include "widgets/results/results_text.h"

#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/intl.h>

namespace OstrandWidgets {
namespace {

// Draws a section's results onto a wxDC, picking the chart from the kind of record. The monthly
// and simulation charts first ask for a problem text and draw it instead of a diagram if there is
// one; otherwise both go through draw_pressure_chart, which hands back rectangle, value axis,
// column weights and scales in a pressure_chart_t. Layer bands, curves and labels take their x
// positions from the same weights and scales, which keeps them aligned. The window keeps a
// borrowed record with its display choices, and each repaint draws everything again from them.
const wxColour chart_grey(220, 220, 220);

// The layout unit: the point size of the DC's font.
int layout_unit(wxDC& dc) { return dc.GetFont().IsOk() ? dc.GetFont().GetPointSize() : 10; }

// Cutting more height than the shift frees rows under the chart for text. With u = 10, a shift of
// 50 and a cut of 120, an 800 x 600 paint area at the origin becomes y = 65, height 450: the chart
// ends at 515 and 85 pixels stay below it.
wxRect chart_rect(const wxRect& paint, int u, int top_shift, int height_cut)
{
    const int inset = 3 * (u / 2);
    wxRect r = paint;
    r.Deflate(inset);
    r.y += top_shift;
    r.height -= height_cut;
    return r;
}

// x of every interface: the left edge of column k + 1, accumulated in double.
std::vector<double> interface_positions(const wxRect& chart, std::size_t count, const std::vector<std::int32_t>& weights,
                                        const std::vector<float>& scales)
{
    std::vector<double> xs(count);
    double x = chart.x;
    for (std::size_t k = 0; k < count; ++k) {
        // Stored before the width is added, so xs[0] is the chart's left edge and column 0 is
        // skipped. Keeping fractions here means rounding happens once per point and does not add
        // up across columns.
        xs[k] = x;
        x += hc::column_width(weights, scales, k + 1);
    }
    return xs;
}

void draw_axes(wxDC& dc, const wxRect& chart, int u)
{
    dc.SetPen(*wxBLACK_PEN);
    // The 3 * u margin matches the band margin passed to draw_layers and the margin of the value
    // axis, so the three must change together. For y = 65, height 450 and u = 10 the bottom row is
    // 484.
    const int bottom = chart.y + chart.height - 3 * u - 1;
    dc.DrawLine(chart.x, chart.y + 3 * u, chart.x, bottom);
    dc.DrawLine(chart.x, bottom, chart.x + chart.width - 1, bottom);
}

// An inconsistent record: the empty chart area and one line that says why.
void draw_problem(wxDC& dc, const wxRect& chart, int u, const std::string& problem)
{
    // The changers put pen, brush and text colour back on return, so the caller's DC state
    // survives the red message.
    wxDCPenChanger pen(dc, *wxTRANSPARENT_PEN);
    wxDCBrushChanger brush(dc, wxBrush(chart_grey));
    wxDCTextColourChanger colour(dc, *wxRED);
    dc.DrawRectangle(chart);
    // Uses the row just under the rectangle, the same offset at which draw_pressure_chart writes
    // its status message.
    dc.DrawText(wxGetTranslation("The results cannot be shown: ") + wxString::FromUTF8(problem), chart.x,
                chart.y + chart.height + u - 1);
}

// A legend line: a square of the brush's colour and its text.
void legend_line(wxDC& dc, const wxBrush& brush, int x0, int y, int u, const wxString& text)
{
    // With u = 10 the square spans 10 to 25 and the text starts at 30. Pen and brush stay changed
    // afterwards; the callers hold changers that restore them.
    const int side = 3 * (u / 2);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(brush);
    dc.DrawRectangle(x0 + u, y, side, side);
    dc.DrawText(text, x0 + 3 * u, y);
}

wxString month_name(int month)
{
    // The month is a zero-based index used without a range test, so callers must rule out -1
    // first.
    return wxGetTranslation(wxString::FromUTF8(kx::month_names()[std::size_t(month)]));
}

// Two amounts as "%.2f (%.2f)" when they differ after conversion, else the first alone, then the unit label.
wxString amount_pair(const unit_system_ptr& units, double first, double second, const std::wstring& unit)
{
    std::wstring label;
    // The comparison uses the converted values, not the printed digits: 1.001 and 1.004 differ and
    // print as "1.00 (1.00)".
    const double a = shown_value(units, first, unit, label), b = shown_value(units, second, unit, label);
    return (a != b ? wxString::Format("%.2f (%.2f)", a, b) : wxString::Format("%.2f", a)) + wxString(label);
}

} // namespace

void compute_columns(const wxRect& chart, double total_width, const std::vector<double>& values,
                     const std::vector<double>& real_widths, std::int32_t width_type, std::int32_t& sum,
                     const std::vector<hc::layer_group>& groups, std::vector<std::int32_t>& weights,
                     std::vector<float>& scales)
{
    // Only the width of the chart is passed on, so the results hold no position; whoever walks the
    // columns starts from the rectangle's x.
    hc::compute_columns(chart.width, total_width, values, real_widths, width_type, sum, groups, weights, scales);
}

void draw_layers(wxDC& dc, const wxRect& rect, hc::SectionElementResultsInput& record, int u, int band_margin,
                 const std::vector<hc::layer_group>& groups, const std::vector<std::int32_t>& weights,
                 const std::vector<float>& scales)
{
    // Pen and brush are left changed on return, so a caller that needs its own must restore them,
    // as the chart functions do with changers.
    const int y0 = rect.y + band_margin, band_height = rect.height - 2 * band_margin - 1;
    struct name_t {
        wxString text;
        int centre;
    };
    std::vector<name_t> names;
    double x = rect.x;
    int x0 = rect.x;
    // Group 0 gets no band. The others cover the half-open column range first .. second, and
    // column k belongs to material k - 1: a group {3, 5} sums columns 3 and 4 and takes its colour
    // and name from material 2.
    for (std::size_t g = 1; g < groups.size(); ++g) {
        for (std::int32_t k = groups[g].first; k < groups[g].second; ++k)
            x += hc::column_width(weights, scales, std::size_t(std::max(k, 0)));
        // The running sum stays in double and only the edge is rounded. The next band starts at
        // this same x1, so neighbours meet without a gap or overlap.
        const int x1 = hc::to_pixel(x);
        const std::size_t material = std::size_t(std::max(groups[g].first - 1, 0));
        // White remains in use when the material has no parameter entry.
        kx::math::vec4<float> colour(1, 1, 1, 1);
        if (material < record.material_params.size())
            get_param_vec4f("color", record.material_params[material], colour);
        // Clamping comes before scaling because the cast to unsigned char would wrap: 1.2 would
        // become 306 and end up as 50 instead of 255.
        auto channel = [](float c) { return (unsigned char)(hc::to_pixel(std::clamp(c, 0.0f, 1.0f) * 255)); };
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(channel(colour.x), channel(colour.y), channel(colour.z), 255)));
        dc.DrawRectangle(x0, y0, x1 - x0, band_height);
        // Separators go between groups, so the last one gets none at its right edge.
        if (g + 1 < groups.size()) {
            dc.SetPen(*wxGREY_PEN);
            dc.DrawLine(x1, y0, x1, rect.y + rect.height - band_margin - 1);
        }
        // A group without a material still adds an empty name, which keeps the index i below in
        // step with the bands.
        wxString name;
        if (material < record.materials.size()) {
            hc::Material& m = record.materials[material];
            name = m.material_type == 5 ? wxGetTranslation("Cavity") : wxString(m.material_label());
        }
        names.push_back({name, (x0 + x1) / 2});
        x0 = x1;
    }
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    // Names run into the bands, so they wait for a second pass; drawn inside the first loop, a
    // long one could be painted over by the next band.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const name_t& name = names[i];
        // Names 0, 4, 8 and so on hang from the top and the rest rise from the bottom, which
        // spreads out neighbours in narrow columns.
        if (i % 4 == 0) {
            const int marker = rect.y + band_margin - u;
            dc.DrawRectangle(name.centre, marker, 2, 2);
            // Text rotated by 90 degrees runs upwards from its origin, so the origin is lowered by
            // the text's length to make it end at the marker. With the marker at 85 and a length
            // of 60 it starts at 145.
            dc.DrawRotatedText(name.text, name.centre, marker + dc.GetTextExtent(name.text).x, 90);
        } else {
            const int anchor = rect.y + rect.height - 3 * (u / 2) - 1;
            dc.DrawRectangle(name.centre, anchor, 2, 2);
            dc.DrawRotatedText(name.text, name.centre, anchor, 90);
        }
    }
}

void place_label(wxDC& dc, const wxString& text, int centre, int y, int& last_right, int& last_top, int& last_bottom,
                 const wxRect& rect)
{
    const wxSize size = dc.GetTextExtent(text);
    // The three references carry the last label's box from call to call, so one chart must pass
    // the same variables throughout and go from left to right. The braces fill the state by
    // position: right, top, bottom.
    hc::label_state_t state{last_right, last_top, last_bottom};
    const auto [x, top] = hc::place_label_box(size.x, size.y, centre, y, state, rect.x, rect.width);
    dc.DrawText(text, x, top);
    last_right = state.right;
    last_top = state.top;
    last_bottom = state.bottom;
}

void draw_shadowed_line(wxDC& dc, const wxPen& pen, const wxPen& shadow, int x1, int y1, int x2, int y2)
{
    // The shadow goes first so that the coloured line wins where they overlap; on a vertical line
    // they share nearly every pixel.
    dc.SetPen(shadow);
    dc.DrawLine(x1, y1 + 1, x2, y2 + 1);
    dc.SetPen(pen);
    dc.DrawLine(x1, y1, x2, y2);
}

void draw_pressure_chart(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInput& record,
                         const std::vector<double>& column_values, const std::vector<double>& saturation,
                         const std::vector<double>& partial, double balance, const std::wstring& unit,
                         const unit_system_ptr& units, int width_type, pressure_chart_t& out)
{
    const bool simulation = hc::as_simulation(&record) != nullptr;
    const int u = layout_unit(dc);
    const wxRect r = chart_rect(paint, u, 5 * u, 12 * u);
    out.chart = r;
    // The output may be reused by a caller, so earlier columns are dropped before new ones are
    // computed.
    out.weights.clear();
    out.scales.clear();
    std::vector<hc::layer_group> groups;
    hc::group_layers(record, groups);
    std::int32_t sum = 0;
    // The last boundary position serves as the total width, with 0 for a record that has no
    // boundaries.
    const double total = record.boundary_positions.empty() ? 0 : record.boundary_positions.back();
    compute_columns(r, total, column_values, record.layer_widths, width_type, sum, groups, out.weights, out.scales);

    wxDCPenChanger keep_pen(dc, *wxTRANSPARENT_PEN);
    wxDCBrushChanger keep_brush(dc, wxBrush(chart_grey));
    wxDCTextColourChanger keep_text(dc, *wxBLACK);
    dc.DrawRectangle(r);
    draw_layers(dc, r, record, u, 3 * u, groups, out.weights, out.scales);

    // Both series share one axis, so their heights can be compared directly and a point where they
    // are equal falls on the same row.
    out.axis = hc::make_value_axis({&saturation, &partial}, r.y, r.height, 3 * u);
    int t = r.y + r.height + u - 1;
    const std::pair<const char*, wxColour> statuses[] = {
        {"invalid_input", wxColour(255, 0, 0)},
        {"no_condensation", wxColour(0, 255, 0)},
        {"evaporated_condensation", wxColour(255, 160, 0)},
        {"condensation", wxColour(255, 0, 0)},
    };
    // A status outside this table leaves the row blank, and the row is still reserved.
    for (const auto& [status, colour] : statuses)
        if (record.status == status) {
            dc.SetTextForeground(colour);
            dc.DrawText(wxString(record.status_message), r.x, t);
        }
    dc.SetTextForeground(*wxBLACK);
    if (balance > 0) {
        t += 3 * (u / 2);
        dc.DrawText(wxGetTranslation("Condensation balance:") + value_text(units, " %.1f ", balance, unit), r.x, t);
    }
    // Keeps the last row set aside for text, with or without a balance line, so the monthly chart
    // can add its own line beneath.
    out.text_row = t;
    // Invalid input keeps the layer strip and the message but gets no curves or axes. The output
    // is already complete here, so callers can go on using its rectangle, axis and text row.
    if (record.status == "invalid_input")
        return;

    const std::vector<double> xs = interface_positions(r, saturation.size(), out.weights, out.scales);
    // Fails when the series has no such entry or the axis gives no row for the value. The index
    // into xs is capped at the last interface; xs must not be empty, or its size minus one would
    // wrap, and both loops that call this run only with saturation values present.
    auto point = [&](std::size_t i, const std::vector<double>& values, wxPoint& at) {
        int y = 0;
        if (i >= values.size() || !out.axis.row(values[i], y))
            return false;
        at = wxPoint(hc::to_pixel(xs[std::min(i, xs.size() - 1)]), y);
        return true;
    };
    // Written as i + 1 < size because size() - 1 would wrap on an empty series. A segment needs
    // both ends, so a value without a row leaves a gap.
    for (std::size_t i = 0; i + 1 < saturation.size(); ++i) {
        wxPoint a, b;
        if (point(i, saturation, a) && point(i + 1, saturation, b))
            draw_shadowed_line(dc, *wxRED_PEN, *wxBLACK_PEN, a.x, a.y, b.x, b.y);
    }
    if (!saturation.empty() && !partial.empty()) {
        wxPoint start;
        bool started = false;
        int y = 0;
        // The first point has no test for being positive, unlike the later ones; it needs only a
        // row on the axis.
        if (out.axis.row(partial[0], y)) {
            start = wxPoint(r.x, y);
            started = true;
        }
        for (std::size_t i = 1; i < saturation.size() && i < partial.size(); ++i) {
            wxPoint end;
            // Skipped points do not break the curve, since start keeps the last usable one: for
            // 1200, 0, 900 a single segment joins the first and third interfaces. The negated
            // comparison also skips NaN.
            if (!(partial[i] > 0) || !point(i, partial, end))
                continue;
            if (started) {
                // Relies on exact equality, so a value merely close to saturation stays green. The
                // segment that ends at interface 1 is not marked, and other record kinds get no
                // blue at all.
                const bool condensing = simulation && partial[i] == saturation[i] && i >= 2;
                if (condensing)
                    draw_shadowed_line(dc, *wxBLUE_PEN, *wxBLUE_PEN, start.x, start.y, end.x, end.y);
                else
                    draw_shadowed_line(dc, *wxGREEN_PEN, *wxBLACK_PEN, start.x, start.y, end.x, end.y);
            }
            start = end;
            started = true;
        }
        wxPoint last;
        // Carries the curve to the last interface even if the loop skipped the final value for not
        // being positive. If the loop already ended there, this segment has no length.
        if (started && out.axis.row(partial.back(), y)) {
            last = wxPoint(hc::to_pixel(xs.back()), y);
            draw_shadowed_line(dc, *wxGREEN_PEN, *wxBLACK_PEN, start.x, start.y, last.x, last.y);
        }
    }
    // Drawn last so the curves and bands cannot cover the axes.
    draw_axes(dc, r, u);
}

void draw_monthly_chart(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInputGlaser13788& m,
                        const unit_system_ptr& units, int width_type, int label_type, int month)
{
    // A record without temperatures draws nothing, whereas one that fails the check below gets a
    // visible message.
    if (m.interface_temperatures.empty())
        return;
    // Replaced before the check, so the month that is checked is the one used as an index.
    if (month < 0)
        month = m.max_month;
    const int u = layout_unit(dc);
    // Has to run before the indexing below, which uses the month and interface number without
    // bounds tests.
    const std::string problem = hc::monthly_record_problem(m, month);
    if (!problem.empty()) {
        draw_problem(dc, chart_rect(paint, u, 5 * u, 12 * u), u, problem);
        return;
    }
    const std::size_t mo = std::size_t(month);
    const std::vector<double>& saturation = m.saturation_pressures[mo];
    const std::vector<double>& partial = m.partial_pressures[mo];
    pressure_chart_t chart;
    draw_pressure_chart(dc, paint, m, m.layer_width_values, saturation, partial, m.condensation_balance, m.unit,
                        units, width_type, chart);
    const wxRect& r = chart.chart;

    wxDCPenChanger keep_pen(dc, *wxBLACK_PEN);
    wxDCBrushChanger keep_brush(dc, *wxWHITE_BRUSH);
    wxDCTextColourChanger keep_text(dc, *wxBLACK);
    int right = r.x, top = r.y, bottom = r.y;
    int x = r.x;
    const std::size_t interfaces = saturation.size();
    for (std::size_t i = 0; i < interfaces; ++i) {
        // Labels advance in whole pixels, with each width truncated first: two columns of 40.7
        // move the label by 80, while interface_positions keeps 81.4.
        if (i > 0)
            x += hc::to_pixel(std::trunc(hc::column_width(chart.weights, chart.scales, i)));
        // The two outer surfaces are excluded: with four interfaces, temperature and pressure
        // labels appear at 1 and 2. Amount labels have no such limit.
        const bool inner = i > 0 && i + 1 < interfaces;
        wxString text;
        const double amount = m.month_amounts[mo][i];
        switch (label_type) {
        case label_accumulated:
            // A month with no amount still gets a label while something is accumulated, so
            // moisture left from other months stays visible. The month's own amount comes first
            // and the accumulated one follows in parentheses if it differs.
            if (amount != 0 || m.accumulated_amounts[mo][i] > 0)
                text = amount_pair(units, amount, m.accumulated_amounts[mo][i], m.unit);
            break;
        case label_total:
            if (amount != 0 || m.total_amounts[i] > 0)
                text = amount_pair(units, amount, m.total_amounts[i], m.unit);
            break;
        case label_max:
            if (amount != 0 || m.max_amounts[i] > 0)
                text = amount_pair(units, amount, m.max_amounts[i], m.unit);
            break;
        case label_temperature:
            if (inner)
                text = value_text(units, "%.2f ", m.interface_temperatures[mo][i], celsius_unit());
            break;
        case label_pressure:
            if (inner)
                text = value_text(units, "%.2f ", partial[i], pascal_unit());
            break;
        case label_saturation:
            if (inner)
                text = value_text(units, "%.2f ", saturation[i], pascal_unit());
            break;
        default:
            break;
        }
        int y = 0;
        // The axis holds pressures, so a temperature cannot be placed by its own value; it sits at
        // the partial-pressure row, and the other types at the saturation row.
        const double row_value = label_type == label_temperature ? partial[i] : saturation[i];
        // An empty text must not reach place_label, where it would replace the box that the next
        // label has to avoid.
        if (!text.empty() && chart.axis.row(row_value, y))
            place_label(dc, text, x, y, right, top, bottom, r);
    }

    // Truncated to whole pixels: u = 10 gives 15 and u = 9 gives 13. Three rows of this height fit
    // above the chart, which starts 65 pixels below the paint area's top at u = 10.
    const int d = int(1.5 * u);
    legend_line(dc, *wxRED_BRUSH, paint.x, paint.y, u, wxGetTranslation("Saturation vapour pressure"));
    legend_line(dc, *wxGREEN_BRUSH, paint.x, paint.y + d, u, wxGetTranslation("Internal-external partial vapour pressure"));
    dc.DrawText(month_name(month) + value_text(units, " (%.1f ", m.month_totals[mo], m.unit) + ")", paint.x + u,
                paint.y + 2 * d);
    if (m.condensation_max > 0) {
        wxString text = wxGetTranslation("Condensation max:") + value_text(units, " %.1f ", m.condensation_max, m.unit);
        // The maximum can exist without a month; -1 must not reach month_name, which would use it
        // as an index.
        if (m.max_month != -1)
            text += " (" + month_name(m.max_month) + ")";
        // One row below the last text row. For a chart ending at 515 with u = 10, the status is at
        // 524, the balance at 539 and this line at 554; without a balance it moves up to 539.
        dc.DrawText(text, r.x, chart.text_row + 3 * (u / 2));
    }
}

// The unnamed parameter is the label type, which this chart ignores. A negative step has no
// fallback here, unlike a negative month in the monthly chart.
void draw_simulation_chart(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInputGlaserSimulation& s,
                           const unit_system_ptr& units, int width_type, int, int step)
{
    if (s.partial_pressures.empty())
        return;
    const int u = layout_unit(dc);
    // Guards the indexing by step below, so it must stay ahead of the cast.
    const std::string problem = hc::simulation_record_problem(s, step);
    if (!problem.empty()) {
        draw_problem(dc, chart_rect(paint, u, 5 * u, 12 * u), u, problem);
        return;
    }
    const std::size_t at = std::size_t(step);
    pressure_chart_t chart;
    draw_pressure_chart(dc, paint, s, s.layer_width_values, s.saturation_pressures[at], s.partial_pressures[at],
                        s.condensation_balance, s.unit, units, width_type, chart);

    const wxString condensed = value_text(units, "%.1f ", s.step_condensation[at], s.unit);
    // Produced and evaporated amounts are optional and count as 0 when their series is empty; the
    // condensation series is read without such a test.
    const wxString produced = value_text(units, "%.1f ", s.step_produced.empty() ? 0 : s.step_produced[at], s.unit);
    const wxString evaporated = value_text(units, "%.1f ", s.step_evaporated.empty() ? 0 : s.step_evaporated[at], s.unit);
    std::wstring time;
    const std::size_t steps = s.step_count();
    // Spreads the steps evenly from start to end time: with five steps over 0 to 100, step 1 is at
    // 25. A single step would divide by zero, so the time stays empty and the summary omits its
    // parentheses.
    if (steps > 1)
        kx::format_time_value(double(step) / double(steps - 1) * (s.end_time - s.start_time) + s.start_time, time,
                              s.end_time - s.start_time, L"%.2f");
    wxString summary = wxGetTranslation("Condensation:") + " " + condensed + ", " + wxGetTranslation("produced") + " " +
                       produced + ", " + wxGetTranslation("evaporated") + " " + evaporated;
    if (!time.empty())
        summary += " (" + wxString(time) + ")";

    wxDCPenChanger keep_pen(dc, *wxBLACK_PEN);
    wxDCBrushChanger keep_brush(dc, *wxWHITE_BRUSH);
    wxDCTextColourChanger keep_text(dc, *wxBLACK);
    const int d = int(1.5 * u), y1 = paint.y + u / 4;
    legend_line(dc, *wxRED_BRUSH, paint.x, y1, u, wxGetTranslation("Saturation vapour pressure"));
    legend_line(dc, *wxGREEN_BRUSH, paint.x, y1 + d, u, wxGetTranslation("Internal-external partial vapour pressure"));
    legend_line(dc, *wxBLUE_BRUSH, paint.x, y1 + 2 * d, u,
                wxGetTranslation("Internal-external partial vapour pressure with condensation"));
    dc.DrawText(summary, paint.x + u, y1 + 3 * d);
}

void draw_sample_chart(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInputSample& p,
                       const unit_system_ptr& units)
{
    const int u = layout_unit(dc);
    // Shift and cut are equal, so the chart's lower edge stays at the inset; no text rows are kept
    // free beneath it.
    const wxRect r = chart_rect(paint, u, 5 * u, 5 * u);
    const std::string problem = hc::sample_record_problem(p);
    if (!problem.empty()) {
        draw_problem(dc, r, u, problem);
        return;
    }
    std::vector<hc::layer_group> groups;
    hc::group_layers(p, groups);
    std::vector<std::int32_t> weights;
    std::vector<float> scales;
    const bool layered = p.samples.size() >= 2;
    if (layered) {
        // The leading zero fills column 0, which the drawing loops skip, so layer widths 0.1 and
        // 0.2 become columns 1 and 2.
        std::vector<double> values(1, 0.0);
        values.insert(values.end(), p.layer_widths.begin(), p.layer_widths.end());
        const double dx = p.line_end.x - p.line_start.x, dy = p.line_end.y - p.line_start.y;
        const double square = dx * dx + dy * dy;
        // The threshold applies to the squared length, so a line shorter than about 1.5e-8 counts
        // as having no length.
        const double length = square < 2.220446049250313e-16 ? 0 : std::sqrt(square);
        std::int32_t sum = 0;
        // Real widths are always used here; the window's width type is not passed to this chart.
        compute_columns(r, length, values, p.layer_widths, hc::width_real, sum, groups, weights, scales);
    } else {
        // One series fills the whole chart as column 1. Four samples over 770 pixels give weight 4
        // and scale 192.5, and the lower limit of 1 avoids dividing by zero for an empty series.
        // At least one series must exist, as samples[0] is read.
        const std::int32_t n = std::int32_t(std::max<std::size_t>(p.samples[0].size(), 1));
        weights = {0, n};
        scales = {1.0f, float(r.width) / float(n)};
    }

    wxDCPenChanger keep_pen(dc, *wxTRANSPARENT_PEN);
    wxDCBrushChanger keep_brush(dc, wxBrush(chart_grey));
    wxDCTextColourChanger keep_text(dc, *wxBLACK);
    dc.DrawRectangle(r);
    if (layered)
        draw_layers(dc, r, p, u, 3 * u, groups, weights, scales);

    // Holds pointers into the record, so its samples must not be resized while drawing. One axis
    // over all layers keeps the curve's height comparable across interfaces.
    std::vector<const std::vector<double>*> series;
    for (const auto& layer : p.samples)
        series.push_back(&layer);
    const hc::value_axis_t axis = hc::make_value_axis(series, r.y, r.height, 3 * u);
    dc.SetPen(*wxRED_PEN);
    // The status names the plotted quantity here. Any other value leaves the unit null, which
    // suppresses the labels, and the title stays empty.
    const std::wstring* unit = p.status == "temperature" ? &celsius_unit()
                               : p.status == "flow"      ? &flow_density_unit()
                                                         : nullptr;
    int right = r.x, top = r.y, bottom = r.y;
    // Captures the label state by reference, so the calls have to follow the curve from left to
    // right.
    auto label = [&](double value, double centre) {
        int y = 0;
        if (unit && axis.row(value, y))
            place_label(dc, value_text(units, "%.2f ", value, *unit), hc::to_pixel(centre), y, right, top, bottom, r);
    };
    double x = r.x;
    for (std::size_t k = 0; k < p.samples.size(); ++k) {
        const std::vector<double>& v = p.samples[k];
        const double a = x, b = a + hc::column_width(weights, scales, k + 1);
        // Advanced before the empty-series exit further down, so a layer without samples still
        // takes up its width and later layers keep their place.
        x = b;
        const int n = int(v.size());
        if (n >= 2) {
            wxPoint start;
            int y = 0;
            // Remembers whether the previous sample had a row. A value without one opens a gap
            // instead of being bridged: if only the second of four samples fails, just the last
            // segment is drawn.
            bool started = axis.row(v[0], y);
            start = wxPoint(hc::to_pixel(a), y);
            for (int i = 0; i <= n - 2; ++i) {
                const bool has_row = axis.row(v[std::size_t(i) + 1], y);
                const wxPoint end(hc::sample_x(i, n, a, b), y);
                if (started && has_row)
                    draw_shadowed_line(dc, *wxRED_PEN, *wxBLACK_PEN, start.x, start.y, end.x, end.y);
                start = end;
                started = has_row;
            }
        }
        if (n == 0)
            continue;
        // The left end is labelled for the first layer alone, since later layers start where the
        // previous one put its right-end label. Three filled layers give up to four labels.
        if (k == 0)
            label(v[0], a);
        label(v.back(), b);
    }

    const wxString title = p.status == "temperature" ? wxGetTranslation("Temperature")
                           : p.status == "flow"      ? wxGetTranslation("Flow")
                                                     : wxString();
    const int w = dc.GetTextExtent(title).x;
    const int x0 = paint.x, x1 = paint.x + paint.width - 1;
    // Centres marker and title as one block, allowing 6 * u besides the text. For a paint area
    // from 0 to 799, a title of 100 and u = 10, the marker starts at 319 and the text at 339.
    const int f = (x0 + x1) / 2 - (w + 6 * u) / 2;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(f, paint.y, 3 * (u / 2), 3 * (u / 2));
    dc.DrawText(title, f + 2 * u, paint.y);
    draw_axes(dc, r, u);
}

void draw_results(wxDC& dc, const wxRect& paint, hc::SectionElementResultsInput* record, const unit_system_ptr& units,
                  int width_type, int label_type, int period)
{
    // The period is read as a month or as a step, depending on the record; sample charts take
    // neither it nor the width and label types.
    if (auto* monthly = hc::as_monthly(record))
        draw_monthly_chart(dc, paint, *monthly, units, width_type, label_type, period);
    else if (auto* simulation = hc::as_simulation(record))
        draw_simulation_chart(dc, paint, *simulation, units, width_type, label_type, period);
    else if (auto* sample = hc::as_sample(record))
        draw_sample_chart(dc, paint, *sample, units);
}

OstraSectionLinesResultsControl::OstraSectionLinesResultsControl(wxWindow* parent, wxWindowID id,
                                                                 const wxPoint& position, const wxSize& size,
                                                                 long style, const wxString& name)
    : wxWindow(parent, id, position, size, style, name)
{
    // Tells wxWidgets that the paint handler covers the whole background, which buffered painting
    // needs to avoid flicker; paint must therefore fill the full client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &OstraSectionLinesResultsControl::OnPaint, this);
}

OstraSectionLinesResultsControl::~OstraSectionLinesResultsControl()
{
    Unbind(wxEVT_PAINT, &OstraSectionLinesResultsControl::OnPaint, this);
}

void OstraSectionLinesResultsControl::set_results(hc::SectionElementResultsInput* record)
{
    // Only the pointer is kept, and Refresh merely queues a repaint, so the record must outlive
    // this call. Null clears the chart on the next paint.
    results = record;
    if (record) {
        // Other kinds of record leave both types as they were. The period is not reset either, so
        // a caller that switches records must set one that fits the new record.
        if (auto* monthly = hc::as_monthly(record)) {
            width_type = monthly->width_type;
            label_type = monthly->label_type;
        }
        if (auto* simulation = hc::as_simulation(record)) {
            width_type = simulation->width_type;
            label_type = simulation->label_type;
        }
    }
    Refresh();
}

void OstraSectionLinesResultsControl::paint(wxDC& dc, const wxSize& client)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(wxPoint(0, 0), client);
    // The DC may belong to a caller, so its font is put back at the end. The fixed 10-point font
    // also sets the layout unit, which makes u = 10 throughout the charts.
    const wxFont kept = dc.GetFont();
    dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
    if (results)
        draw_results(dc, wxRect(wxPoint(0, 0), client).Deflate(10), results, units, width_type, label_type, period);
    dc.SetFont(kept);
}

void OstraSectionLinesResultsControl::OnPaint(wxPaintEvent&)
{
    // Collects the drawing in a bitmap and copies it to the window when the DC is destroyed, so
    // half-drawn charts do not show.
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    paint(dc, GetClientSize());
}

} // namespace OstrandWidgets
