// The colour, boolean and string attribute controls.
#include "app/attribute_editor/value_ctrls.h"

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/statbmp.h>

#include "app/application/message_box.h"
#include "app/attribute_editor/attribute_editor_panel.h"
#include "app/attribute_editor/color_panel.h"
#include "app/attribute_editor/icon_recolouring.h"
#include "app/attribute_editor/value_text.h"
#include "widgets/ostra_slider.h"

namespace dorevezuvi {

// The text is in the wxWidgets wildcard form: pairs of description and pattern separated by bars,
// with semicolons between patterns. The whole string is the translation key, so any edit here
// needs the same edit in the message catalogues. The extern declaration in the header gives this
// constant external linkage.
const char* const save_image_wildcard =
    "All image files (*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.exr;*.hdr)|*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.exr;*.hdr|"
    "All HDRI files (*.exr;*.hdr)|*.exr;*.hdr|PNG files (*.png)|*.png|JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
    "BMP files (*.bmp)|*.bmp|TIFF files (*.tif;*.tiff)|*.tif;*.tiff|EXR files (*.exr)|*.exr|HDR files (*.hdr)|*.hdr";

namespace {

// Each channel is computed as int and held at 0, because wxColour takes unsigned bytes: 10 - 20 =
// -10 would otherwise wrap to 246.
wxColour slider_background(const wxColour& c)
{
    return wxColour(std::max(0, c.Red() - 20), std::max(0, c.Green() - 20), std::max(0, c.Blue() - 20));
}

// A channel on the swatch: times 255 truncated, held to a byte (a stored value outside [0, 1] or no
// number stays a colour).
unsigned char swatch_channel(float x) { return x > 0.0f ? (unsigned char)std::min(255.0f, x * 255.0f) : 0; }

} // namespace

// --- RGBCtrl

RGBCtrl::RGBCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : NodeCtrl(parent, page, node, level), recorder_(controller(), node)
{
    // The metadata must be merged before the refresh at the end of the constructor, which places
    // the thumb with metadata_.slider. A node without this interface keeps the default metadata.
    if (auto core = iface::query<quorvel::api::i_node1_t>(node)) {
        const plug_metadata_list_t examined = rgb_examined_metadata(*core);
        metadata_ = merge_rgb_metadata(examined.maps);
    }
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(0, 20);
    row->Add(14, 0, 0, wxEXPAND);
    // The frame is slightly lighter than the page and the swatch sits in it with a one pixel
    // margin, so the frame shows as a thin outline.
    auto* frame = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(40, GetTextExtent("Empty").y + 3), wxCLIP_CHILDREN, "panel");
    frame->SetBackgroundColour(parent->GetBackgroundColour().ChangeLightness(105));
    auto* frame_sizer = new wxBoxSizer(wxHORIZONTAL);
    swatch_ = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel");
    frame_sizer->Add(swatch_, 1, wxEXPAND | wxALL, 1);
    frame->SetSizer(frame_sizer);
    row->Add(frame, 0, wxALIGN_CENTER_VERTICAL);
    add_value_field(row, wxEmptyString, field_, 60, false);
    // The range 0 to 255 is that of slider_map_t, so slider values go to value_at and come from
    // position_of without scaling.
    slider_ = new OstrandWidgets::OstraSlider(this, wxID_ANY, 0, 0, 255, wxDefaultPosition, wxSize(-1, 16), wxSL_HORIZONTAL,
                                              wxDefaultValidator, "slider");
    row->Add(slider_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    slider_->set_colours(wxColour(70, 70, 70), slider_background(parent->GetBackgroundColour()));
    // A page step moves 5 of 255 positions, about 2% of the range on a linear map.
    slider_->set_page_size(5);
    SetSizer(row);
    row->Fit(this);

    swatch_->Bind(wxEVT_LEFT_DOWN, &RGBCtrl::on_swatch_down, this);
    field_->Bind(wxEVT_TEXT_ENTER, &RGBCtrl::on_enter, this);
    field_->Bind(wxEVT_KILL_FOCUS, &RGBCtrl::on_kill_focus, this);
    slider_->Bind(wxEVT_SCROLL_THUMBTRACK, &RGBCtrl::on_slider, this);
    slider_->Bind(wxEVT_SCROLL_THUMBRELEASE, &RGBCtrl::on_slider, this);
    slider_->Bind(wxEVT_SCROLL_CHANGED, &RGBCtrl::on_slider, this);
    slider_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &RGBCtrl::on_capture_lost, this);
    // Comes last because it writes to the swatch, the slider and the field, which must all exist.
    refresh_from_node();
}

