// The plot window and its expanded dialog.
#include "widgets/plots/plot_descriptor_control.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "widgets/plots/plot_drawing.h"

namespace OstrandWidgets {

// Draws a plot input into a window, tracks the curves' values under the mouse and opens a larger
// copy in a modal dialog. Each paint lays the plot out again and keeps the resulting plot area and
// transform. A mouse move uses that geometry of the last paint to turn its x into data and
// markers, and only a changed set of markers asks for another paint. The dialog holds a second
// control of the same class, given the same input and units.
PlotDescriptorGUIControl::PlotDescriptorGUIControl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                                   const wxSize& size, long style, const wxString& name)
    : wxWindow(parent, id, position, size, style, name)
{
    // wxBufferedPaintDC needs this style: the paint handler covers the whole client area itself,
    // so a separate background erase would only flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PlotDescriptorGUIControl::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &PlotDescriptorGUIControl::on_left_down, this);
    Bind(wxEVT_MOTION, &PlotDescriptorGUIControl::on_motion, this);
    Bind(wxEVT_LEAVE_WINDOW, &PlotDescriptorGUIControl::on_leave, this);
}

PlotDescriptorGUIControl::~PlotDescriptorGUIControl()
{
    Unbind(wxEVT_PAINT, &PlotDescriptorGUIControl::on_paint, this);
    Unbind(wxEVT_LEFT_DOWN, &PlotDescriptorGUIControl::on_left_down, this);
    Unbind(wxEVT_MOTION, &PlotDescriptorGUIControl::on_motion, this);
    Unbind(wxEVT_LEAVE_WINDOW, &PlotDescriptorGUIControl::on_leave, this);
}

void PlotDescriptorGUIControl::set_input(const plot_input_ptr& input)
{
    input_ = input;
    // Markers hold screen positions and values computed from the old input, so keeping them would
    // draw stale readouts over the new curves.
    hover_ = plot_hover_markers();
}

void PlotDescriptorGUIControl::on_paint(wxPaintEvent&)
{
    ++paint_count_;
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    paint(dc, wxRect(GetClientAreaOrigin(), GetClientSize()));
}

void PlotDescriptorGUIControl::paint(wxDC& dc, const wxRect& client)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(client);
    const wxFont saved = dc.GetFont();

    plot_precomputation_ptr layout(new PlotDescriptorGUIControlPrecomputation);
    // Without an input nothing is laid out, and the two members below take the defaults of the
    // fresh record instead of keeping geometry from an earlier input.
    if (input_)
        draw_plot(dc, client, input_, units, layout);
    plot_area_ = layout->plot_area;
    transform_ = layout->transform;

    if (input_ && !hover_.points.empty()) {
        const kx::unit_system_t& system = plot_units(units);
        const wxString unit_label(kx::get_unit_label(system, input_->unit));
        // The halving is an integer division: a font height of 16 gives 24, and 11 gives 15.
        // Readouts are raised by this much above their marker.
        const int line_height = 3 * (plot_font_height(*input_) / 2);
        dc.SetBrush(*wxBLACK_BRUSH);
        for (std::size_t i = 0; i < hover_.points.size(); ++i) {
            const int x = screen_coordinate(hover_.points[i].x), y = screen_coordinate(hover_.points[i].y);
            dc.DrawRectangle(x - 1, y - 1, 2, 2);
            // The stored marker value stays unconverted; conversion happens at each paint, so a
            // change of units shows without a new mouse move.
            const double shown = kx::convert_unit_value(system, hover_.values[i].y, input_->unit);
            dc.DrawText(wxString::Format("%.4g ", shown) + unit_label, x, y - line_height);
        }
    }

    if (expandable) {
        dc.SetPen(*wxBLACK_PEN);
        for (const auto& line : expand_icon_lines(expand_icon_geometry(client)))
            dc.DrawLine(line.first, line.second);
    }
    // draw_plot selects its own font, which the readouts above still use; the DC goes back to the
    // caller with the font it came with.
    dc.SetFont(saved);
}

void PlotDescriptorGUIControl::on_left_down(wxMouseEvent& event)
{
    event.Skip();
    if (!expandable)
        return;
    // The hit square is derived from the same client rectangle that a window paint uses for the
    // icon, so the two stay aligned after a resize.
    const wxRect client(GetClientAreaOrigin(), GetClientSize());
    if (!expand_hit_square(client).Contains(event.GetPosition()))
        return;
    // The dialog lives on the stack and ShowModal blocks until it closes. Its plot keeps the
    // default expandable == false, so it offers no further expansion.
    PlotDescriptorGUIExpandedDlg dialog(this, input_, units, wxID_ANY, _("Plot"));
    dialog.ShowModal();
}

void PlotDescriptorGUIControl::show_markers(const plot_hover_markers& markers)
{
    // Repainting a large plot costs far more than comparing a few markers.
    if (markers == hover_)
        return;
    hover_ = markers;
    Refresh();
}

void PlotDescriptorGUIControl::on_motion(wxMouseEvent& event)
{
    event.Skip();
    plot_hover_markers markers;
    float data_x = 0;
    // When there is no input or the x maps to no data, the markers stay empty and the call below
    // clears whatever was shown.
    if (input_ && screen_to_data_x(transform_, plot_area_, event.GetX(), data_x))
        compute_hover_markers(*input_, data_x, float(event.GetX()), plot_area_, transform_, markers);
    show_markers(markers);
}

void PlotDescriptorGUIControl::on_leave(wxMouseEvent& event)
{
    show_markers(plot_hover_markers());
    event.Skip();
}

PlotDescriptorGUIExpandedDlg::PlotDescriptorGUIExpandedDlg(wxWindow* parent, const plot_input_ptr& input,
                                                           const unit_system_ptr& units, wxWindowID id,
                                                           const wxString& title, const wxPoint& position,
                                                           const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog")
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The dialog is the parent and destroys this child, so plot_ is a plain pointer that is not
    // deleted here.
    plot_ = new PlotDescriptorGUIControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE, "Plot control");
    plot_->units = units;
    plot_->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    plot_->SetMinSize(wxSize(500, 400));
    plot_->set_input(input);
    sizer->Add(plot_, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    Layout();
    // Fit comes last because it sizes the dialog from the sizer's minimum, which includes the 500
    // by 400 plot and its 5 pixel border.
    sizer->Fit(this);
}

PlotDescriptorGUIExpandedDlg::~PlotDescriptorGUIExpandedDlg() = default;

} // namespace OstrandWidgets
