// The owner-drawn scroll bar: event handling, synchronisation with a scrolled target and painting.
#include "widgets/ostra_scroll_bar.h"

#include <wx/dcbuffer.h>
#include <wx/scrolwin.h>
#include <wx/utils.h>

#include "widgets/shape_painter.h"

namespace OstrandWidgets {

// Keeps a self-drawn bar and the window it scrolls in step. Events of the target lead to
// synchronise, which lays out geometry_ from the target's view; drags and track clicks go through
// move, which shifts the thumb, scrolls the target and calls the callback. Painting starts with
// update_layout, which catches changes that no event reported. The mouse handlers share hover_ and
// dragging_ with the painting, and the target's handlers are bound in the constructor and unbound
// in the destructor.
double OstraScrollBar::thumb_corner_radius = -1.0;

namespace {

// Binding and unbinding both walk this one list, so the two stay matched.
const wxEventType target_change_events[] = {
    wxEVT_SIZE,
    wxEVT_SCROLLWIN_TOP,
    wxEVT_SCROLLWIN_BOTTOM,
    wxEVT_SCROLLWIN_LINEUP,
    wxEVT_SCROLLWIN_LINEDOWN,
    wxEVT_SCROLLWIN_PAGEUP,
    wxEVT_SCROLLWIN_PAGEDOWN,
    wxEVT_SCROLLWIN_THUMBTRACK,
};

bool system_draws_without_alpha()
{
    int major = 0;
    // wxOS_WINDOWS is a mask over several system ids, so it is tested with & and not with ==.
    const wxOperatingSystemId system = wxGetOsVersion(&major);
    return draws_without_alpha((system & wxOS_WINDOWS) != 0, major);
}

} // namespace

OstraScrollBar::OstraScrollBar(wxWindow* parent, bool vertical, wxWindow* target, bool follow_target_paint,
                               wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                               const wxString& name)
    : wxWindow(parent, id, pos, size, style, name),
      vertical_(vertical),
      target_(target),
      follow_target_paint_(follow_target_paint),
      no_alpha_(system_draws_without_alpha())
{
    SetBackgroundStyle(wxBG_STYLE_PAINT); // double-buffered: the paint fills every pixel
    Bind(wxEVT_PAINT, &OstraScrollBar::on_paint, this);
    Bind(wxEVT_ENTER_WINDOW, &OstraScrollBar::on_enter, this);
    Bind(wxEVT_LEAVE_WINDOW, &OstraScrollBar::on_leave, this);
    Bind(wxEVT_LEFT_DOWN, &OstraScrollBar::on_left_down, this);
    Bind(wxEVT_MOTION, &OstraScrollBar::on_motion, this);
    Bind(wxEVT_LEFT_UP, &OstraScrollBar::on_left_up, this);
    // wxWidgets expects a window that captures the mouse to handle the loss of the capture.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &OstraScrollBar::on_capture_lost, this);
    if (target) {
        // Null for a target that is not a scrolled window. Its events are still bound, but
        // synchronise then returns at once and the owner must use set_scroll.
        scrolled_ = dynamic_cast<wxScrollHelper*>(target);
        if (scrolled_) {
            // The window that really scrolls can be a different one from the target, so sizes are
            // read from it.
            scrolled_window_ = scrolled_->GetTargetWindow();
            scrolled_->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
        }
        bind_target();
    }
}

OstraScrollBar::~OstraScrollBar()
{
    unbind_target();
    scroll_callback = nullptr;
}

// Uses target_ unchecked, so it may be called only with a live target. unbind_target has to check,
// because the weak references turn null when their windows go.
void OstraScrollBar::bind_target()
{
    for (wxEventType type : target_change_events)
        target_->Bind(type, &OstraScrollBar::on_target_change, this);
    if (follow_target_paint_ && scrolled_window_)
        scrolled_window_->Bind(wxEVT_PAINT, &OstraScrollBar::on_target_paint, this);
}

void OstraScrollBar::unbind_target()
{
    if (target_)
        for (wxEventType type : target_change_events)
            target_->Unbind(type, &OstraScrollBar::on_target_change, this);
    if (follow_target_paint_ && scrolled_window_)
        scrolled_window_->Unbind(wxEVT_PAINT, &OstraScrollBar::on_target_paint, this);
}

// Asks for no repaint; the new colours show at the next one.
void OstraScrollBar::set_colours(const wxColour& thumb, const wxColour& track)
{
    thumb_colour_ = thumb;
    track_colour_ = track;
}

int OstraScrollBar::track_length() const
{
    const wxSize client = GetClientSize();
    return vertical_ ? client.y : client.x;
}

// Meant for a bar without a scrolled target: with one, the next synchronise replaces this layout.
void OstraScrollBar::set_scroll(int position, int range)
{
    geometry_.lay_out(track_length(), position, range);
    Refresh();
}

void OstraScrollBar::synchronise()
{
    if (!scrolled_ || !target_ || !scrolled_window_)
        return;
    int vx = 0, vy = 0, ux = 0, uy = 0;
    scrolled_->GetViewStart(&vx, &vy);
    scrolled_->GetScrollPixelsPerUnit(&ux, &uy);
    const wxSize virtual_size = scrolled_window_->GetVirtualSize();
    const wxSize full = scrolled_window_->GetSize();
    view_start_ = vertical_ ? vy : vx;
    target_virtual_width_ = virtual_size.x;
    target_virtual_height_ = virtual_size.y;
    // The view start counts scroll units. Start 10 at 20 pixels per unit is position 200, and a
    // virtual height of 1000 in a window of 400 gives range 600. The products are formed in 64
    // bits and brought into int range only afterwards.
    const long long position = vertical_ ? static_cast<long long>(vy) * uy : static_cast<long long>(vx) * ux;
    const long long range = vertical_ ? static_cast<long long>(virtual_size.y) - full.y
                                      : static_cast<long long>(virtual_size.x) - full.x;
    geometry_.lay_out(track_length(), clamp_to_int(position), clamp_to_int(range));
    Refresh();
}

// With a scrolled target, a changed view start or virtual size triggers a full synchronise, which
// stores the new values, so the repaint it requests finds nothing left to do. Otherwise only a
// change of the bar's own length matters, and offset and range are kept.
void OstraScrollBar::update_layout()
{
    if (scrolled_ && target_ && scrolled_window_) {
        const wxPoint start = scrolled_->GetViewStart();
        const wxSize virtual_size = scrolled_window_->GetVirtualSize();
        if ((vertical_ ? start.y : start.x) != view_start_ || virtual_size.x != target_virtual_width_ ||
            virtual_size.y != target_virtual_height_)
            synchronise();
    } else if (track_length() != geometry_.track_length) {
        geometry_.lay_out(track_length(), geometry_.content_offset(), geometry_.range);
    }
}

// delta is measured from base, the thumb start at the beginning of the gesture. view_start_ is
// left alone, so when the target really scrolled, the next draw sees the difference and lays the
// thumb out from the target's actual position.
void OstraScrollBar::move(int delta, int base)
{
    const wxSize client = GetClientSize();
    geometry_.move(delta, base, vertical_ ? client.y - 1 : client.x);
    if (scrolled_ && target_) {
        int ux = 0, uy = 0, view_start = 0;
        scrolled_->GetScrollPixelsPerUnit(&ux, &uy);
        if (target_view_start(geometry_, vertical_ ? uy : ux, view_start)) {
            // Scroll sets both axes, so the other one is passed back unchanged.
            const wxPoint current = scrolled_->GetViewStart();
            scrolled_->Scroll(vertical_ ? current.x : view_start, vertical_ ? view_start : current.y);
        }
    }
    if (scroll_callback)
        scroll_callback(geometry_.content_offset());
    // A bar that follows the target's painting is refreshed from on_target_paint. Otherwise Update
    // repaints at once, so the thumb keeps up with the mouse.
    if (!follow_target_paint_) {
        Refresh();
        Update();
    }
}

void OstraScrollBar::draw(wxDC& dc)
{
    update_layout();
    const wxColour background = GetBackgroundColour();
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    const wxSize client = GetClientSize();
    const wxPoint origin = GetClientAreaOrigin();
    const scroll_paint_t paint = scroll_bar_paint(geometry_, vertical_, origin.x, origin.y, client.x, client.y,
                                                  hover_, dragging_, thumb_corner_radius);
    // Without alpha support each colour is mixed with the window background instead, the thumb's
    // too, although it lies over the track.
    const auto translucent = [&](const wxColour& c) {
        if (!no_alpha_)
            return wxColour(c.Red(), c.Green(), c.Blue(), paint.alpha);
        return wxColour(blend_channel(background.Red(), c.Red(), paint.alpha),
                        blend_channel(background.Green(), c.Green(), paint.alpha),
                        blend_channel(background.Blue(), c.Blue(), paint.alpha));
    };
    // where the system draws no translucent colours, the blended ones go straight onto the device context
    shape_painter_t painter(dc, !no_alpha_, shape_painter_t::truncate);
    // The track goes first so that the thumb is painted over it.
    painter.rectangle(paint.track, translucent(track_colour_));
    if (paint.thumb)
        painter.rounded_rectangle(paint.thumb_rect, paint.corner_radius, translucent(thumb_colour_));
}

void OstraScrollBar::on_paint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    draw(dc);
}

