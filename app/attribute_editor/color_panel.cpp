// The colour picker and its popup.
#include "app/attribute_editor/color_panel.h"

#include <cmath>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include "app/attribute_editor/node_ctrl.h"
#include "app/attribute_editor/value_text.h"
#include "app/main_window/custom_caret_text_ctrl.h"
#include "widgets/ostra_slider.h"

namespace dorevezuvi {

// Builds a colour picker around one current colour, colour_, and hosts it in a popup dialog. Edits
// arrive from the number fields, the hex field, the sliders, the wheel with its inner square, and
// the swatches; they change colour_, bring the controls into line through UpdateControls, then
// announce the result with NotifyColourChanged. SetColour refreshes the same way but sends no
// event. The wheel bitmap and the colour history are shared by the pickers in the program. The
// popup gives its panel the shared history when activated, and when deactivated hides itself and
// adds the panel's colour to that history.
wxIMPLEMENT_ABSTRACT_CLASS(wxColorPanelEvent, wxNotifyEvent);
wxDEFINE_EVENT(wxEVT_COLOR_PANEL_CHANGED, wxColorPanelEvent);

namespace {

// Indexed by colour_row, so the order must match that enum: the constructor labels row r with
// entry r and gives its slider the range of colour_row(r).
const char* const row_labels[colour_row_count] = {"R", "G", "B", "H", "S", "V"};
const char* const swatch_names[4] = {"Current", "Common", "Previous", "History"};
// Positions in swatch_names, swatches_ and swatch_labels_. The constructor fills the last two as
// line * 2 + side, so changing this order also moves the swatches on screen.
enum { current_swatch, common_swatch, previous_swatch, history_swatch };

// Empty until a ColorPanel constructor loads the image, so callers test IsOk() first. The bitmap
// is allocated and not deleted, so its destructor does not run during static destruction, when
// wxWidgets may already be shut down.
wxBitmap& shared_wheel()
{
    static wxBitmap* bitmap = new wxBitmap; // kept to the end of the program
    return *bitmap;
}

wxColour rounded_colour(const colour_t& c)
{
    return wxColour(round_half_up(c[0] * 255.0f, 255.0f), round_half_up(c[1] * 255.0f, 255.0f),
                    round_half_up(c[2] * 255.0f, 255.0f));
}

// Each channel times 255 truncated, held to a byte.
unsigned char truncated_channel(float x) { return x > 0.0f ? (unsigned char)std::min(255.0f, x * 255.0f) : 0; }

// The strips use truncation while the single swatches use rounded_colour, so one colour can differ
// by a step between them. A channel of 0.5 gives 127 here (127.5 cut off), 2.0 is held at 255, and
// negative or NaN channels give 0 because the x > 0 test fails.
wxColour truncated_colour(const colour_t& c)
{
    return wxColour(truncated_channel(c[0]), truncated_channel(c[1]), truncated_channel(c[2]));
}

// Divides the area into equal cells, first colour at the left. The caller sets the pen beforehand;
// OnPaint passes a transparent one so that cells have no outline.
void draw_strip(wxDC& dc, const wxRect& area, const std::vector<colour_t>& colours)
{
    const std::size_t n = colours.size();
    if (n == 0)
        return;
    const float q = float(area.width) / float(n);
    for (std::size_t k = 0; k < n; ++k) {
        const int x = area.x + int(float(k) * q);
        // The last cell takes what the division leaves over, so the strip ends flush with its
        // area. With 8 colours in 100 pixels q is 12.5: the first cell is 12 wide, and the last
        // starts at 87 and is 13 wide.
        const int width = k + 1 == n ? area.width - int(float(k) * q) : int(q);
        dc.SetBrush(wxBrush(truncated_colour(colours[k])));
        dc.DrawRectangle(x, area.y, width, area.height);
    }
}

} // namespace

const wxBitmap& ColorPanel::wheel_bitmap() { return shared_wheel(); }

const std::vector<colour_t>& common_colours()
{
    static const std::vector<colour_t> colours{{{1, 1, 1}}, {{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}},
                                               {{0, 0, 1}}, {{1, 1, 0}}, {{0, 1, 1}}, {{1, 0, 1}}};
    return colours;
}

// One list for the program, handed out by mutable reference. It lives in memory and starts empty.
// A panel sees later additions only after SetHistory, which the popup calls on activation. There
// is no locking, so keep its use on the GUI thread.
std::vector<colour_t>& shared_colour_history()
{
    static std::vector<colour_t> history;
    return history;
}

// The order matters: controls first, then their colours, then the wheel bitmap, and UpdateControls
// last, because it writes to the rows and sizes the inner square from the bitmap.
ColorPanel::ColorPanel(wxWindow* parent, const std::vector<colour_t>& common, const std::vector<colour_t>& history)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      history_(history), common_(common)
{
    SetDoubleBuffered(true);
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    wheel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(150, 150), wxTAB_TRAVERSAL, "panel");
    left->Add(wheel_, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 8);
    left->Add(0, 0, 1, wxEXPAND, 5);
    auto* hex_row = new wxBoxSizer(wxHORIZONTAL);
    hex_row->Add(0, 0, 1, wxEXPAND, 5);
    hex_panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
    hex_row->Add(hex_panel_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    hex_row->Add(0, 0, 1, wxEXPAND, 0);
    auto* hex_sizer = new wxBoxSizer(wxVERTICAL);
    hex_field_ = new CustomCaretTextCtrl(hex_panel_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(70, -1),
                                        wxBORDER_NONE | wxTE_PROCESS_ENTER | wxTE_RIGHT | wxTE_CENTRE, wxDefaultValidator, "text");
    hex_sizer->Add(hex_field_, 0, wxALL, 1);
    hex_panel_->SetSizer(hex_sizer);
    hex_panel_->Layout();
    hex_sizer->Fit(hex_panel_);
    left->Add(hex_row, 0, wxEXPAND, 5);
    top->Add(left, 0, wxEXPAND, 5);

    auto* rows = new wxBoxSizer(wxVERTICAL);
    for (int r = 0; r < colour_row_count; ++r) {
        picker_row_t& row = rows_[std::size_t(r)];
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        row.label = new wxStaticText(this, wxID_ANY, wxGetTranslation(row_labels[r]), wxDefaultPosition, wxSize(15, -1), 0, "staticText");
        row.label->Wrap(-1);
        line->Add(row.label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
        make_picker_field(this, 40, row);
        line->Add(row.frame, 0, wxALIGN_CENTER_VERTICAL, 5);
        row.slider = new OstrandWidgets::OstraSlider(this, wxID_ANY, 0, 0, colour_slider_max(colour_row(r)), wxDefaultPosition,
                                                     wxSize(-1, 20), wxSL_HORIZONTAL, wxDefaultValidator, "slider");
        line->Add(row.slider, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 5);
        rows->Add(line, 1, wxEXPAND, 5);
    }
    top->Add(rows, 1, wxEXPAND, 5);
    main->Add(top, 3, wxEXPAND | wxALL, 5);
    auto* separator = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 1), wxTAB_TRAVERSAL, "panel");
    separator->SetBackgroundColour(wxColour(50, 50, 50));
    main->Add(separator, 0, wxEXPAND, 5);
    auto* swatch_area = new wxBoxSizer(wxVERTICAL);
    for (int line_index = 0; line_index < 2; ++line_index) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        for (int side = 0; side < 2; ++side) {
            const int index = line_index * 2 + side;
            if (side == 1)
                line->Add(10, 0, 0, wxEXPAND, 5);
            swatch_labels_[std::size_t(index)] = new wxStaticText(this, wxID_ANY, wxGetTranslation(swatch_names[index]),
                                                                  wxDefaultPosition, wxDefaultSize, 0, "staticText");
            swatch_labels_[std::size_t(index)]->Wrap(-1);
            line->Add(swatch_labels_[std::size_t(index)], 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
            swatches_[std::size_t(index)] = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "panel");
            line->Add(swatches_[std::size_t(index)], side == 0 ? 1 : 5, wxEXPAND | wxALL, 2);
        }
        swatch_area->Add(line, 1, wxEXPAND, 5);
    }
    main->Add(swatch_area, 1, wxEXPAND | wxALL, 5);
    SetSizer(main);
    Layout();
    main->SetSizeHints(this);

    for (picker_row_t& row : rows_) {
        row.field->Bind(wxEVT_KILL_FOCUS, &ColorPanel::OnKillFocus, this);
        row.field->Bind(wxEVT_TEXT_ENTER, &ColorPanel::OnEnter, this);
    }
    hex_field_->Bind(wxEVT_KILL_FOCUS, &ColorPanel::OnHexKillFocus, this);
    hex_field_->Bind(wxEVT_TEXT_ENTER, &ColorPanel::OnHexEnter, this);
    // Must come after the rows and the hex field exist, since the override recolours them as soon
    // as wheel_ is set.
    SetBackgroundColour(wxColour(33, 33, 33));
    // Loaded by the first panel and reused by later ones. The path is relative to the working
    // directory. If loading fails the bitmap stays empty, the picker works without a wheel, and
    // the next panel built tries again.
    if (!shared_wheel().IsOk()) {
        wxImage image("icons/ColorPanelHueWheel-150.png", wxBITMAP_TYPE_ANY);
        if (image.IsOk())
            shared_wheel() = wxBitmap(image);
    }
    for (const picker_row_t& row : rows_)
        style_picker_row(row);
    for (wxStaticText* label : swatch_labels_) {
        label->SetForegroundColour(wxColour(200, 200, 200));
        label->SetFont(picker_font());
    }
    hex_field_->SetForegroundColour(wxColour(220, 220, 220));
    // These three areas are drawn by the panel's own OnPaint. The paint style keeps the child
    // windows from erasing their background over that drawing; the other two swatches simply show
    // their background colour.
    for (wxPanel* painted : {wheel_, swatches_[common_swatch], swatches_[history_swatch]})
        painted->SetBackgroundStyle(wxBG_STYLE_PAINT);
    swatches_[previous_swatch]->SetBackgroundColour(history_.empty() ? wxColour(255, 255, 255) : rounded_colour(history_.back()));
    Bind(wxEVT_PAINT, &ColorPanel::OnPaint, this);
    for (wxPanel* swatch : swatches_)
        swatch->Bind(wxEVT_LEFT_DOWN, &ColorPanel::OnSwatchLeftDown, this);
    wheel_->Bind(wxEVT_LEFT_DOWN, &ColorPanel::OnWheelLeftDown, this);
    wheel_->Bind(wxEVT_LEFT_UP, &ColorPanel::OnWheelLeftUp, this);
    wheel_->Bind(wxEVT_MOTION, &ColorPanel::OnWheelMotion, this);
    wheel_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &ColorPanel::OnWheelCaptureLost, this);
    for (picker_row_t& row : rows_) {
        row.slider->set_knob_style(2);
        row.slider->set_page_size(5);
        row.slider->Bind(wxEVT_SCROLL_THUMBTRACK, &ColorPanel::OnScroll, this);
        row.slider->Bind(wxEVT_SCROLL_THUMBRELEASE, &ColorPanel::OnScroll, this);
        row.slider->Bind(wxEVT_SCROLL_CHANGED, &ColorPanel::OnScroll, this);
    }
    UpdateControls();
}

