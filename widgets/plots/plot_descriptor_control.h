// The plot window of a "plot" parameter: a buffered paint of its input, a readout of the curves' values
// under the mouse and, when expandable, an icon in its top right corner that opens a larger plot in a
// dialog of its own.
#pragma once

#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/window.h>

#include "widgets/plots/plot_layout.h"

namespace OstrandWidgets {

class PlotDescriptorGUIControl : public wxWindow {
public:
    PlotDescriptorGUIControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                             const wxSize& size = wxDefaultSize, long style = 0,
                             const wxString& name = wxPanelNameStr);
    ~PlotDescriptorGUIControl() override;

    // Replaces the input and forgets the hover markers; the owner refreshes.
    void set_input(const plot_input_ptr& input);
    const plot_input_ptr& input() const { return input_; }

    const plot_hover_markers& hover() const { return hover_; }
    const wxRect& plot_area() const { return plot_area_; }
    const plot_transform& transform() const { return transform_; }
    // How many times the window painted itself: a hover move that changes no marker paints nothing.
    int paint_count() const { return paint_count_; }
    // Paints what a paint of the window shows into any DC, over the given client area; the plot area and
    // transform of the next hover are those of this paint.
    void paint(wxDC& dc, const wxRect& client);

    unit_system_ptr units;
    bool expandable = false;

private:
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void show_markers(const plot_hover_markers& markers);

    plot_input_ptr input_;
    plot_hover_markers hover_;
    wxRect plot_area_{0, 0, 0, 0};
    plot_transform transform_;
    int paint_count_ = 0;
};

class PlotDescriptorGUIExpandedDlg : public wxDialog {
public:
    PlotDescriptorGUIExpandedDlg(wxWindow* parent, const plot_input_ptr& input, const unit_system_ptr& units,
                                 wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                                 const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~PlotDescriptorGUIExpandedDlg() override;

    PlotDescriptorGUIControl* plot() const { return plot_; }

private:
    PlotDescriptorGUIControl* plot_;
};

} // namespace OstrandWidgets
