// The colour picker: a hue ring around a saturation-value square, red, green, blue, hue, saturation and
// value as fields and sliders, a hexadecimal field, and swatches of the current colour, the common
// colours, the previous colour and the history. Every change made by the user is reported at once with
// a wxColorPanelEvent; the popup that holds the panel belongs to an RGBCtrl.
#pragma once

#include <array>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "app/attribute_editor/colour_math.h"
#include "app/attribute_editor/picker_rows.h"

namespace OstrandWidgets {
class OstraSlider;
}

namespace dorevezuvi {

class CustomCaretTextCtrl;

class wxColorPanelEvent : public wxNotifyEvent {
public:
    wxColorPanelEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
    wxEvent* Clone() const override { return new wxColorPanelEvent(*this); }
    const colour_t& GetColour() const { return colour_; }
    void SetColour(const colour_t& colour) { colour_ = colour; }

private:
    colour_t colour_{};
    wxDECLARE_ABSTRACT_CLASS(wxColorPanelEvent);
};

wxDECLARE_EVENT(wxEVT_COLOR_PANEL_CHANGED, wxColorPanelEvent);

class ColorPanel : public wxPanel {
public:
    ColorPanel(wxWindow* parent, const std::vector<colour_t>& common, const std::vector<colour_t>& history);
    ~ColorPanel() override;

    // Stores the colour unchanged and shows it; sends nothing.
    void SetColour(const colour_t& colour);
    const colour_t& GetColour() const { return colour_; }
    // Copies the history and shows its newest entry as the previous colour; sends nothing.
    void SetHistory(const std::vector<colour_t>& history);
    bool SetBackgroundColour(const wxColour& colour) override;

    CustomCaretTextCtrl* field(colour_row row) const { return rows_[std::size_t(row)].field; }
    OstrandWidgets::OstraSlider* slider(colour_row row) const { return rows_[std::size_t(row)].slider; }
    CustomCaretTextCtrl* hex_field() const { return hex_field_; }
    wxPanel* wheel() const { return wheel_; }
    wxPanel* swatch(int index) const { return swatches_[std::size_t(index)]; } // current, common, previous, history
    const wxBitmap& square_bitmap() const { return square_; }
    static const wxBitmap& wheel_bitmap();

    void OnWheelLeftDown(wxMouseEvent& event);
    void OnWheelMotion(wxMouseEvent& event);
    void OnWheelLeftUp(wxMouseEvent& event);
    void OnWheelCaptureLost(wxMouseCaptureLostEvent& event);
    void OnSwatchLeftDown(wxMouseEvent& event);

private:
    void UpdateControls();
    void NotifyColourChanged();
    void store(const colour_t& colour);
    wxPoint wheel_offset(const wxPoint& at, float& dx, float& dy) const;
    void commit_row(colour_row row);
    void commit_hex();
    colour_row row_of(wxObject* object) const;
    void OnKillFocus(wxFocusEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnHexKillFocus(wxFocusEvent& event);
    void OnHexEnter(wxCommandEvent& event);
    void OnScroll(wxScrollEvent& event);
    void OnPaint(wxPaintEvent& event);

    colour_t colour_{{1.0f, 0.2f, 0.2f}};
    std::vector<colour_t> history_;
    std::vector<colour_t> common_;
    int drag_mode_ = 0; // 0 none, 1 hue, 2 saturation and value
    wxBitmap square_;
    wxPanel* wheel_ = nullptr;
    wxPanel* hex_panel_ = nullptr;
    CustomCaretTextCtrl* hex_field_ = nullptr;
    std::array<picker_row_t, colour_row_count> rows_{};
    std::array<wxStaticText*, 4> swatch_labels_{};
    std::array<wxPanel*, 4> swatches_{};
};

// The colours every colour popup offers, and the history they share for the program's lifetime.
const std::vector<colour_t>& common_colours();
std::vector<colour_t>& shared_colour_history();

// The borderless dialog that holds a ColorPanel. Activated, it hands the panel the shared history;
// deactivated, it hides and adds the panel's colour to that history.
class RGBPopupWindow final : public wxDialog {
public:
    explicit RGBPopupWindow(wxWindow* parent);
    bool SetBackgroundColour(const wxColour& colour) override;
    ColorPanel* inner_panel() const { return panel_; }

private:
    void on_activate(wxActivateEvent& event);
    ColorPanel* panel_;
};

} // namespace dorevezuvi
