// The direction picker and its popup.
#include "app/attribute_editor/hemi_panel.h"

#include <cstdio>

#include <wx/dcbuffer.h>
#include <wx/gbsizer.h>
#include <wx/image.h>
#include <wx/intl.h>

#include "app/attribute_editor/node_ctrl.h"
#include "app/attribute_editor/value_text.h"
#include "app/main_window/custom_caret_text_ctrl.h"
#include "widgets/ostra_slider.h"

namespace dorevezuvi {

// Keeps one direction in direction_ and shows it three ways: a marker on the dome, a text field
// per row and a slider per row. Text commits, slider scrolls and dome presses or drags each work
// out a new direction, store it, call UpdateControls to redraw the views from it, and then
// NotifyDirectionChanged. SetDirection takes the same path but stops before the notification. The
// popup wraps one such panel and hides itself when it is deactivated.
wxIMPLEMENT_ABSTRACT_CLASS(wxHemiPanelEvent, wxNotifyEvent);
wxDEFINE_EVENT(wxEVT_HEMI_PANEL_CHANGED, wxHemiPanelEvent);

namespace {

// Indexed by the same counter that is cast to direction_row, so the order must follow that enum.
const char* const row_labels[direction_row_count] = {"Theta", "Phi", "X", "Y", "Z"};

// Starts invalid and is filled by the first HemiPanel that can load the picture; later panels
// share it. Because the bitmap is never deleted, no destructor runs after wx has shut down.
wxBitmap& shared_dome()
{
    static wxBitmap* bitmap = new wxBitmap; // kept to the end of the program
    return *bitmap;
}

std::string format_row(direction_row row, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, direction_row_format(row), double(value));
    return text;
}

} // namespace

const wxBitmap& HemiPanel::dome_bitmap() { return shared_dome(); }

HemiPanel::HemiPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel")
{
    SetDoubleBuffered(true);
    auto* main = new wxBoxSizer(wxHORIZONTAL);
    // Equal stretching spacers on both sides of the dome share any spare width, so it stays
    // centred in the space left of the grid.
    main->Add(0, 0, 1, wxEXPAND, 5);
    dome_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(170, 170), wxTAB_TRAVERSAL, "panel");
    main->Add(dome_, 0, wxEXPAND | wxALL, 0);
    main->Add(0, 0, 1, wxEXPAND, 5);
    auto* grid = new wxGridBagSizer(0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_ALL);
    for (int r = 0; r < direction_row_count; ++r) {
        row_t& row = rows_[std::size_t(r)];
        row.label = new wxStaticText(this, wxID_ANY, wxGetTranslation(row_labels[r]), wxDefaultPosition, wxDefaultSize, 0, "staticText");
        row.label->Wrap(-1);
        grid->Add(row.label, wxGBPosition(r, 0), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 5);
        // Must run before row.frame goes into the grid: nothing else here sets the frame.
        make_picker_field(this, 50, row);
        grid->Add(row.frame, wxGBPosition(r, 1), wxGBSpan(1, 1), wxALL | wxALIGN_CENTER_VERTICAL, 5);
        // Positions run from 0 to a maximum that depends on the row; OnScroll reads that maximum
        // back to scale the position. The first slider's 240 pixels set the column's least width,
        // and the others expand to it.
        row.slider = new OstrandWidgets::OstraSlider(this, wxID_ANY, 0, 0, direction_slider_max(direction_row(r)), wxDefaultPosition,
                                                     r == 0 ? wxSize(240, 20) : wxSize(-1, 20), wxSL_HORIZONTAL, wxDefaultValidator, "slider");
        grid->Add(row.slider, wxGBPosition(r, 2), wxGBSpan(1, 1), wxEXPAND, 5);
        grid->AddGrowableRow(std::size_t(r));
    }
    grid->AddGrowableCol(2);
    main->Add(grid, 0, wxEXPAND | wxRIGHT, 5);
    SetSizer(main);
    Layout();
    for (row_t& row : rows_) {
        row.field->Bind(wxEVT_KILL_FOCUS, &HemiPanel::OnKillFocus, this);
        row.field->Bind(wxEVT_TEXT_ENTER, &HemiPanel::OnEnter, this);
    }
    // Reaches the override below, which recolours the dome and each row, so both must have been
    // created by now.
    SetBackgroundColour(wxColour(33, 33, 33));
    for (const row_t& row : rows_)
        style_picker_row(row);
    // A failed load leaves the shared bitmap invalid, and the next panel tries again. The PNG
    // handler must already be registered with wxImage.
    if (!shared_dome().IsOk()) {
        wxImage image("icons/HemiPanelDome-150.png", wxBITMAP_TYPE_ANY);
        if (image.IsOk())
            shared_dome() = wxBitmap(image);
    }
    // wxAutoBufferedPaintDC requires this style; OnDomePaint then has to cover the whole
    // background itself.
    dome_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    dome_->Bind(wxEVT_PAINT, &HemiPanel::OnDomePaint, this);
    dome_->Bind(wxEVT_LEFT_DOWN, &HemiPanel::OnDomeLeftDown, this);
    dome_->Bind(wxEVT_LEFT_UP, &HemiPanel::OnDomeLeftUp, this);
    dome_->Bind(wxEVT_MOTION, &HemiPanel::OnDomeMotion, this);
    // wx expects a window that captures the mouse to handle losing it.
    dome_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &HemiPanel::OnDomeCaptureLost, this);
    for (row_t& row : rows_) {
        row.slider->set_knob_style(2);
        row.slider->set_page_size(5);
        row.slider->Bind(wxEVT_SCROLL_THUMBTRACK, &HemiPanel::OnScroll, this);
        row.slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &HemiPanel::OnScroll, this);
        row.slider->Bind(wxEVT_SCROLL_CHANGED, &HemiPanel::OnScroll, this);
    }
    UpdateControls();
}

