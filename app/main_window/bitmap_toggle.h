// A two-state button that shows nothing but one of two bitmaps: the expander arrow of the attribute
// editor's sections.
//
// The toolkit's toggle button is a native widget on GTK: it paints its own face and never sees a paint
// event, so the toggle is a plain control of ours with the same value, SetValue and toggle event.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

namespace dorevezuvi {

class BitmapToggle : public wxControl {
public:
    BitmapToggle(wxWindow* parent, const wxBitmap& unchecked, const wxBitmap& checked);
    ~BitmapToggle() override;

    // Sets the state and shows its bitmap; sends no toggle event.
    virtual void SetValue(bool value);
    bool GetValue() const { return m_value; }
    // The bitmap shown now.
    const wxBitmap& GetBitmap() const { return m_shown; }

protected:
    wxSize DoGetBestSize() const override { return wxSize(14, 15); }

private:
    void show_bitmap_of_value();
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_paint(wxPaintEvent& event);

    wxBitmap m_uncheckedBitmap;
    wxBitmap m_checkedBitmap;
    wxBitmap m_shown;
    bool m_value = false;
    bool m_pressed = false;
};

} // namespace dorevezuvi
