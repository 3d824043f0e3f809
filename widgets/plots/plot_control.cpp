// The point-editing plot's window: events to the editor, paint from its view.
#include "widgets/plots/plot_control.h"

#include "widgets/prompts/resources.h"

#include <wx/dcbuffer.h>
#include <wx/filename.h>
#include <wx/image.h>

namespace OstrandWidgets {

// Repeated calls do nothing once both handlers are found; if either is missing, the toolkit's
// whole set is registered.
void ensure_image_handlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG) || !wxImage::FindHandler(wxBITMAP_TYPE_CUR))
        wxInitAllImageHandlers();
}

namespace {

// Falls back to the arrow when the file is missing or can't be read, so callers need no error
// handling. Testing for the file first avoids the error that LoadFile logs for a missing one.
wxCursor load_cursor(const char* relative)
{
    const std::string path = resource_path(relative);
    if (!wxFileName::FileExists(wxString::FromUTF8(path)))
        return wxCursor(wxCURSOR_ARROW);
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_CUR))
        return wxCursor(wxCURSOR_ARROW);
    // Must be set before the cursor is built, because the constructor reads the hot spot from the
    // image's options. It replaces the one loaded from the file with the top left corner.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return wxCursor(image);
}

} // namespace

PlotControl::PlotControl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                         const wxString& name)
    : wxWindow(parent, id, position, size, style, name)
{
    // Has to come before the cursors are loaded, since LoadFile fails without the CUR handler and
    // each cursor would become the arrow.
    ensure_image_handlers();
    // In the order of the mode numbers, because show_mode_cursor uses the mode as the index.
    const char* files[4] = {"Cursors/normal.cur", "Cursors/addPoint.cur", "Cursors/removePoint.cur",
                            "Cursors/movePoints.cur"};
    for (int i = 0; i < 4; ++i)
        cursors_[i] = load_cursor(files[i]);
    // Looks up on_selection at the time of the call, so the owner may set or replace it after
    // construction, or leave it empty.
    editor_.on_selection = [this](const kx::math::vec2<float>& point, int32_t index) {
        if (on_selection)
            on_selection(point, index);
    };
    SetDoubleBuffered(true);
    // wxBufferedPaintDC relies on this style: the paint handler covers the whole client area, and
    // the system does not erase it first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PlotControl::on_paint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &PlotControl::on_erase, this);
    Bind(wxEVT_LEFT_DOWN, &PlotControl::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &PlotControl::on_left_up, this);
    Bind(wxEVT_RIGHT_DOWN, &PlotControl::on_right_down, this);
    Bind(wxEVT_MOTION, &PlotControl::on_motion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &PlotControl::on_capture_lost, this);
}

PlotControl::~PlotControl()
{
    // The toolkit does not allow a window to be destroyed while it holds the mouse, which can
    // happen when the control is closed in mid-drag.
    if (HasCapture())
        ReleaseMouse();
    Unbind(wxEVT_PAINT, &PlotControl::on_paint, this);
    Unbind(wxEVT_ERASE_BACKGROUND, &PlotControl::on_erase, this);
    Unbind(wxEVT_LEFT_DOWN, &PlotControl::on_left_down, this);
    Unbind(wxEVT_LEFT_UP, &PlotControl::on_left_up, this);
    Unbind(wxEVT_RIGHT_DOWN, &PlotControl::on_right_down, this);
    Unbind(wxEVT_MOTION, &PlotControl::on_motion, this);
    Unbind(wxEVT_MOUSE_CAPTURE_LOST, &PlotControl::on_capture_lost, this);
}

void PlotControl::show_mode_cursor()
{
    const int32_t mode = editor_.mode();
    // Any mode outside 1 to 3 shows the normal cursor, so the index stays within the four entries.
    SetCursor(cursors_[mode >= 1 && mode <= 3 ? mode : 0]);
}

void PlotControl::set_mode(int32_t mode)
{
    // The editor takes the mode first because the cursor is chosen from the editor's mode. The
    // repaint is needed since the point squares are drawn only outside normal mode.
    editor_.set_mode(mode);
    show_mode_cursor();
    Refresh();
}

// Requests no repaint, unlike set_mode; the new points show at the next one.
void PlotControl::set_points(const std::vector<float>& xs, const std::vector<float>& ys) { editor_.set_points(xs, ys); }

void PlotControl::get_points(std::vector<float>& xs, std::vector<float>& ys) const { editor_.get_points(xs, ys); }

void PlotControl::move_selected_point(float x, float y)
{
    if (editor_.move_selected_point(x, y))
        Refresh();
}

// Carries out what the editor asks for, as the editor does not touch the window itself. The
// HasCapture tests keep capture and release paired: the toolkit objects to a second capture and to
// a release without one.
void PlotControl::apply(const plot_reaction& reaction)
{
    if (reaction.capture && !HasCapture())
        CaptureMouse();
    if (reaction.release && HasCapture())
        ReleaseMouse();
    if (reaction.normal_cursor)
        SetCursor(cursors_[0]);
    if (reaction.refresh)
        Refresh();
}