// wx does not allow a window to be destroyed while it holds the mouse. The dome still exists here,
// since child windows go in the base destructor.
HemiPanel::~HemiPanel()
{
    if (dome_->HasCapture())
        dome_->ReleaseMouse();
}

bool HemiPanel::SetBackgroundColour(const wxColour& colour)
{
    // Before the constructor has made the dome there are no rows to recolour either, so only the
    // panel takes the colour.
    if (dome_) {
        dome_->SetBackgroundColour(colour);
        for (const row_t& row : rows_)
            recolour_picker_row(row, colour);
    }
    return wxPanel::SetBackgroundColour(colour);
}

void HemiPanel::SetDirection(float x, float y, float z)
{
    direction_ = direction_t{{x, y, z}};
    UpdateControls();
}

// Brings sliders, fields and dome into line with direction_ without reporting a change.
// ChangeValue, unlike SetValue, sends no text event. The remembered text is read back after the
// field is set, so commit compares like with like.
void HemiPanel::UpdateControls()
{
    for (int r = 0; r < direction_row_count; ++r) {
        row_t& row = rows_[std::size_t(r)];
        row.slider->set_value(direction_slider_position(direction_row(r), direction_));
        row.field->ChangeValue(format_row(direction_row(r), direction_row_value(direction_row(r), direction_)));
        row.remembered = field_text(row.field);
    }
    dome_->Refresh();
}

// ProcessEvent runs the handlers before it returns, so callers store the direction and refresh the
// controls first. As a command event it also travels up to parent windows.
void HemiPanel::NotifyDirectionChanged()
{
    wxHemiPanelEvent event(wxEVT_HEMI_PANEL_CHANGED, GetId());
    event.SetEventObject(this);
    event.Allow();
    event.SetDirection(direction_);
    GetEventHandler()->ProcessEvent(event);
}

// Finds the row by comparing widget pointers; an object that belongs to no row gives theta.
direction_row HemiPanel::row_of(wxObject* object) const
{
    for (int r = 0; r < direction_row_count; ++r)
        if (object == rows_[std::size_t(r)].field || object == rows_[std::size_t(r)].slider)
            return direction_row(r);
    return direction_row::theta;
}

// Text that does not parse is replaced by the stored value, with no event. Otherwise the row's
// number is combined with the current direction, and listeners hear of it only if the result
// differs.
void HemiPanel::commit(direction_row row)
{
    row_t& r = rows_[std::size_t(row)];
    const std::string text = field_text(r.field);
    const auto value = parse_float_text(text);
    if (!value) {
        UpdateControls();
        return;
    }
    // The field may show fewer digits than direction_ holds, so committing untouched text could
    // overwrite the value with its rounded form. This also stops the focus loss after an Enter
    // from committing twice.
    if (text == r.remembered)
        return;
    const direction_t candidate = direction_from_row(row, *value, direction_);
    // A different spelling of the same value changes nothing, but the field returns to its
    // standard format.
    if (candidate == direction_) {
        UpdateControls();
        return;
    }
    direction_ = candidate;
    UpdateControls();
    NotifyDirectionChanged();
}

void HemiPanel::OnKillFocus(wxFocusEvent& event)
{
    // The native text control needs the focus event too; Skip only marks it, so it can precede the
    // commit.
    event.Skip();
    commit(row_of(event.GetEventObject()));
}

void HemiPanel::OnEnter(wxCommandEvent& event)
{
    commit(row_of(event.GetEventObject()));
    // Selected after the commit, which may have replaced the text, so that the next typing
    // overwrites it.
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject()))
        field->SelectAll();
    event.Skip();
}

