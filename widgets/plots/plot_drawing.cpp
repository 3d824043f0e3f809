// Painting a plot: everything is placed by the layout first, then drawn in a fixed order.
#include "widgets/plots/plot_drawing.h"

#include <wx/dc.h>

namespace OstrandWidgets {

// Paints a plot into a DC in two stages: the layout computes positions and visibility flags with
// the DC's own text measurements, then the drawing walks the input and the layout side by side by
// index. Later strokes cover earlier ones, so the order is background, frame, title, axis legends,
// zero lines, curves, value markers and the legend band. A caller that passes a record gets the
// layout back for mapping between data and screen.
wxColour plot_wx_colour(const plot_colour& colour)
{
    const plot_rgb rgb = plot_colour_rgb(colour);
    return wxColour(rgb.red, rgb.green, rgb.blue);
}

void draw_plot(wxDC& dc, const wxRect& whole, const plot_input_ptr& input, const unit_system_ptr& units,
               const plot_precomputation_ptr& out)
{
    // The background is outlined with the pen the DC already has, so callers choose a transparent
    // one beforehand.
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(whole);
    if (!input)
        return;
    const int font_height = plot_font_height(*input);
    // The font must be selected before the layout, because the text measurements below depend on
    // it.
    dc.SetFont(wxFont(font_height, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));

    // Laid out straight into the caller's record, started afresh: a copy of a large series' polylines
    // would cost every paint.
    PlotDescriptorGUIControlPrecomputation own;
    // Resetting first keeps results of an earlier paint, with perhaps more curves or values, from
    // mixing with this one.
    if (out)
        *out = PlotDescriptorGUIControlPrecomputation();
    PlotDescriptorGUIControlPrecomputation& layout = out ? *out : own;
    const text_extent_function extent = [&dc](const wxString& text, int& width, int& height) {
        dc.GetTextExtent(text, &width, &height);
    };
    compute_plot_layout(input, units, whole, extent, layout);

    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(whole);
    if (!input->title.empty()) {
        const wxString title(input->title);
        int width = 0, height = 0;
        dc.GetTextExtent(title, &width, &height);
        // Centred with integer halves: a width of 400 and a title of 61 pixels give x = 200 - 30 =
        // 170.
        dc.DrawText(title, whole.x + whole.width / 2 - width / 2, layout.title_y);
    }

    const wxRect& plot = layout.plot_area;
    // The 2 pixel margin lets strokes on the very edge of the plot area show in full.
    dc.SetClippingRegion(plot.x - 2, plot.y - 2, plot.width + 4, plot.height + 4);
    for (std::size_t i = 0; i < input->axis_legends.size(); ++i) {
        if (!layout.axis_legend_label_shown[i])
            continue; // outside the plot area or of no axis: nothing to draw
        const wxColour colour = plot_wx_colour(input->axis_legends[i].colour);
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        dc.SetTextForeground(colour);
        // Each axis legend owns two consecutive points, so legend 1 uses entries 2 and 3.
        dc.DrawLine(layout.axis_legend_lines[2 * i], layout.axis_legend_lines[2 * i + 1]);
        dc.DrawText(wxString(input->axis_legends[i].label), layout.axis_legend_lines[2 * i].x, layout.axis_legend_label_y[i]);
    }

    // The axis legends left their own colour behind; the labels drawn from here on are black.
    dc.SetTextForeground(*wxBLACK);
    dc.SetPen(*wxBLACK_PEN);
    const plot_zero_lines zero = zero_lines(layout.transform, plot);
    if (zero.horizontal)
        dc.DrawLine(plot.x, zero.y, plot.x + plot.width, zero.y);
    if (zero.vertical)
        dc.DrawLine(zero.x, plot.y, zero.x, plot.y + plot.height);

    for (std::size_t c = 0; c < input->curves.size(); ++c) {
        const std::vector<wxPoint>& polyline = layout.curve_polylines[c];
        if (polyline.empty())
            continue;
        dc.SetPen(wxPen(plot_wx_colour(input->curves[c].colour), 1, wxPENSTYLE_SOLID));
        std::size_t start = 0;
        // The runs divide one shared point array: runs of 2 and 2 join points 0 to 1 and 2 to 3,
        // with no line across the gap.
        for (std::size_t run : layout.curve_runs[c]) {
            dc.DrawLines(int(run), polyline.data() + start);
            start += run;
        }
    }
    // Clipping ends before the value markers, whose labels may reach beyond the plot area.
    dc.DestroyClippingRegion();

    for (std::size_t i = 0; i < input->values.size(); ++i) {
        if (!layout.value_marker_shown[i])
            continue;
        const wxColour colour = plot_wx_colour(input->values[i].colour);
        dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
        dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        const wxPoint& point = layout.value_points[i];
        dc.DrawRectangle(point.x - 1, point.y - 1, 2, 2);
        if (layout.value_label_shown[i])
            dc.DrawText(layout.value_label_texts[i], point);
    }

    dc.SetPen(*wxBLACK_PEN);
    // Computed in long long so that a large font or a long list of legends cannot overflow before
    // the check against the bottom. A font height of 16 steps by 24.
    const long long line_height = 3LL * (font_height / 2);
    const long long bottom = (long long)whole.y + whole.height;
    long long y = (long long)layout.legend_band.y + line_height;
    for (const PlotLegend& legend : input->legends) {
        if (y > bottom)
            break; // below the rectangle: nothing more of the band shows
        const wxColour colour = plot_wx_colour(legend.colour);
        dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(layout.legend_band.x + font_height, int(y), font_height, font_height);
        // Text starts three font heights in, leaving one height between square and text, and is
        // raised by a third of the height: 5 pixels for 16.
        dc.DrawText(wxString(legend.text), layout.legend_band.x + 3 * font_height, int(y) - font_height / 3);
        y += line_height;
    }
}

} // namespace OstrandWidgets