// wxWidgets does not allow a window to be destroyed while it holds the mouse capture. The wheel is
// still alive here, as children are destroyed later, in the base class destructor.
ColorPanel::~ColorPanel()
{
    if (wheel_->HasCapture())
        wheel_->ReleaseMouse();
}

// Passes the colour on to the child controls, then to the panel itself. A non-null wheel_ is taken
// to mean that the rows and the hex controls exist too, so do not call this halfway through
// building them.
bool ColorPanel::SetBackgroundColour(const wxColour& colour)
{
    if (wheel_) {
        wheel_->SetBackgroundColour(colour);
        for (const picker_row_t& row : rows_)
            recolour_picker_row(row, colour);
        hex_field_->SetBackgroundColour(colour);
        hex_panel_->SetBackgroundColour(hex_field_->GetBackgroundColour().ChangeLightness(105));
        for (wxStaticText* label : swatch_labels_)
            if (label)
                label->SetBackgroundColour(colour);
    }
    return wxPanel::SetBackgroundColour(colour);
}

// Sends no wxEVT_COLOR_PANEL_CHANGED, so an owner can load a colour, even from a handler of that
// event, without starting a loop.
void ColorPanel::SetColour(const colour_t& colour)
{
    colour_ = colour;
    UpdateControls();
}