void OstraScrollBar::on_enter(wxMouseEvent& event)
{
    hover_ = true;
    Refresh();
    event.Skip();
}

void OstraScrollBar::on_leave(wxMouseEvent& event)
{
    hover_ = false;
    Refresh();
    event.Skip();
}

// Only a press on the thumb starts a drag; a press on the track acts at release. The capture keeps
// motion events coming when the pointer leaves the bar.
void OstraScrollBar::on_left_down(wxMouseEvent& event)
{
    const int c = along(event);
    if (geometry_.on_thumb(c)) {
        dragging_ = true;
        drag_start_mouse_ = c;
        drag_start_thumb_ = geometry_.thumb_start;
        CaptureMouse();
    }
    event.Skip();
}

void OstraScrollBar::on_motion(wxMouseEvent& event)
{
    // Uses the whole distance since the press, so rounding does not add up over many events.
    // Pressed at 50 with the thumb at 30, a pointer at 65 gives move(15, 30).
    if (dragging_)
        move(clamp_to_int(static_cast<long long>(along(event)) - drag_start_mouse_), drag_start_thumb_);
    event.Skip();
}

void OstraScrollBar::on_left_up(wxMouseEvent& event)
{
    const int c = along(event);
    if (dragging_) {
        if (HasCapture())
            ReleaseMouse();
        dragging_ = false;
        Refresh();
    } else {
        // A click on the track moves the thumb by its own length towards the click: with the thumb
        // from 20 to 50, a click at 90 calls move(30, 20) and one at 5 calls move(-30, 20).
        const int thumb = geometry_.thumb_end - geometry_.thumb_start;
        move(geometry_.thumb_start < c ? thumb : -thumb, geometry_.thumb_start);
    }
    event.Skip();
}

// The capture is already gone, so nothing is released; the drag ends and the thumb stays where it
// was.
void OstraScrollBar::on_capture_lost(wxMouseCaptureLostEvent&)
{
    dragging_ = false;
    Refresh();
}

// Skipping the event lets the target handle it too. If its view moves only after this,
// update_layout picks that up at the next paint.
void OstraScrollBar::on_target_change(wxEvent& event)
{
    synchronise();
    event.Skip();
}

void OstraScrollBar::on_target_paint(wxPaintEvent& event)
{
    // Deferred so that the refresh comes after the current paint event. Skip is needed for the
    // target to paint itself.
    CallAfter([this] { Refresh(); });
    event.Skip();
}

} // namespace OstrandWidgets
