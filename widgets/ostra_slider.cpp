// The owner-drawn slider: painting, mouse handling and its scroll notifications.
#include "widgets/ostra_slider.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/utils.h>

#include "widgets/shape_painter.h"

namespace OstrandWidgets {

// Turns mouse input into an integer value and paints the result. The handlers pass mouse
// positions, and for a drag the time, to state_, which decides whether the value changed and
// whether to notify; they then handle capture, repainting and events. A drag runs from press
// through capture and motion to release, or ends early when capture is lost. Nothing about the
// layout is cached: draw works out the geometry from the client size at each paint, so a resize
// needs no bookkeeping.
OstraSlider::OstraSlider(wxWindow* parent, wxWindowID id, int value, int minimum, int maximum, const wxPoint& pos,
                         const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxNO_BORDER, name), state_(value, minimum, maximum)
{
    SetValidator(validator);
    SetBackgroundStyle(wxBG_STYLE_PAINT); // double-buffered: the paint fills every pixel
    Bind(wxEVT_PAINT, &OstraSlider::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &OstraSlider::on_left_down, this);
    Bind(wxEVT_MOTION, &OstraSlider::on_motion, this);
    Bind(wxEVT_LEFT_UP, &OstraSlider::on_left_up, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &OstraSlider::on_capture_lost, this);
    Bind(wxEVT_ENTER_WINDOW, &OstraSlider::on_enter, this);
    Bind(wxEVT_LEAVE_WINDOW, &OstraSlider::on_leave, this);
}

// Stores the colours without asking for a repaint, so they show at the next one.
void OstraSlider::set_colours(const wxColour& bar, const wxColour& track)
{
    bar_colour_ = bar;
    track_colour_ = track;
}

void OstraSlider::set_value(int v)
{
    state_.set_value(v);
    Refresh();
}

void OstraSlider::set_page_size(int page) { state_.set_page_size(page); }

void OstraSlider::set_knob_style(int style) { state_.knob_style = style; }

void OstraSlider::notify(wxEventType type)
{
    // The event carries the value as it is at queuing, so an owner that reads value() in its
    // handler may already see a later one. QueueEvent takes ownership of the heap object.
    wxScrollEvent* event = new wxScrollEvent(type, GetId(), state_.value, wxHORIZONTAL);
    event->SetEventObject(this);
    QueueEvent(event); // handled after the mouse event, then up to the owner
}

void OstraSlider::draw(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize client = GetClientSize();
    const wxPoint origin = GetClientAreaOrigin();
    const slider_geometry_t g = state_.geometry(client.x, client.y, origin.x, origin.y);
    const wxColour light(light_channel(bar_colour_.Red()), light_channel(bar_colour_.Green()),
                         light_channel(bar_colour_.Blue()));
    // The highlight is found from where the mouse is at paint time, not from the last event, so
    // each repaint brings it up to date. Without hover no part is lit, even if the mouse's x falls
    // in the slider's span.
    const slider_part lit =
        state_.hover ? state_.highlighted(wxGetMousePosition().x - GetScreenPosition().x, client.x, client.y)
                     : slider_part::none;
    const auto colour = [&](slider_part part) { return part == lit ? light : bar_colour_; };

    shape_painter_t painter(dc, true, shape_painter_t::truncate);
    const box_t track = g.track();
    painter.rectangle({double(track.x), double(track.y), double(track.width), double(track.height)}, track_colour_);
    // Without a page there are no arrow zones, so the arrows are left out.
    if (g.arrow_zone > 0) {
        const auto left = g.left_arrow(), right = g.right_arrow();
        painter.polygon(left.data(), left.size(), colour(slider_part::left_arrow));
        painter.polygon(right.data(), right.size(), colour(slider_part::right_arrow));
    }
    const box_t knob = g.knob(state_.value);
    const rect_t knob_rect{double(knob.x), double(knob.y), double(knob.width), double(knob.height)};
    switch (state_.knob_style) {
    case slider_state_t::pointer_knob: {
        const auto pointer = g.pointer(knob);
        painter.polygon(pointer.data(), pointer.size(), colour(slider_part::knob));
        break;
    }
    case slider_state_t::round_knob:
        painter.ellipse(knob_rect, colour(slider_part::knob));
        break;
    case slider_state_t::rounded_square_knob:
        painter.rounded_rectangle(knob_rect, std::min(knob.width, knob.height) / 4, colour(slider_part::knob));
        break;
    // A style outside the three, such as 3, draws no knob and leaves the track showing.
    default:
        break;
    }
}

void OstraSlider::on_paint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    draw(dc);
}

void OstraSlider::on_left_down(wxMouseEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    // Only x is passed on here; the row comes in at release, which decides whether the click
    // counts.
    if (state_.press(event.GetX(), client.x, client.y)) {
        Refresh();
        CaptureMouse();
    }
}

void OstraSlider::on_motion(wxMouseEvent& event)
{
    event.Skip();
    if (!state_.dragging) {
        Refresh(); // the highlight follows the mouse
        return;
    }
    const wxSize client = GetClientSize();
    // drag gets the current time so that it can space out the live notifications; a motion for
    // which it returns false sends nothing.
    if (state_.drag(event.GetX(), client.x, client.y, std::chrono::steady_clock::now()))
        notify(wxEVT_SCROLL_THUMBTRACK);
    Update();
}

void OstraSlider::on_left_up(wxMouseEvent& event)
{
    const wxSize client = GetClientSize();
    // ReleaseMouse asserts when the window does not hold the capture, hence the second test.
    if (state_.dragging && HasCapture())
        ReleaseMouse();
    if (state_.release(event.GetX(), event.GetY(), client.x, client.y)) {
        // Both events are queued with the same value, so the owner gets a last track position
        // equal to the release position.
        notify(wxEVT_SCROLL_THUMBTRACK);
        notify(wxEVT_SCROLL_THUMBRELEASE);
    }
    Refresh();
    event.Skip();
}

// The toolkit requires this handler of a window that captures the mouse. The capture has already
// gone, so ReleaseMouse must not be called; the drag ends without a notification.
void OstraSlider::on_capture_lost(wxMouseCaptureLostEvent&)
{
    state_.dragging = false;
    Refresh();
}

void OstraSlider::on_enter(wxMouseEvent& event)
{
    state_.hover = true;
    Refresh();
    event.Skip();
}

void OstraSlider::on_leave(wxMouseEvent& event)
{
    state_.hover = false;
    Refresh();
    event.Skip();
}

} // namespace OstrandWidgets