// Also recolours the Previous swatch, which shows the last entry, or white when the history is
// empty. The colour being edited is left alone.
void ColorPanel::SetHistory(const std::vector<colour_t>& history)
{
    history_ = history;
    swatches_[previous_swatch]->SetBackgroundColour(history_.empty() ? wxColour(255, 255, 255) : rounded_colour(history_.back()));
}

// Rederives the controls and the inner square from colour_, overwriting half-typed text and slider
// positions. Handlers must therefore read what they need from a control before calling this.
void ColorPanel::UpdateControls()
{
    const hsv_t hsv = rgb_to_hsv(colour_);
    const wxBitmap& wheel = shared_wheel();
    // The square's sides are 0.525 of the wheel's, cut to whole pixels: a 150 pixel wheel gives
    // 78. Without a wheel both are 0, square_ is not built, and OnWheelLeftDown starts no drag.
    const int w = wheel.IsOk() ? int(wheel.GetWidth() * 0.525) : 0, h = wheel.IsOk() ? int(wheel.GetHeight() * 0.525) : 0;
    if (w > 1 && h > 1) {
        wxImage square(w, h);
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j) {
                const colour_t pixel = square_pixel(hsv.h, j, i, w, h);
                square.SetRGB(j, i, (unsigned char)pixel[0], (unsigned char)pixel[1], (unsigned char)pixel[2]);
            }
        square_ = wxBitmap(square);
    }
    for (int r = 0; r < colour_row_count; ++r) {
        rows_[std::size_t(r)].slider->set_value(colour_slider_position(colour_row(r), colour_));
        // ChangeValue, unlike SetValue, sends no text event, so refreshing a field does not look
        // like typing.
        rows_[std::size_t(r)].field->ChangeValue(wxString::Format("%d", colour_row_number(colour_row(r), colour_)));
    }
    hex_field_->ChangeValue(colour_hex_text(colour_));
    // Invalidates the panel rather than wheel_, because the panel's OnPaint draws the wheel, the
    // square and the markers.
    RefreshRect(wheel_->GetRect(), false);
    swatches_[current_swatch]->SetBackgroundColour(rounded_colour(colour_));
    RefreshRect(swatches_[current_swatch]->GetRect(), false);
    swatches_[current_swatch]->Refresh(false);
}

