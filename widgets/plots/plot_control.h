// PlotControl: a list of points drawn as a red polyline over two axes labelled with their bounds, edited
// with the mouse (add, remove, select and drag) in the mode its owner selects.
#pragma once

#include "widgets/kx/vec.h"
#include "widgets/plots/point_editor.h"

#include <boost/function.hpp>
#include <wx/cursor.h>
#include <wx/window.h>

class wxDC;

namespace OstrandWidgets {

class PlotControl : public wxWindow {
public:
    PlotControl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxPanelNameStr);
    ~PlotControl() override;

    void set_mode(int32_t mode);
    void set_points(const std::vector<float>& xs, const std::vector<float>& ys);
    void get_points(std::vector<float>& xs, std::vector<float>& ys) const;
    void move_selected_point(float x, float y);

    // Draws the plot into a rectangle of any DC (the paint handler uses the client area).
    void draw(wxDC& dc, const wxRect& rectangle);

    const PointEditor& editor() const { return editor_; }

    boost::function<void(const kx::math::vec2<float>&, int32_t)> on_selection;

private:
    void on_paint(wxPaintEvent& event);
    void on_erase(wxEraseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_right_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void apply(const plot_reaction& reaction);
    void show_mode_cursor();

    PointEditor editor_;
    wxCursor cursors_[4];
};

// Registers the image handlers the widgets' icon and cursor files need (once).
void ensure_image_handlers();

} // namespace OstrandWidgets
