// A thin, flat scroll bar drawn by the program: bound to a scrolled window it follows and scrolls that
// window in place of its native bars; without one it reports thumb moves to its owner's callback.
#pragma once

#include <functional>

#include <wx/weakref.h>
#include <wx/window.h>

#include "widgets/scroll_bar_geometry.h"

class wxScrollHelper;

namespace OstrandWidgets {

class OstraScrollBar : public wxWindow {
public:
    // Corner radius of every bar's thumb, read at each paint; below 0: a quarter of the thumb's shorter side.
    static double thumb_corner_radius;

    OstraScrollBar(wxWindow* parent, bool vertical, wxWindow* target = nullptr, bool follow_target_paint = false,
                   wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "OstraScrollBar");
    ~OstraScrollBar() override;

    void set_colours(const wxColour& thumb, const wxColour& track);
    // Lays the thumb out for a content offset and the content's overflow (pixels); calls no callback.
    void set_scroll(int position, int range);
    // Paints the bar as it stands onto any device context (the paint handler's is double-buffered).
    void draw(wxDC& dc);

    const scroll_geometry_t& geometry() const { return geometry_; }
    bool hovered() const { return hover_; }
    bool dragging() const { return dragging_; }

    // Called with the new content offset after each thumb move by the user.
    std::function<void(int)> scroll_callback;

private:
    int track_length() const;
    int along(const wxMouseEvent& event) const { return vertical_ ? event.GetY() : event.GetX(); }
    void synchronise();
    void update_layout();
    void move(int delta, int base);
    void bind_target();
    void unbind_target();

    void on_paint(wxPaintEvent& event);
    void on_enter(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_target_change(wxEvent& event);
    void on_target_paint(wxPaintEvent& event);

    bool vertical_;
    // the target and the window it scrolls may go before the bar: weak references, unbound only while alive
    wxWeakRef<wxWindow> target_;
    wxScrollHelper* scrolled_ = nullptr; // the target as a scrolled window, or none
    wxWeakRef<wxWindow> scrolled_window_;
    bool follow_target_paint_;
    int view_start_ = 0;
    int target_virtual_width_ = 0;
    int target_virtual_height_ = 0;
    scroll_geometry_t geometry_;
    bool hover_ = false;
    bool dragging_ = false;
    int drag_start_mouse_ = 0;
    int drag_start_thumb_ = 0;
    wxColour thumb_colour_{40, 40, 40};
    wxColour track_colour_{60, 60, 60};
    bool no_alpha_ = false;
};

} // namespace OstrandWidgets