// ProcessEvent runs the handlers before it returns, with colour_ already updated. The event is a
// command event, so it also travels to parent windows, by default no further than the enclosing
// dialog.
void ColorPanel::NotifyColourChanged()
{
    wxColorPanelEvent event(wxEVT_COLOR_PANEL_CHANGED, GetId());
    event.SetEventObject(this);
    event.Allow();
    event.SetColour(colour_);
    GetEventHandler()->ProcessEvent(event);
}

void ColorPanel::store(const colour_t& colour)
{
    colour_ = colour;
    UpdateControls();
    NotifyColourChanged();
}

// Finds the row by comparing pointers with its field and slider. An object that belongs to no row
// yields red, so bind the row handlers only to row controls.
colour_row ColorPanel::row_of(wxObject* object) const
{
    for (int r = 0; r < colour_row_count; ++r)
        if (object == rows_[std::size_t(r)].field || object == rows_[std::size_t(r)].slider)
            return colour_row(r);
    return colour_row::red;
}

// Any result other than changed still refreshes the controls, which replaces the typed text with
// the current colour's number and sends no event.
void ColorPanel::commit_row(colour_row row)
{
    const colour_commit_t commit = commit_colour_row(row, field_text(rows_[std::size_t(row)].field), colour_);
    if (commit.kind == colour_commit_t::changed)
        store(commit.colour);
    else
        UpdateControls();
}

void ColorPanel::commit_hex()
{
    const colour_commit_t commit = commit_colour_hex(field_text(hex_field_), colour_);
    if (commit.kind == colour_commit_t::changed)
        store(commit.colour);
    else
        UpdateControls();
}

void ColorPanel::OnKillFocus(wxFocusEvent& event)
{
    commit_row(row_of(event.GetEventObject()));
    // Focus events must be skipped so that the native text control can finish its own focus
    // handling.
    event.Skip();
}

void ColorPanel::OnEnter(wxCommandEvent& event)
{
    commit_row(row_of(event.GetEventObject()));
    if (auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject()))
        field->SelectAll();
    event.Skip();
}

void ColorPanel::OnHexKillFocus(wxFocusEvent& event)
{
    commit_hex();
    event.Skip();
}

void ColorPanel::OnHexEnter(wxCommandEvent& event)
{
    commit_hex();
    hex_field_->SelectAll();
    event.Skip();
}