RGBCtrl::~RGBCtrl()
{
    // The popup's handlers point at this object, so they are removed before its members are
    // destroyed; a later activation event would otherwise reach a dead control.
    if (popup_) {
        popup_->Unbind(wxEVT_ACTIVATE, &RGBCtrl::on_popup_activate, this);
        popup_->Unbind(wxEVT_COLOR_PANEL_CHANGED, &RGBCtrl::on_colour, this);
    }
    // a slider drag or an open popup that the page's rebuild ends: what was applied is one step
    if (dragging_ || (popup_ && popup_->IsShown()))
        recorder_.end_interaction(start_, shown_);
}

// Only shown_ is read from the node. start_ is left alone, so a refresh in the middle of a drag or
// an open popup does not lose the value that undo returns to.
void RGBCtrl::refresh_from_node()
{
    if (auto target = iface::query<quorvel::api::i_rgb_spectrum_t>(node()))
        target->get_value(shown_.intensity, shown_.color);
    update_display();
}

void RGBCtrl::update_display()
{
    // The swatch shows the colour without the intensity. A channel of 0.5 becomes 127, and 2.0 is
    // held at 255.
    swatch_->SetBackgroundColour(wxColour(swatch_channel(shown_.color[0]), swatch_channel(shown_.color[1]),
                                          swatch_channel(shown_.color[2]), 255));
    // Setting the background colour does not repaint the window by itself.
    swatch_->Refresh();
    slider_->set_value(metadata_.slider.position_of(shown_.intensity));
    show_text(field_, format_float(shown_.intensity));
}

void RGBCtrl::commit_intensity()
{
    // Refused text and unchanged values both end in update_display, which puts the shown value
    // back in the display format. The commit type's old value is not used; the recorder gets the
    // full shown colour and intensity instead.
    const commit_t<float> commit = commit_intensity_text(field_text(field_), shown_.intensity, metadata_.bounds);
    if (commit.action != commit_action::execute_and_push) {
        update_display();
        return;
    }
    recorder_.execute_and_push(shown_, rgb_value_t{commit.new_value, shown_.color});
}

void RGBCtrl::on_enter(wxCommandEvent& event)
{
    commit_intensity();
    // Selecting after the commit covers the final text, since the commit may have rewritten the
    // field.
    field_->SelectAll();
    event.Skip();
}

void RGBCtrl::on_kill_focus(wxFocusEvent& event)
{
    commit_intensity();
    // wxWidgets needs focus events to be skipped so that the native control can finish its own
    // handling.
    event.Skip();
}

void RGBCtrl::on_slider(wxScrollEvent& event)
{
    const auto mapped = metadata_.slider.value_at(slider_->value());
    // Without a usable map the value falls back to the shown intensity, so the comparisons below
    // find no change.
    const float v = mapped ? *mapped : shown_.intensity;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_THUMBTRACK) {
        // Only the first tracking event of a drag saves the start value; later ones would
        // overwrite it with an intermediate value.
        if (!dragging_) {
            start_ = shown_;
            dragging_ = true;
        }
        if (v != shown_.intensity)
            recorder_.execute(shown_, rgb_value_t{v, shown_.color});
    } else if (type == wxEVT_SCROLL_THUMBRELEASE) {
        // The value was already applied while tracking, so the release only records it. A drag
        // that ends where it began records nothing.
        if (!same_value(start_, shown_))
            recorder_.push(start_, shown_);
        dragging_ = false;
    } else if (v != shown_.intensity) {
        // Changes outside a drag, such as a page step, are applied and recorded at once.
        recorder_.execute_and_push(shown_, rgb_value_t{v, shown_.color});
    }
}

void RGBCtrl::on_capture_lost(wxMouseCaptureLostEvent& event)
{
    // Losing the mouse capture ends a drag without a release event, so the interaction is closed
    // here. Clearing the flag keeps the destructor from closing it again.
    if (dragging_)
        recorder_.end_interaction(start_, shown_);
    dragging_ = false;
    event.Skip();
}

void RGBCtrl::on_swatch_down(wxMouseEvent&)
{
    open_popup();
}

void RGBCtrl::open_popup()
{
    // Made at the first opening: a page of many colours builds no dialogs it may never show.
    if (!popup_) {
        // The handlers are bound only when the popup is made; binding at each opening would run
        // them several times per event.
        popup_ = new RGBPopupWindow(this);
        popup_->Bind(wxEVT_ACTIVATE, &RGBCtrl::on_popup_activate, this);
        popup_->Bind(wxEVT_COLOR_PANEL_CHANGED, &RGBCtrl::on_colour, this);
    }
    const wxPoint at = ClientToScreen(wxPoint(0, 0));
    const wxSize size = GetSize(), popup_size = popup_->GetSize();
    // The popup's lower right corner is put on the control's, then held on screen at the left and
    // top. A control at x = 100, 300 wide, with a popup 500 wide gives -100, which becomes 5.
    int x = at.x + size.x - popup_size.x, y = at.y + size.y - popup_size.y;
    if (x < 5)
        x = 5;
    if (y < 10)
        y = 10;
    popup_->Move(x, y);
    // Saved before the popup is shown, because on_popup_activate compares against this colour when
    // the popup loses activation.
    start_ = shown_;
    popup_->inner_panel()->SetColour(shown_.color);
    popup_->Show();
}

