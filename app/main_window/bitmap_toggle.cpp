// The bitmap toggle: its clicks, its toggle event and its paint.
#include "app/main_window/bitmap_toggle.h"

#include <wx/dcclient.h>
#include <wx/tglbtn.h>

namespace dorevezuvi {

// Shows one of two bitmaps for a yes or no value and flips it on a completed click. A press
// captures the mouse, and a release inside the control switches the value and bitmap, then sends
// wxEVT_TOGGLEBUTTON. Painting reads only m_shown, so each change of m_value has to be followed by
// show_bitmap_of_value.
BitmapToggle::BitmapToggle(wxWindow* parent, const wxBitmap& unchecked, const wxBitmap& checked)
    : wxControl(parent, wxID_ANY, wxDefaultPosition, wxSize(14, 15), wxBORDER_NONE, wxDefaultValidator, "check"),
      m_uncheckedBitmap(unchecked),
      m_checkedBitmap(checked)
{
    SetInitialSize(wxSize(14, 15));
    SetValue(false);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_LEFT_DOWN, &BitmapToggle::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &BitmapToggle::on_left_up, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &BitmapToggle::on_capture_lost, this);
    // the second press of a double click is consumed: a double click toggles once
    Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_PAINT, &BitmapToggle::on_paint, this);
}

BitmapToggle::~BitmapToggle() = default;

void BitmapToggle::show_bitmap_of_value()
{
    m_shown = m_value ? m_checkedBitmap : m_uncheckedBitmap;
    Refresh();
}

// Sends no event, so code can set the value without triggering its own toggle handler.
void BitmapToggle::SetValue(bool value)
{
    m_value = value;
    show_bitmap_of_value();
}

void BitmapToggle::on_left_down(wxMouseEvent& event)
{
    m_pressed = true;
    CaptureMouse();
    event.Skip();
}

void BitmapToggle::on_left_up(wxMouseEvent& event)
{
    // Capture delivers releases from outside the control too, so the position decides; dragging
    // off before letting go cancels the click.
    const bool clicked = m_pressed && wxRect(GetClientSize()).Contains(event.GetPosition());
    m_pressed = false;
    // ReleaseMouse may only be called while the capture is held.
    if (HasCapture())
        ReleaseMouse();
    event.Skip();
    if (!clicked)
        return;
    // the bitmap switches before anyone hears of the change
    m_value = !m_value;
    show_bitmap_of_value();
    wxCommandEvent toggled(wxEVT_TOGGLEBUTTON, GetId());
    toggled.SetInt(m_value);
    toggled.SetEventObject(this);
    ProcessWindowEvent(toggled);
}

// The capture is already gone here, so only the press is forgotten and a later release toggles
// nothing.
void BitmapToggle::on_capture_lost(wxMouseCaptureLostEvent&) { m_pressed = false; }

void BitmapToggle::on_paint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize client = GetClientSize();
    const wxSize bitmap = m_shown.IsOk() ? m_shown.GetSize() : wxSize(0, 0);
    if (m_shown.IsOk())
        dc.DrawBitmap(m_shown, (client.x - bitmap.x) / 2, (client.y - bitmap.y) / 2, false);
}

} // namespace dorevezuvi