// Does not go through store, because the hue slider has to be put back between the refresh and the
// event.
void ColorPanel::OnScroll(wxScrollEvent& event)
{
    const colour_row row = row_of(event.GetEventObject());
    const OstrandWidgets::OstraSlider* slider = rows_[std::size_t(row)].slider;
    const int position = slider->value(), maximum = slider->state().maximum;
    colour_ = colour_from_slider(row, position, maximum, colour_);
    UpdateControls();
    if (row == colour_row::hue) // the slider keeps the user's hue where the colour cannot carry it
        rows_[std::size_t(row)].slider->set_value(round_half_up(float(position) * 360.0f / float(std::max(maximum, 1)) / 360.0f * float(maximum), float(maximum)));
    NotifyColourChanged();
    event.Skip();
}

// Gives the offset of the pixel's centre from the wheel's centre, y growing downwards. In a 150
// pixel wide window, x = 75 gives 75.5 - 75 = 0.5. The return value is just the point passed in.
wxPoint ColorPanel::wheel_offset(const wxPoint& at, float& dx, float& dy) const
{
    const wxSize client = wheel_->GetClientSize();
    dx = float(at.x) + 0.5f - float(client.x) * 0.5f;
    dy = float(at.y) + 0.5f - float(client.y) * 0.5f;
    return at;
}

// The part pressed fixes drag_mode_ until release: 1 for the ring, 2 for the square, 0 for no
// drag. A drag begun on the ring thus goes on changing the hue while it crosses the square.
void ColorPanel::OnWheelLeftDown(wxMouseEvent& event)
{
    const wxBitmap& wheel = shared_wheel();
    if (drag_mode_ == 0 && wheel.IsOk() && square_.IsOk()) {
        float dx, dy;
        wheel_offset(event.GetPosition(), dx, dy);
        const wheel_part part = wheel_part_at(dx, dy, float(wheel.GetWidth()) * 0.5f, square_.GetWidth());
        if (part != wheel_part::none) {
            drag_mode_ = part == wheel_part::ring ? 1 : 2;
            // Capture keeps motion and release events coming when the pointer leaves the wheel.
            if (!wheel_->HasCapture())
                wheel_->CaptureMouse();
            // Applies the pressed point at once, so a click without movement picks a colour too.
            // OnWheelMotion skips the event itself, hence the return.
            OnWheelMotion(event);
            return;
        }
    }
    event.Skip();
}

// Each motion during a drag stores and announces a colour, so listeners hear many changes per
// drag. On the ring, an offset that yields no colour leaves the current one as it is.
void ColorPanel::OnWheelMotion(wxMouseEvent& event)
{
    float dx, dy;
    wheel_offset(event.GetPosition(), dx, dy);
    if (drag_mode_ == 1) {
        if (const auto colour = colour_from_ring(dx, dy, colour_))
            store(*colour);
    } else if (drag_mode_ == 2) {
        store(colour_from_square(dx, dy, square_.GetWidth(), square_.GetHeight(), colour_));
    }
    event.Skip();
}

void ColorPanel::OnWheelLeftUp(wxMouseEvent& event)
{
    if (drag_mode_ != 0 && wheel_->HasCapture())
        wheel_->ReleaseMouse();
    drag_mode_ = 0;
    event.Skip();
}

// The system has already taken the capture away, so only the mode is reset and ReleaseMouse must
// not be called. wxWidgets requires a window that captures the mouse to handle this event.
void ColorPanel::OnWheelCaptureLost(wxMouseCaptureLostEvent& event)
{
    drag_mode_ = 0;
    event.Skip();
}

// Bound to the four swatches, so the event object is always a window. The strips pick the entry
// under the pointer; Previous gives the last history entry, or white as its swatch shows. A click
// on Current or on an empty strip keeps the colour, but the event is still sent.
void ColorPanel::OnSwatchLeftDown(wxMouseEvent& event)
{
    wxObject* source = event.GetEventObject();
    const int width = static_cast<wxWindow*>(source)->GetSize().x;
    if (source == swatches_[common_swatch] && !common_.empty())
        colour_ = common_[strip_index(event.GetX(), width, common_.size())];
    else if (source == swatches_[history_swatch] && !history_.empty())
        colour_ = history_[strip_index(event.GetX(), width, history_.size())];
    else if (source == swatches_[previous_swatch])
        colour_ = history_.empty() ? colour_t{{1, 1, 1}} : history_.back();
    UpdateControls();
    NotifyColourChanged();
    event.Skip();
}

