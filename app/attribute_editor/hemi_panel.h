// The direction picker: a dome (the upper hemisphere seen from above) with a marker, the elevation and
// azimuth, and the three components, each a field and a slider. Every change made by the user is
// reported at once with a wxHemiPanelEvent; the popup that holds the panel belongs to a Float3Ctrl.
#pragma once

#include <array>
#include <string>

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "app/attribute_editor/direction_math.h"
#include "app/attribute_editor/picker_rows.h"

namespace OstrandWidgets {
class OstraSlider;
}

namespace dorevezuvi {

class CustomCaretTextCtrl;

class wxHemiPanelEvent : public wxNotifyEvent {
public:
    wxHemiPanelEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
    wxEvent* Clone() const override { return new wxHemiPanelEvent(*this); }
    const sml::float3& GetDirection() const { return direction_; }
    void SetDirection(const sml::float3& direction) { direction_ = direction; }

private:
    sml::float3 direction_{};
    wxDECLARE_ABSTRACT_CLASS(wxHemiPanelEvent);
};

wxDECLARE_EVENT(wxEVT_HEMI_PANEL_CHANGED, wxHemiPanelEvent);

class HemiPanel : public wxPanel {
public:
    explicit HemiPanel(wxWindow* parent);
    ~HemiPanel() override;

    // Stores the direction as given and shows it; sends nothing.
    void SetDirection(float x, float y, float z);
    bool SetBackgroundColour(const wxColour& colour) override;

    const direction_t& direction() const { return direction_; }
    wxPanel* dome() const { return dome_; }
    CustomCaretTextCtrl* field(direction_row row) const { return rows_[std::size_t(row)].field; }
    OstrandWidgets::OstraSlider* slider(direction_row row) const { return rows_[std::size_t(row)].slider; }
    // The shared dome picture (invalid when its file could not be read).
    static const wxBitmap& dome_bitmap();

    // The pointer handling of the dome, reachable for tests that drive it with synthetic events.
    void OnDomeLeftDown(wxMouseEvent& event);
    void OnDomeMotion(wxMouseEvent& event);
    void OnDomeLeftUp(wxMouseEvent& event);
    void OnDomeCaptureLost(wxMouseCaptureLostEvent& event);

private:
    struct row_t : picker_row_t {
        std::string remembered; // the field's text as last shown or committed
    };

    void UpdateControls();
    void NotifyDirectionChanged();
    void SetDirectionFromMouse(const wxPoint& at);
    void commit(direction_row row);
    void OnKillFocus(wxFocusEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnDomePaint(wxPaintEvent& event);
    direction_row row_of(wxObject* object) const;

    direction_t direction_{{0.0f, 1.0f, 0.0f}};
    bool dragging_ = false;
    drag_throttle_t throttle_;
    wxPanel* dome_ = nullptr;
    std::array<row_t, direction_row_count> rows_{};
};

// The borderless dialog that holds a HemiPanel; it hides itself when it loses activation.
class HemiPopupWindow final : public wxDialog {
public:
    explicit HemiPopupWindow(wxWindow* parent);
    bool SetBackgroundColour(const wxColour& colour) override;
    HemiPanel* inner_panel() const { return panel_; }

private:
    void on_activate(wxActivateEvent& event);
    HemiPanel* panel_;
};

} // namespace dorevezuvi