// Handling the event without skipping it suppresses the default erase, which would flicker before
// each paint.
void PlotControl::on_erase(wxEraseEvent&) {}

void PlotControl::on_left_down(wxMouseEvent& event)
{
    // Skipping lets the default handling go on, such as taking the focus on a click.
    event.Skip();
    apply(editor_.left_down(event.GetX(), event.GetY()));
}

void PlotControl::on_left_up(wxMouseEvent& event)
{
    event.Skip();
    apply(editor_.left_up(event.GetX(), event.GetY()));
}

void PlotControl::on_right_down(wxMouseEvent& event)
{
    event.Skip();
    // The capture belongs to the window, so its state is passed along for the editor to decide
    // with.
    apply(editor_.right_down(HasCapture()));
}

void PlotControl::on_motion(wxMouseEvent& event)
{
    event.Skip();
    apply(editor_.motion(event.GetX(), event.GetY()));
}

// The toolkit requires a window that captures the mouse to handle this event. The capture is
// already gone by now, so a release in the reaction does nothing.
void PlotControl::on_capture_lost(wxMouseCaptureLostEvent&) { apply(editor_.capture_lost()); }

void PlotControl::on_paint(wxPaintEvent&)
{
    // Draws into a bitmap that is copied to the window when the DC goes out of scope, so no
    // half-drawn plot is seen.
    wxBufferedPaintDC dc(this);
    const wxFont saved = dc.GetFont();
    // The font size also sets the plot's margin: draw passes twice the point size, here 20.
    dc.SetFont(wxFont(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    const wxSize client = GetClientSize();
    draw(dc, wxRect(0, 0, client.x, client.y));
    dc.SetFont(saved);
}

// Uses whatever font the DC has, and puts back the pen, brush and text colour before returning, so
// a caller can go on drawing with its own.
void PlotControl::draw(wxDC& dc, const wxRect& rectangle)
{
    const wxPen saved_pen = dc.GetPen();
    const wxBrush saved_brush = dc.GetBrush();
    const wxColour saved_text = dc.GetTextForeground();
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(rectangle);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);

    const auto& xs = editor_.xs();
    const auto& ys = editor_.ys();
    // With no points, or lists of unequal length, only the white framed rectangle is drawn.
    if (!xs.empty() && xs.size() == ys.size()) {
        const int point_size = dc.GetFont().IsOk() ? dc.GetFont().GetPointSize() : 10;
        // Has to precede the calls to screen_x and screen_y, which map points through the view
        // fitted to this rectangle.
        editor_.update_view(2 * point_size, rectangle.x, rectangle.y, rectangle.width, rectangle.height);
        const plot_view& view = editor_.view();

        std::vector<wxPoint> screen(xs.size());
        for (size_t i = 0; i < xs.size(); ++i)
            screen[i] = wxPoint(editor_.screen_x(xs[i]), editor_.screen_y(ys[i]));
        dc.SetPen(*wxRED_PEN);
        if (screen.size() >= 2) // a single point has no line
            dc.DrawLines(int(screen.size()), screen.data());

        if (editor_.mode() != plot_mode_normal) {
            for (size_t i = 0; i < screen.size(); ++i) {
                dc.SetBrush(editor_.selection().count(int32_t(i)) ? *wxRED_BRUSH : *wxTRANSPARENT_BRUSH);
                // A 6 pixel square around the point: one at (50, 40) starts at (47, 37).
                dc.DrawRectangle(screen[i].x - 3, screen[i].y - 3, 6, 6);
            }
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
        }
        int32_t left = 0, top = 0;
        if (editor_.drag_box(left, top)) {
            dc.SetBrush(*wxBLUE_BRUSH);
            dc.DrawRectangle(left, top, 6, 6);
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
        }

        // The axes cross one margin in from the left and bottom and start half a margin before the
        // crossing. With a margin of 20 and a height of 200, the horizontal one runs at y 180 from
        // x 10, the vertical one at x 20 from y 190.
        const int margin = view.margin, height = view.height;
        const int x_end = editor_.screen_x(view.x_max), y_end = editor_.screen_y(view.y_max);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(margin / 2, height - margin, x_end, height - margin);
        dc.DrawLine(margin, height - margin / 2, margin, y_end);

        const wxString x_min = wxString::Format("%f", double(view.x_min));
        const wxString x_max = wxString::Format("%f", double(view.x_max));
        dc.DrawText(x_min, margin, height - margin);
        // Moved left by its own width, so that the label ends where the axis does.
        dc.DrawText(x_max, x_end - dc.GetTextExtent(x_max).x, height - margin);
        // Raised above the horizontal axis to stay clear of the x minimum, which starts at the
        // same x just below. At 10 points it is lifted by 3 * 5 = 15, to y 165 in a height of 200
        // with a margin of 20.
        dc.DrawText(wxString::Format("%f", double(view.y_min)), margin, height - 3 * (point_size / 2) - margin);
        dc.DrawText(wxString::Format("%f", double(view.y_max)), margin, y_end);
    }
    dc.SetPen(saved_pen);
    dc.SetBrush(saved_brush);
    dc.SetTextForeground(saved_text);
}

} // namespace OstrandWidgets