void RGBCtrl::on_colour(wxColorPanelEvent& event)
{
    if (event.GetColour() == shown_.color)
        return;
    // Each colour is applied without an undo entry; the single step is recorded when the popup is
    // deactivated.
    recorder_.execute(shown_, rgb_value_t{shown_.intensity, event.GetColour()});
}

void RGBCtrl::on_popup_activate(wxActivateEvent& event)
{
    if (!event.GetActive()) {
        // Only the colours are compared, and the old value takes the current intensity. Undoing
        // the step therefore restores the colour without touching the intensity.
        if (!(shown_.color == start_.color))
            recorder_.push(rgb_value_t{shown_.intensity, start_.color}, shown_);
        else
            recorder_.end_interaction(shown_, shown_);
    }
    event.Skip();
}

// --- BoolCtrl

BoolCtrl::BoolCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : NodeCtrl(parent, page, node, level), recorder_(controller(), node)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(0, 20);
    row->Add(14, 0, 0, wxEXPAND);
    check_ = new wxCheckBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    check_->SetForegroundColour(wxColour(220, 220, 220));
    row->Add(check_, 0, wxALIGN_CENTER);
    SetSizer(row);
    row->Fit(this);
    check_->Bind(wxEVT_CHECKBOX, &BoolCtrl::on_check, this);
    refresh_from_node();
}

void BoolCtrl::refresh_from_node()
{
    if (auto target = iface::query<quorvel::api::i_bool_t>(node()))
        target->get_value(shown_);
    // SetValue sends no checkbox event, so a refresh does not come back as a new command.
    check_->SetValue(shown_);
}

// The box has already toggled when the event arrives, so it holds the new value while shown_ still
// holds the old one.
void BoolCtrl::on_check(wxCommandEvent&) { recorder_.execute_and_push(shown_, check_->GetValue()); }

// --- StringCtrl

StringCtrl::StringCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : NodeCtrl(parent, page, node, level), recorder_(controller(), node)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(0, 20);
    add_value_field(row, wxEmptyString, field_, 160, true);
    // The file button is made only when the plugs' metadata asks for the save dialog. Otherwise
    // file_button_ stays null, and users of file_button() must allow for that.
    bool button = false;
    if (auto core = iface::query<quorvel::api::i_node1_t>(node)) {
        const plug_metadata_list_t plugs = dependent_plug_metadata(*core);
        button = every_plug_is(plugs.maps, "saveimagedialog");
    }
    if (button) {
        file_button_ = new wxStaticBitmap(this, wxID_ANY, recoloured_icon("icons/DorevezUviFileDialog.png"), wxDefaultPosition,
                                          wxDefaultSize, 0, "staticBitmap");
        file_button_->SetBackgroundColour(parent->GetBackgroundColour());
        row->Add(file_button_, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);
        file_button_->Bind(wxEVT_LEFT_DOWN, &StringCtrl::on_file_button, this);
    }
    SetSizer(row);
    row->Fit(this);
    field_->Bind(wxEVT_KILL_FOCUS, &StringCtrl::on_kill_focus, this);
    field_->Bind(wxEVT_TEXT_ENTER, &StringCtrl::on_enter, this);
    refresh_from_node();
}

StringCtrl::~StringCtrl()
{
    // no commit while the windows go
    field_->Unbind(wxEVT_KILL_FOCUS, &StringCtrl::on_kill_focus, this);
    // The field is a child window that the base class destroys after text_, shown_ and recorder_
    // are gone, so no handler that uses them may stay bound.
    field_->Unbind(wxEVT_TEXT_ENTER, &StringCtrl::on_enter, this);
}

void StringCtrl::refresh_from_node()
{
    if (auto target = iface::query<quorvel::api::i_string_t>(node()))
        target->get_value(shown_);
    text_.show(field_, shown_);
}

void StringCtrl::on_kill_focus(wxFocusEvent& event)
{
    const std::string text = text_.read(field_);
    // Leaving the field without an edit adds no undo step.
    if (text != shown_)
        recorder_.execute_and_push(shown_, text);
    event.Skip();
}

void StringCtrl::on_enter(wxCommandEvent&) { recorder_.execute_and_push(shown_, text_.read(field_)); }

void StringCtrl::on_file_button(wxMouseEvent&) { choose_save_path(); }

void StringCtrl::choose_save_path()
{
    const std::string path =
        choose_file("Save image as...", wxGetTranslation(save_image_wildcard).utf8_string(), true, {this});
    // An empty path means there is nothing to apply, so the shown value stays.
    if (!path.empty())
        recorder_.execute_and_push(shown_, path);
}

} // namespace dorevezuvi
