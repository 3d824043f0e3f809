// The spin control and its step popup: painting, mouse handling and the owner's getter and setter.
#include "widgets/ostra_spin_ctrl.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "widgets/shape_painter.h"

namespace OstrandWidgets {

// Changes an owner's number through a getter and a setter, with a popup that shows the current
// step. The mouse handlers pass positions and times to state_, which tells a click from a held
// drag and finds the button under the mouse; the control then calls the setter, moves the popup
// and manages capture and cursor. The number itself stays with the owner: it is read at a press
// and again at a click that changes it. The popup is sized once for its longest label, so a change
// of step only moves and relabels it.
SpinPopupWindow::SpinPopupWindow(wxWindow* parent, float minimum_step, float maximum_step, bool integer)
    : wxPopupWindow(parent, wxBORDER_NONE), integer_(integer)
{
    text_ = new wxStaticText(this, wxID_ANY, "-", wxDefaultPosition, wxDefaultSize,
                             wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE, "staticText");
    // wide enough for the longest label the step can take
    const int widest = std::max(text_->GetTextExtent(wxString::FromUTF8(step_label(minimum_step, integer))).x,
                                text_->GetTextExtent(wxString::FromUTF8(step_label(maximum_step, integer))).x);
    text_->SetMinSize(wxSize(widest + 10, -1));
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text_, 0, wxALL, 1);
    SetSizerAndFit(sizer);
}

// The text takes the colour as given and the popup a lighter one, each channel capped: 70 becomes
// 170, and 200 becomes 255. The text covers all but a one-pixel border, so the lighter colour
// shows as a frame.
bool SpinPopupWindow::SetBackgroundColour(const wxColour& colour)
{
    text_->SetBackgroundColour(colour);
    const auto lighter = [](int channel) { return std::min(channel + 100, 255); };
    return wxPopupWindow::SetBackgroundColour(
        wxColour(lighter(colour.Red()), lighter(colour.Green()), lighter(colour.Blue())));
}

bool SpinPopupWindow::SetForegroundColour(const wxColour& colour)
{
    text_->SetForegroundColour(colour);
    return wxPopupWindow::SetForegroundColour(colour);
}

void SpinPopupWindow::show_step(float step) { text_->SetLabel(wxString::FromUTF8(step_label(step, integer_))); }

OstraSpinCtrl::OstraSpinCtrl(wxWindow* parent, wxWindowID id, getter_t getter, setter_t setter, float step,
                             float step_factor, float minimum_step, float maximum_step, const wxPoint& pos,
                             const wxSize& size, const wxValidator& validator, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name),
      state_(step, step_factor, minimum_step, maximum_step),
      getter_(std::move(getter)),
      setter_(std::move(setter))
{
    SetValidator(validator);
    SetBackgroundStyle(wxBG_STYLE_PAINT); // double-buffered: the paint fills every pixel
    // Created as a child of the control, so it is destroyed with it.
    popup_ = new SpinPopupWindow(this, minimum_step, maximum_step, false);
    Bind(wxEVT_ENTER_WINDOW, &OstraSpinCtrl::on_enter, this);
    Bind(wxEVT_LEAVE_WINDOW, &OstraSpinCtrl::on_leave, this);
    Bind(wxEVT_LEFT_DOWN, &OstraSpinCtrl::on_left_down, this);
    Bind(wxEVT_MOTION, &OstraSpinCtrl::on_motion, this);
    Bind(wxEVT_LEFT_UP, &OstraSpinCtrl::on_left_up, this);
    Bind(wxEVT_RIGHT_DOWN, &OstraSpinCtrl::on_right_down, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &OstraSpinCtrl::on_capture_lost, this);
    Bind(wxEVT_PAINT, &OstraSpinCtrl::on_paint, this);
}

// Lets go of whatever the owner's callbacks captured before the base class takes down the window
// and its popup.
OstraSpinCtrl::~OstraSpinCtrl()
{
    getter_ = nullptr;
    setter_ = nullptr;
}

void OstraSpinCtrl::set_colours(const wxColour& buttons, const wxColour& popup_background, const wxColour& popup_text)
{
    button_colour_ = buttons;
    popup_->SetBackgroundColour(popup_background);
    popup_->SetForegroundColour(popup_text);
}

// Asks for the mouse's present position and not an event's, which may be out of date by the time
// it is handled.
bool OstraSpinCtrl::mouse_inside() const
{
    return wxRect(GetClientSize()).Contains(ScreenToClient(wxGetMousePosition()));
}

void OstraSpinCtrl::update_popup()
{
    popup_->show_step(state_.step);
    const wxPoint at = GetScreenPosition();
    const wxSize popup_size = popup_->GetSize();
    // Centred above the control with a gap of two pixels. A popup wider than the control sticks
    // out on both sides: 48 over 28 starts 10 pixels to the left.
    popup_->Move(at.x + (GetSize().x - popup_size.x) / 2, at.y - popup_size.y - 2);
}

