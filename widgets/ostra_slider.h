// A flat integer slider drawn by the program: a thin track, a small knob and, with a page, two arrows
// that step by it. It reports changes as the toolkit's scroll events, so owners handle it like a slider.
#pragma once

#include <wx/panel.h>
#include <wx/slider.h>

#include "widgets/slider_geometry.h"

namespace OstrandWidgets {

class OstraSlider : public wxPanel {
public:
    OstraSlider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxSL_HORIZONTAL, const wxValidator& validator = wxDefaultValidator,
                const wxString& name = "OstraSlider");

    void set_colours(const wxColour& bar, const wxColour& track);
    // Holds the value to the range and repaints; posts nothing.
    void set_value(int v);
    // A positive page gives the ends their arrow zones, which stay once given.
    void set_page_size(int page);
    void set_knob_style(int style);
    int value() const { return state_.value; }
    const slider_state_t& state() const { return state_; }

    // Paints the slider as it stands onto any device context (the paint handler's is double-buffered).
    void draw(wxDC& dc);

private:
    void notify(wxEventType type);
    void on_paint(wxPaintEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_enter(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);

    slider_state_t state_;
    wxColour bar_colour_{100, 100, 100};
    wxColour track_colour_{30, 30, 30};
};

} // namespace OstrandWidgets