// Unlike commit, this reports each scroll event without comparing the new direction with the old
// one.
void HemiPanel::OnScroll(wxScrollEvent& event)
{
    const direction_row row = row_of(event.GetEventObject());
    const OstrandWidgets::OstraSlider* slider = rows_[std::size_t(row)].slider;
    direction_ = direction_from_slider(row, slider->value(), slider->state().maximum, direction_);
    UpdateControls();
    NotifyDirectionChanged();
    event.Skip();
}

void HemiPanel::OnDomePaint(wxPaintEvent& event)
{
    wxAutoBufferedPaintDC dc(dome_);
    const wxSize client = dome_->GetClientSize();
    dc.SetBrush(wxBrush(dome_->GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxPoint(0, 0), client);
    const wxBitmap& bitmap = shared_dome();
    // Without a picture the marker is still drawn, placed for a picture of size 0 by 0.
    const int bw = bitmap.IsOk() ? bitmap.GetWidth() : 0, bh = bitmap.IsOk() ? bitmap.GetHeight() : 0;
    if (bitmap.IsOk())
        dc.DrawBitmap(bitmap, (client.x - bw) / 2, (client.y - bh) / 2, false);
    // Takes the same client and picture sizes as the centred drawing above: a 150 pixel picture in
    // a 170 pixel dome starts at (170 - 150) / 2 = 10.
    const dome_marker_t marker = dome_marker(direction_, client.x, client.y, bw, bh);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(marker.inner_grey, marker.inner_grey, marker.inner_grey), 1));
    // Two rings share the marker as centre: a box of 6 offset by 3, then one of 8 offset by 4.
    dc.DrawEllipse(marker.x - 3, marker.y - 3, 6, 6);
    dc.SetPen(wxPen(wxColour(marker.outer_grey, marker.outer_grey, marker.outer_grey), 1));
    dc.DrawEllipse(marker.x - 4, marker.y - 4, 8, 8);
    event.Skip();
}

void HemiPanel::SetDirectionFromMouse(const wxPoint& at)
{
    const wxBitmap& bitmap = shared_dome();
    const wxSize client = dome_->GetClientSize();
    // without its picture the dome maps nothing: a press there is ignored
    const auto direction = dome_direction(at.x, at.y, client.x, client.y, bitmap.IsOk() ? bitmap.GetWidth() : 0,
                                          bitmap.IsOk() ? bitmap.GetHeight() : 0);
    // A point that gives no direction leaves the stored one alone and sends nothing.
    if (!direction)
        return;
    direction_ = *direction;
    UpdateControls();
    NotifyDirectionChanged();
}

void HemiPanel::OnDomeLeftDown(wxMouseEvent& event)
{
    // The press applies at once, without the throttle. Capturing the mouse keeps the moves and the
    // release coming when the pointer leaves the dome.
    if (!dragging_) {
        dragging_ = true;
        if (!dome_->HasCapture())
            dome_->CaptureMouse();
        SetDirectionFromMouse(event.GetPosition());
    }
    event.Skip();
}

void HemiPanel::OnDomeMotion(wxMouseEvent& event)
{
    // The throttle is asked only during a drag; moves that come before it is due are dropped, not
    // queued.
    if (dragging_ && throttle_.due(drag_throttle_t::clock::now()))
        SetDirectionFromMouse(event.GetPosition());
    event.Skip();
}

void HemiPanel::OnDomeLeftUp(wxMouseEvent& event)
{
    // ReleaseMouse may only be called while the capture is held, and it may already have been
    // lost.
    if (dragging_ && dome_->HasCapture())
        dome_->ReleaseMouse();
    dragging_ = false;
    event.Skip();
}

// The capture is already gone, so only the flag is cleared; releasing here would be an error in
// wx.
void HemiPanel::OnDomeCaptureLost(wxMouseCaptureLostEvent&) { dragging_ = false; }

// --- the popup

HemiPopupWindow::HemiPopupWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Hemispherical Direction", wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "dialog")
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    panel_ = new HemiPanel(this);
    sizer->Add(panel_, 0, wxEXPAND, 0);
    SetSizer(sizer);
    Layout();
    // Fits the dialog to the panel and makes that its least size, so the panel must already be in
    // the sizer.
    sizer->SetSizeHints(this);
    Bind(wxEVT_ACTIVATE, &HemiPopupWindow::on_activate, this);
}

// Usable only once the constructor has set panel_, which is used here without a test.
bool HemiPopupWindow::SetBackgroundColour(const wxColour& colour)
{
    panel_->SetBackgroundColour(colour);
    return wxDialog::SetBackgroundColour(colour);
}

void HemiPopupWindow::on_activate(wxActivateEvent& event)
{
    // Hidden rather than destroyed, so the panel and its direction are still there when the popup
    // is shown again.
    if (!event.GetActive())
        Hide();
    event.Skip();
}

} // namespace dorevezuvi