void OstraSpinCtrl::release_capture()
{
    if (HasCapture()) {
        ReleaseMouse();
        wxSetCursor(wxCursor(wxCURSOR_ARROW));
    }
}

void OstraSpinCtrl::draw(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize client = GetClientSize();
    const wxColour light(light_channel(button_colour_.Red()), light_channel(button_colour_.Green()),
                         light_channel(button_colour_.Blue()));
    shape_painter_t painter(dc, true, shape_painter_t::nearest_half_up);
    const auto buttons = spin_buttons(client.x, client.y);
    // The index is the button's number, so spin_buttons must return the shapes in the order of the
    // numbers that hover takes. no_button matches none of them and leaves all unlit.
    for (int i = 0; i < 4; ++i)
        painter.polygon(buttons[i].data(), buttons[i].size(), i == state_.hover ? light : button_colour_);
}

void OstraSpinCtrl::on_paint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    draw(dc);
}

void OstraSpinCtrl::on_enter(wxMouseEvent& event)
{
    // The mouse may have left again before this event is handled, and the popup would then open
    // with no mouse over the control. Label and place are set before Show, so no old step flashes
    // up.
    if (!popup_->IsShown() && mouse_inside()) {
        update_popup();
        popup_->Show();
    }
    Refresh();
    event.Skip();
}

void OstraSpinCtrl::on_leave(wxMouseEvent& event)
{
    if (popup_->IsShown())
        popup_->Hide();
    // While the mouse is captured, the pressed button stays lit even if the mouse moves off the
    // control.
    if (!HasCapture())
        state_.hover = no_button;
    Refresh();
    event.Skip();
}

void OstraSpinCtrl::on_left_down(wxMouseEvent& event)
{
    event.Skip();
    // The owner's value is read here and kept as value_at_press, from which a cancelled drag is
    // restored.
    if (state_.press(event.GetX(), getter_(), std::chrono::steady_clock::now()))
        CaptureMouse();
}

void OstraSpinCtrl::on_motion(wxMouseEvent& event)
{
    event.Skip();
    if (HasCapture() && event.LeftIsDown()) {
        // The time tells a held drag from a click that wobbles: until the state reports a value to
        // apply, motion writes nothing.
        const spin_state_t::motion_t motion = state_.captured_motion(event.GetX(), std::chrono::steady_clock::now());
        if (motion.drag_started)
            wxSetCursor(wxCursor(wxCURSOR_SIZEWE));
        if (motion.apply)
            setter_(motion.value, false);
        // Hover is not updated during capture, so the mouse passing over other buttons does not
        // change which one is lit.
        return;
    }
    const wxSize client = GetClientSize();
    if (state_.update_hover(client.x, client.y, event.GetX(), event.GetY()))
        Refresh();
}

void OstraSpinCtrl::on_left_up(wxMouseEvent& event)
{
    event.Skip();
    if (state_.dragging) {
        // The final write uses the release position, so it can differ from the last live one.
        setter_(state_.drag_value(event.GetX()), true);
        state_.dragging = false;
        SetCursor(wxCursor(wxCURSOR_ARROW));
        // The captured drag kept its button lit; if it ended outside, no leave event need follow
        // to clear it.
        if (!mouse_inside()) {
            state_.hover = no_button;
            Refresh();
        }
        release_capture();
        return;
    }
    // Capture goes before the click is carried out, so the owner's setter runs without it.
    if (HasCapture())
        ReleaseMouse();
    const spin_state_t::click_t click = state_.click();
    // A click on a step button changes state_.step and not the value, so the setter is skipped and
    // the popup shows the new step.
    if (click.changes_value)
        setter_(getter_() + click.amount, true);
    update_popup();
}

void OstraSpinCtrl::on_right_down(wxMouseEvent& event)
{
    event.Skip();
    if (state_.dragging) {
        // Cancelling writes the value from before the drag, for example 5 after a live 5.2, and
        // marks it as not final.
        setter_(state_.value_at_press, false);
        state_.dragging = false;
        if (!mouse_inside()) {
            state_.hover = no_button;
            SetCursor(wxCursor(wxCURSOR_ARROW));
            Refresh();
        }
    }
    release_capture();
}

// The capture has already gone, so this only resets the cursor and the drag. The setter is not
// called, and the owner keeps the last live value.
void OstraSpinCtrl::on_capture_lost(wxMouseCaptureLostEvent&)
{
    wxSetCursor(wxCursor(wxCURSOR_ARROW));
    state_.dragging = false;
    Refresh();
}

} // namespace OstrandWidgets