// Paints the wheel and both strips at the rectangles of their child windows, which supply the
// layout and the mouse events. Later drawing covers earlier: wheel, square, hue mark, then the
// saturation and value marker.
void ColorPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxRect area = wheel_->GetRect();
    dc.SetBrush(wxBrush(wheel_->GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(area);
    const wxBitmap& wheel = shared_wheel();
    if (wheel.IsOk()) {
        const int bw = wheel.GetWidth(), bh = wheel.GetHeight();
        dc.DrawBitmap(wheel, area.x, area.y, false);
        if (square_.IsOk())
            dc.DrawBitmap(square_, area.x + (bw - square_.GetWidth()) / 2, area.y + (bh - square_.GetHeight()) / 2, false);
        const hsv_t hsv = rgb_to_hsv(colour_);
        // The half pixel puts the centre between the middle pixels, matching wheel_offset: a 150
        // pixel area at 0 has its centre at 74.5.
        const float cx = float(area.x) - 0.5f + float(area.width) * 0.5f, cy = float(area.y) - 0.5f + float(area.height) * 0.5f;
        const float radius = float(bw) * 0.5f;
        // Degrees to radians, with a hue that is not finite drawn as 0, pointing right. Screen y
        // grows downwards, so hue 90 points down.
        const float theta = (std::isfinite(hsv.h) ? hsv.h : 0.0f) * 3.14159265f / 180.0f;
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.DrawLine(int(cx + std::cos(theta) * 0.76f * radius), int(cy + std::sin(theta) * 0.76f * radius),
                    int(cx + std::cos(theta) * radius), int(cy + std::sin(theta) * radius));
        if (square_.IsOk()) {
            const int s = square_.GetWidth(), t = square_.GetHeight();
            const float sat = std::isfinite(hsv.s) ? std::min(std::max(hsv.s, 0.0f), 1.0f) : 0.0f;
            const float val = std::isfinite(hsv.v) ? std::min(std::max(hsv.v, 0.0f), 1.0f) : 0.0f;
            // Picks a grey that stands out from the value under the marker by shifting it half the
            // range and wrapping: value 0 gives 127, 0.5 gives 255, and 0.6 gives 280, which wraps
            // to 24.
            const int grey = int((val + 0.5f) * 255.0f) % 256;
            dc.SetPen(wxPen(wxColour(grey, grey, grey), 1));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // Saturation runs left to right and value top to bottom. With a 78 pixel square
            // centred at 74.5, saturation 0 lands on column 36 and 1 on column 113, the square's
            // first and last. The 2 pixel shift centres the 4 pixel circle there.
            dc.DrawEllipse(int((sat - 0.5f) * float(s - 1) + cx) - 2, int((val - 0.5f) * float(t - 1) + cy) - 2, 4, 4);
        }
    }
    dc.SetLogicalFunction(wxCOPY);
    dc.SetPen(*wxTRANSPARENT_PEN);
    draw_strip(dc, swatches_[history_swatch]->GetRect(), history_);
    draw_strip(dc, swatches_[common_swatch]->GetRect(), common_);
}

// --- the popup

RGBPopupWindow::RGBPopupWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "ColorDialog", wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE | wxWANTS_CHARS, "dialog")
{
    panel_ = new ColorPanel(this, common_colours(), shared_colour_history());
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(panel_, 0, wxEXPAND);
    SetSizer(sizer);
    Fit();
    Bind(wxEVT_ACTIVATE, &RGBPopupWindow::on_activate, this);
}

// Needs panel_, so it can be called only once the constructor has created the panel.
bool RGBPopupWindow::SetBackgroundColour(const wxColour& colour)
{
    panel_->SetBackgroundColour(colour);
    return wxDialog::SetBackgroundColour(colour);
}

// Losing activation is what closes the popup. It is hidden, not destroyed, so the same window can
// be shown again, and the history is reread then because another popup may have added to it. The
// panel's colour goes into the history on each deactivation, whether or not the user changed it.
void RGBPopupWindow::on_activate(wxActivateEvent& event)
{
    if (event.GetActive()) {
        panel_->SetHistory(shared_colour_history());
    } else {
        Hide();
        append_colour_history(shared_colour_history(), panel_->GetColour());
    }
    event.Skip();
}

} // namespace dorevezuvi
