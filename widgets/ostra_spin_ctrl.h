// A tiny cluster of four owner-drawn buttons that changes a number its owner shows elsewhere: decrease
// and increase by a step (click, or hold and drag sideways), coarser and finer steps. While the mouse is
// over it a popup shows the step.
#pragma once

#include <functional>

#include <wx/panel.h>
#include <wx/popupwin.h>
#include <wx/stattext.h>

#include "widgets/spin_geometry.h"

namespace OstrandWidgets {

class SpinPopupWindow : public wxPopupWindow {
public:
    SpinPopupWindow(wxWindow* parent, float minimum_step, float maximum_step, bool integer);

    // The text's background; the popup's own, a 1-pixel frame round the text, 100 lighter.
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    void show_step(float step);
    wxString label() const { return text_->GetLabel(); }
    wxStaticText* text() const { return text_; }

private:
    wxStaticText* text_;
    bool integer_;
};

class OstraSpinCtrl : public wxPanel {
public:
    using getter_t = std::function<float()>;
    // (value, final): final for a click or the end of a drag, not for a drag's live steps.
    using setter_t = std::function<void(float, bool)>;

    OstraSpinCtrl(wxWindow* parent, wxWindowID id, getter_t getter, setter_t setter, float step, float step_factor,
                  float minimum_step, float maximum_step, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, const wxValidator& validator = wxDefaultValidator,
                  const wxString& name = "slider");
    ~OstraSpinCtrl() override;

    void set_colours(const wxColour& buttons, const wxColour& popup_background, const wxColour& popup_text);
    float step() const { return state_.step; }
    const spin_state_t& state() const { return state_; }
    SpinPopupWindow* popup() const { return popup_; }

    // Paints the buttons as they stand onto any device context (the paint handler's is double-buffered).
    void draw(wxDC& dc);

private:
    bool mouse_inside() const;
    void update_popup();
    void release_capture();
    void on_enter(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_right_down(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_paint(wxPaintEvent& event);

    spin_state_t state_;
    wxColour button_colour_{100, 100, 100};
    SpinPopupWindow* popup_;
    getter_t getter_;
    setter_t setter_;
};

} // namespace OstrandWidgets
