// The dynamic-lag element chart and its window (see dynamic_lag_chart.h).
#include "widgets/results/dynamic_lag_chart.h"

#include "widgets/results/results_text.h"
#include "widgets/results/section_layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/intl.h>

namespace OstrandWidgets {
namespace {

namespace hc = kx::heat_conduction_2d;
// Draws one matrix element's temperature and flow curves with their peaks, an hour grid and a
// legend. A paint event goes through paint, which clears the area and sets the font, into
// draw_dynamic_lag_chart. There the samples are reduced to two ranges and these to two symmetric
// scales, after which one loop over a table of member pointers draws the series the element index
// selects. Records that cannot be scaled end early and leave just the white box.
constexpr double epsilon = 2.220446049250313e-16;

// The range of two series; NaN and infinite samples take no part.
struct range_t {
    double min = DBL_MAX;
    double max = -DBL_MAX;
    // The negated test also counts an untouched range as flat: -DBL_MAX - DBL_MAX is minus
    // infinity, which is not >= epsilon. A pair of series with no finite sample needs no check of
    // its own.
    bool flat() const { return !(max - min >= epsilon); }
};

range_t range_of(const std::vector<double>& a, const std::vector<double>& b)
{
    range_t range;
    for (const auto* series : {&a, &b})
        for (double v : *series)
            if (std::isfinite(v)) {
                range.min = std::min(range.min, v);
                range.max = std::max(range.max, v);
            }
    return range;
}

// A symmetric scale: -t at the bottom, +t at the top, 0 in the middle.
struct symmetric_scale_t {
    double t = 1;
    double s = 0.5;
    int top = 0;
    int height = 0;
    // Pixel rows grow downwards, hence the subtraction from the bottom edge. With t = 20, s =
    // 0.025, top = 10 and height = 200, the value 10 gives 210 - 30 * 0.025 * 200 = 60, and 0
    // gives 110.
    int y(double v) const { return hc::to_pixel(top + height - (v + t) * s * height); }
};

// Needs a range that is not flat: max - min > 0 makes the larger of -min and max positive, so the
// division is defined. A range of -5 to 20 gives t = 20.
symmetric_scale_t scale_of(const range_t& range, int top, int height)
{
    symmetric_scale_t scale;
    scale.t = std::max(-range.min, range.max);
    scale.s = 0.5 / scale.t;
    scale.top = top;
    scale.height = height;
    return scale;
}

struct series_t {
    unsigned bit;
    const std::vector<double> hc::DynamicLagElementResults::*samples;
    hc::peak_t hc::DynamicLagElementResults::*peak;
    wxColour colour;
    bool temperature;
    const char* legend;
};

// The order here is the order of drawing and of the legend rows, so a later curve paints over an
// earlier one.
const series_t all_series[] = {
    {series_external_temperature, &hc::DynamicLagElementResults::external_temperatures,
     &hc::DynamicLagElementResults::external_temperature_peak, wxColour(0, 0, 255), true, "External environment temperature"},
    {series_internal_temperature, &hc::DynamicLagElementResults::internal_temperatures,
     &hc::DynamicLagElementResults::internal_temperature_peak, wxColour(255, 0, 0), true, "Internal surface temperature"},
    {series_internal_flow, &hc::DynamicLagElementResults::internal_flows, &hc::DynamicLagElementResults::internal_flow_peak,
     wxColour(255, 0, 255), false, "Internal heat flow rate"},
    {series_external_flow, &hc::DynamicLagElementResults::external_flows, &hc::DynamicLagElementResults::external_flow_peak,
     wxColour(0, 255, 255), false, "External heat flow rate"},
};

} // namespace

unsigned dynamic_lag_series(int element_index)
{
    switch (element_index) {
    case 1:
        return series_external_temperature | series_external_flow;
    case 2:
        return series_internal_temperature | series_internal_flow;
    case 0:
    case 3:
        return series_external_temperature | series_internal_temperature | series_internal_flow | series_external_flow;
    default:
        return 0;
    }
}

void draw_dynamic_lag_chart(wxDC& dc, const wxRect& rect, const hc::DynamicLagResults& results,
                            const unit_system_ptr& units, int element_index)
{
    const int p = dc.GetFont().IsOk() ? dc.GetFont().GetPointSize() : 10;
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
    if (element_index < 0 || std::size_t(element_index) >= results.elements.size())
        return;
    const hc::DynamicLagElementResults& element = results.elements[std::size_t(element_index)];
    const std::size_t n = element.internal_temperatures.size();
    // One n indexes all four series and n - 1 divides the sample positions, so unequal lengths or
    // fewer than two samples stop here.
    if (element.external_temperatures.size() != n || element.internal_flows.size() != n ||
        element.external_flows.size() != n || n < 2)
        return;
    const int left = rect.x, width = rect.width, top = rect.y;
    const int height = rect.height - 6 * p;
    const range_t temperatures = range_of(element.internal_temperatures, element.external_temperatures);
    const range_t flows = range_of(element.internal_flows, element.external_flows);
    // Either flat range drops both kinds of curve, because a flat range may have t = 0 and
    // scale_of divides by t.
    if (temperatures.flat() || flows.flat())
        return;
    const symmetric_scale_t temperature_scale = scale_of(temperatures, top, height);
    const symmetric_scale_t flow_scale = scale_of(flows, top, height);
    const int y0 = temperature_scale.y(0);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(left, y0, left + width - 1, y0);

    const double period = results.period;
    const bool has_period = std::isfinite(period) && period > 0;
    // More hour lines than pixels would only paint the area grey (and a huge period would never end).
    if (has_period && period / 3600 <= std::max(width, 1)) {
        dc.SetPen(*wxLIGHT_GREY_PEN);
        int hour = 0;
        // The end of the period gets no line: 86400 s draws hours 0 to 23, and on a width of 480
        // hour 6 falls 21600 / 86400 * 480 = 120 from the left.
        for (double t = 0; t < period; t += 3600, ++hour) {
            const int x = left + hc::to_pixel(t / period * width);
            dc.DrawLine(x, top, x, top + height - 1);
            dc.DrawText(wxString::Format("%i", hour), x, y0);
        }
    }
    // Without a usable period a peak time has no place on the axis, so the peak goes to the left
    // edge.
    auto time_x = [&](double time) { return left + (has_period ? hc::to_pixel(time / period * width) : 0); };

    int legend_y = top + height + 2 * p;
    const unsigned shown = dynamic_lag_series(element_index);
    std::vector<wxPoint> points(n);
    for (const series_t& series : all_series) {
        if (!(shown & series.bit))
            continue;
        const symmetric_scale_t& scale = series.temperature ? temperature_scale : flow_scale;
        const std::wstring unit = series.temperature ? wxGetTranslation(wxString::FromUTF8("°C")).ToStdWstring() : L"W/m";
        const wxPen pen(series.colour, 1, wxPENSTYLE_SOLID);
        dc.SetPen(pen);
        // A sample that is no number breaks the polyline.
        const std::vector<double>& samples = element.*series.samples;
        std::size_t run = 0;
        // The extra pass at i = n only flushes the last run; i < n is tested first so that
        // samples[n] is not read.
        for (std::size_t i = 0; i <= n; ++i) {
            if (i < n && std::isfinite(samples[i])) {
                // Samples are spread evenly by index, whatever the period: with n = 25 and width =
                // 480, sample 6 lies 120 from the left.
                points[run++] = wxPoint(left + hc::to_pixel(double(i) * width / double(n - 1)), scale.y(samples[i]));
                continue;
            }
            if (run >= 2)
                dc.DrawLines(int(run), points.data());
            run = 0;
        }

        const hc::peak_t& peak = element.*series.peak;
        const int zero = scale.y(0), yv = scale.y(peak.value), x = time_x(peak.time);
        dc.SetPen(*wxGREY_PEN);
        dc.DrawLine(left, yv, x, yv);
        dc.DrawLine(x, yv, x, zero);
        const wxString value = value_text(units, "%.3G ", peak.value, unit);
        const wxString time = wxString::Format("%.2f h", peak.time / 3600);
        // DrawText takes the upper left corner, so a positive peak's value hangs below its guide
        // line, while a negative one's is lifted, by 3 * (10 / 2) = 15 at 10 points.
        if (peak.value > 0) {
            dc.DrawText(value, left, yv);
            dc.DrawText(time, x, zero - 3 * p);
        } else {
            dc.DrawText(value, left, yv - 3 * (p / 2));
            dc.DrawText(time, x, zero + 3 * p);
        }

        const wxString legend = wxGetTranslation(series.legend);
        const int w = dc.GetTextExtent(legend).x;
        const int xt = (left + (left + width - 1)) / 2 - w / 2;
        dc.SetPen(pen);
        dc.DrawLine(xt - 4 * p, legend_y + p / 2, xt - p, legend_y + p / 2);
        dc.DrawText(legend, xt, legend_y);
        legend_y += 2 * p;
    }
}

OstraHC2DDynamicLagResultsControl::OstraHC2DDynamicLagResultsControl(wxWindow* parent, wxWindowID id,
                                                                     const wxPoint& position, const wxSize& size,
                                                                     long style, const wxString& name, int element_index)
    : wxWindow(parent, id, position, size, style, name), element_index_(element_index)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &OstraHC2DDynamicLagResultsControl::OnPaint, this);
}

OstraHC2DDynamicLagResultsControl::~OstraHC2DDynamicLagResultsControl()
{
    Unbind(wxEVT_PAINT, &OstraHC2DDynamicLagResultsControl::OnPaint, this);
}

// Only the font is put back afterwards; the DC keeps the changed pen and brush. A client of 300 x
// 200 gives a chart box of 280 x 180, less 6 * 10 rows below the curves.
void OstraHC2DDynamicLagResultsControl::paint(wxDC& dc, const wxSize& client)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(wxPoint(0, 0), client);
    const wxFont kept = dc.GetFont();
    dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
    if (results_)
        draw_dynamic_lag_chart(dc, wxRect(wxPoint(0, 0), client).Deflate(10), *results_, units_, element_index_);
    dc.SetFont(kept);
}

void OstraHC2DDynamicLagResultsControl::OnPaint(wxPaintEvent&)
{
    // Drawing goes to a buffer that reaches the window when dc is destroyed. The handler creates
    // the paint DC even when there are no results to draw.
    wxBufferedPaintDC dc(this);
    paint(dc, GetClientSize());
}

} // namespace OstrandWidgets
