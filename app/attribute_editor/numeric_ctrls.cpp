// The numeric attribute controls.
#include "app/attribute_editor/numeric_ctrls.h"

#include <wx/image.h>
#include <wx/statbmp.h>

#include "app/attribute_editor/attribute_editor_panel.h"
#include "app/attribute_editor/hemi_panel.h"
#include "app/attribute_editor/icon_recolouring.h"
#include "app/attribute_editor/value_text.h"
#include "widgets/ostra_slider.h"
#include "widgets/ostra_spin_ctrl.h"

namespace dorevezuvi {

namespace {

// Turns typed, dragged and picked numbers into undoable changes of a node's value. A refresh loads
// the node's value into both shown_ and start_; the commit functions then compare the input with
// these and return an action, which the control carries out through its recorder. A live step is
// executed alone, and a finished change is executed and pushed. start_ holds the value from before
// the interaction, so handlers save it around each live step, whose refresh would overwrite it. A
// lost mouse capture or a destructor closes an interaction that is still open.
template <class Interface, class Value>
Value read_node(const iface::iptr<iface::i_unknown_t>& node)
{
    // A node without the interface leaves this value-initialised, so a float control shows 0.
    Value value{};
    if (auto target = iface::query<Interface>(node))
        target->get_value(value);
    return value;
}

// The maps belong to the list in holder, so the caller declares it first and keeps it until the
// merge is done. A node without the core interface leaves it untouched, and a fresh holder then
// gives an empty list.
std::vector<const any_map*> metadata_of(const iface::iptr<iface::i_unknown_t>& node, plug_metadata_list_t& holder)
{
    if (auto core = iface::query<quorvel::api::i_node1_t>(node))
        holder = dependent_plug_metadata(*core);
    return holder.maps;
}

wxBoxSizer* new_row()
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // A spacer without width that keeps the row at least 20 pixels high.
    row->Add(0, 20);
    return row;
}

// Call it once the row is complete: SetSizeHints fits the window to the row's minimum size and
// makes that its smallest size, so an item added later would not be counted.
void set_row(wxWindow* control, wxBoxSizer* row)
{
    control->SetSizer(row);
    control->Layout();
    row->SetSizeHints(control);
}

// The overloads let the vector template format a component without knowing whether it is a float
// or an integer.
std::string component_text(float value) { return format_float(value); }
std::string component_text(int value) { return format_int(value); }

} // namespace

// --- FloatCtrl

FloatCtrl::FloatCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : NodeCtrl(parent, page, node, level), recorder_(controller(), node)
{
    // The base is built before the recorder, so controller() already works in the initialiser
    // list. The node is passed on as a copy because the base, the recorder and the metadata lookup
    // all need it.
    plug_metadata_list_t holder;
    metadata_ = merge_float_metadata(metadata_of(node, holder));
    auto* row = new_row();
    add_value_field(row, wxEmptyString, field_, 80, false);
    // A slider needs two finite, ordered ends; without them the control keeps its spin control.
    if (metadata_.wants_slider && metadata_.slider.usable()) {
        slider_ = new OstrandWidgets::OstraSlider(this, wxID_ANY, 0, 0, 255, wxDefaultPosition, wxSize(-1, 18),
                                                  wxSL_HORIZONTAL, wxDefaultValidator, "slider");
        row->Add(slider_, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
        const wxColour background = parent->GetBackgroundColour();
        slider_->set_colours(wxColour(70, 70, 70), wxColour(std::max(0, background.Red() - 20),
                                                            std::max(0, background.Green() - 20),
                                                            std::max(0, background.Blue() - 20)));
        slider_->set_page_size(5);
        slider_->Bind(wxEVT_SCROLL_THUMBTRACK, &FloatCtrl::on_slider, this);
        slider_->Bind(wxEVT_SCROLL_THUMBRELEASE, &FloatCtrl::on_slider, this);
        slider_->Bind(wxEVT_SCROLL_CHANGED, &FloatCtrl::on_slider, this);
        slider_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &FloatCtrl::on_capture_lost, this);
    } else {
        // The limits follow the step: a step of 0.1 gives 0.0001 and 100.
        const float step = float_spin_step(metadata_.bounds);
        spin_ = add_float_spin(row, field_, step, 10.0f, step * 0.001f, step * 1000.0f);
        spin_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &FloatCtrl::on_capture_lost, this);
    }
    set_row(this, row);
    field_->Bind(wxEVT_TEXT_ENTER, &FloatCtrl::on_enter, this);
    field_->Bind(wxEVT_KILL_FOCUS, &FloatCtrl::on_kill_focus, this);
    // Comes last, since showing the value writes into the field and into the slider if there is
    // one.
    refresh_from_node();
}

// A control can be destroyed in the middle of a drag. The interaction is closed with the same pair
// of values as on a lost capture.
FloatCtrl::~FloatCtrl() { recorder_.end_interaction(start_, shown_); }

// Setting both values alike means that no interaction is under way. Live steps put start_ back
// afterwards, because the command they run leads here.
void FloatCtrl::refresh_from_node()
{
    shown_ = read_node<quorvel::api::i_float_t, float>(node());
    start_ = shown_;
    show_value();
}

void FloatCtrl::show_value()
{
    show_text(field_, format_float(shown_));
    if (slider_)
        slider_->set_value(metadata_.slider.position_of(shown_));
}

// Serves typed text and the spin control alike. In a drag from 2.0 by way of 2.5 to 3.0, the live
// steps move shown_ along while start_ stays at 2.0, so the final commit still knows where the
// drag began.
void FloatCtrl::commit_text(bool intermediate)
{
    const commit_t<float> commit = commit_float_text(field_text(field_), shown_, start_, metadata_.bounds, intermediate);
    switch (commit.action) {
    // Both actions write the shown value over the field's text and run no command; leave keeps the
    // text as it stands.
    case commit_action::restore:
    case commit_action::rewrite: show_value(); return;
    case commit_action::leave: return;
    case commit_action::execute: {
        const float start = start_; // the refresh the command causes sets it to the new value
        recorder_.execute(commit.old_value, commit.new_value);
        start_ = start;
        break;
    }
    case commit_action::execute_and_push: recorder_.execute_and_push(commit.old_value, commit.new_value); break;
    }
    // Update paints at once. Refresh alone would wait for a paint event, which a stream of drag
    // steps can hold back.
    Refresh();
    Update();
}

// Skipped so that the base's handler runs next and selects the committed text. A non-zero integer
// marks a live step of the spin control.
void FloatCtrl::on_enter(wxCommandEvent& event)
{
    event.Skip();
    commit_text(event.GetInt() != 0);
}

// Leaving the field is a final commit. The native field needs the skipped event to complete the
// change of focus.
void FloatCtrl::on_kill_focus(wxFocusEvent& event)
{
    event.Skip();
    commit_text(false);
}

void FloatCtrl::on_slider(wxScrollEvent& event)
{
    const wxEventType type = event.GetEventType();
    // Three event types are bound here, so whatever is neither a track nor a release is a change.
    const slider_event kind = type == wxEVT_SCROLL_THUMBTRACK     ? slider_event::track
                              : type == wxEVT_SCROLL_THUMBRELEASE ? slider_event::release
                                                                  : slider_event::changed;
    // Nothing is written to the field here; the refresh that the command causes shows the new
    // number. Dragging from 1.0 to 1.2 leaves start_ at 1.0 until the release.
    const commit_t<float> commit = commit_float_slider(metadata_.slider, slider_->value(), shown_, start_, kind);
    if (commit.action == commit_action::execute) {
        const float start = start_;
        recorder_.execute(commit.old_value, commit.new_value);
        start_ = start;
    } else if (commit.action == commit_action::execute_and_push) {
        recorder_.execute_and_push(commit.old_value, commit.new_value);
    }
}

void FloatCtrl::on_capture_lost(wxMouseCaptureLostEvent& event)
{
    // a drag that ends without its release: what it applied is one step
    recorder_.end_interaction(start_, shown_);
    // The next interaction starts from the value now shown; otherwise its step would reach back
    // over the drag just closed.
    start_ = shown_;
    event.Skip();
}

// --- IntCtrl

IntCtrl::IntCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : NodeCtrl(parent, page, node, level), recorder_(controller(), node)
{
    plug_metadata_list_t holder;
    bounds_ = merge_int_metadata(metadata_of(node, holder));
    auto* row = new_row();
    add_value_field(row, wxEmptyString, field_, 80, false);
    spin_ = add_int_spin(row, field_, 1, 10, 1, 1000);
    spin_->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& event) {
        recorder_.end_interaction(start_, shown_); // a drag that ends without its release is one step
        start_ = shown_;
        event.Skip();
    });
    set_row(this, row);
    field_->Bind(wxEVT_TEXT_ENTER, &IntCtrl::on_enter, this);
    field_->Bind(wxEVT_KILL_FOCUS, &IntCtrl::on_kill_focus, this);
    refresh_from_node();
}

IntCtrl::~IntCtrl() { recorder_.end_interaction(start_, shown_); }

void IntCtrl::refresh_from_node()
{
    shown_ = read_node<quorvel::api::i_int_t, std::int32_t>(node());
    start_ = shown_;
    show_text(field_, format_int(shown_));
}

// Works as in the float control, except that leave also ends in the repaint below.
void IntCtrl::commit_text(bool intermediate)
{
    const commit_t<std::int32_t> commit = commit_int_text(field_text(field_), shown_, start_, bounds_, intermediate);
    if (commit.action == commit_action::restore || commit.action == commit_action::rewrite) {
        show_text(field_, format_int(shown_));
        return;
    }
    if (commit.action == commit_action::execute) {
        // Saved because the refresh sets start_ to the new value: after live steps from 5 to 8 it
        // must still be 5.
        const std::int32_t start = start_;
        recorder_.execute(commit.old_value, commit.new_value);
        start_ = start;
    } else if (commit.action == commit_action::execute_and_push) {
        recorder_.execute_and_push(commit.old_value, commit.new_value);
    }
    Refresh();
    Update();
}

void IntCtrl::on_enter(wxCommandEvent& event)
{
    event.Skip();
    commit_text(event.GetInt() != 0);
}

void IntCtrl::on_kill_focus(wxFocusEvent& event)
{
    event.Skip();
    commit_text(false);
}

// --- the vector controls

template <class Value, class Interface, class Command>
vector_ctrl_t<Value, Interface, Command>::vector_ctrl_t(wxWindow* parent, AttributeEditorPanel* page,
                                                         iface::iptr<iface::i_unknown_t> node, int level, int field_width)
    : NodeCtrl(parent, page, node, level), recorder_(controller(), node)
{
    // Decided at compile time, so the integer merge is never instantiated for a float vector.
    // Float vectors pass a null bounds pointer to the commit functions instead.
    if constexpr (integer) {
        plug_metadata_list_t holder;
        bounds_ = merge_int_vector_metadata<Value>(metadata_of(node, holder));
    }
    // Kept as a member and not yet set on the window, so that a derived constructor can append to
    // the row before finish_layout.
    row_ = new_row();
    for (int i = 0; i < Value::rows; ++i) {
        // The stretching gap stands between components and not before the first, so three
        // components share the spare width over two gaps.
        if (i > 0)
            row_->Add(0, 0, 1, wxEXPAND);
        add_value_field(row_, wxEmptyString, fields_[std::size_t(i)], field_width, false);
        OstrandWidgets::OstraSpinCtrl* spin = integer ? add_int_spin(row_, fields_[std::size_t(i)], 1, 10, 1, 1000)
                                                      : add_float_spin(row_, fields_[std::size_t(i)], 0.1f, 10.0f, 0.0001f, 10000.0f);
        spin->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent& event) {
            recorder_.end_interaction(start_, shown_); // a drag that ends without its release is one step
            start_ = shown_;
            event.Skip();
        });
        fields_[std::size_t(i)]->Bind(wxEVT_TEXT_ENTER, &vector_ctrl_t::on_enter, this);
        fields_[std::size_t(i)]->Bind(wxEVT_KILL_FOCUS, &vector_ctrl_t::on_kill_focus, this);
    }
}

template <class Value, class Interface, class Command>
vector_ctrl_t<Value, Interface, Command>::~vector_ctrl_t()
{
    recorder_.end_interaction(start_, shown_);
}

// Each derived constructor calls this last. Until then the window has no sizer and its fields are
// empty.
template <class Value, class Interface, class Command>
void vector_ctrl_t<Value, Interface, Command>::finish_layout()
{
    set_row(this, row_);
    refresh_from_node();
}

template <class Value, class Interface, class Command>
void vector_ctrl_t<Value, Interface, Command>::refresh_from_node()
{
    shown_ = read_node<Interface, Value>(node());
    start_ = shown_;
    show_value();
}

template <class Value, class Interface, class Command>
void vector_ctrl_t<Value, Interface, Command>::show_value()
{
    for (int i = 0; i < Value::rows; ++i)
        show_text(fields_[std::size_t(i)], component_text(shown_[i]));
}

// Reads all the fields, because a command replaces the whole vector even when one component was
// edited.
template <class Value, class Interface, class Command>
vector_texts_t<Value> vector_ctrl_t<Value, Interface, Command>::texts() const
{
    vector_texts_t<Value> texts;
    for (int i = 0; i < Value::rows; ++i)
        texts[std::size_t(i)] = field_text(fields_[std::size_t(i)]);
    return texts;
}

template <class Value, class Interface, class Command>
void vector_ctrl_t<Value, Interface, Command>::on_enter(wxCommandEvent& event)
{
    event.Skip();
    // Finds the component whose field sent the Enter. For a spin control this works because its
    // posted event names the field; an unknown sender counts as component 0.
    int index = 0;
    for (int i = 0; i < Value::rows; ++i)
        if (event.GetEventObject() == fields_[std::size_t(i)])
            index = i;
    const commit_t<Value> commit =
        commit_vector_text<Value>(texts(), index, shown_, start_, integer ? &bounds_ : nullptr, event.GetInt() != 0);
    switch (commit.action) {
    case commit_action::restore:
    case commit_action::rewrite: show_value(); return;
    case commit_action::leave: return;
    case commit_action::execute: {
        // Dragging the second component of (1, 2, 3) to 2.5 changes shown_ to (1, 2.5, 3), while
        // start_ must remain (1, 2, 3) for the final step.
        const Value start = start_;
        recorder_.execute(commit.old_value, commit.new_value);
        start_ = start;
        break;
    }
    case commit_action::execute_and_push: recorder_.execute_and_push(commit.old_value, commit.new_value); break;
    }
    this->Refresh();
    this->Update();
}

template <class Value, class Interface, class Command>
void vector_ctrl_t<Value, Interface, Command>::on_kill_focus(wxFocusEvent& event)
{
    event.Skip();
    // Leaving one field checks the whole vector against the shown value. start_ is not passed, as
    // a change made here goes straight from the shown value to the typed one. Actions other than
    // the two below do nothing.
    const commit_t<Value> commit = commit_vector_focus<Value>(texts(), shown_, integer ? &bounds_ : nullptr);
    if (commit.action == commit_action::restore)
        show_value();
    else if (commit.action == commit_action::execute_and_push)
        recorder_.execute_and_push(commit.old_value, commit.new_value);
}

// The template's members are defined in this source file, so code elsewhere can link just to the
// types instantiated here. A new vector type needs its own line, placed after the member
// definitions.
template class vector_ctrl_t<sml::float2, quorvel::api::i_float2_t, float2_node_change_command_t>;
template class vector_ctrl_t<sml::float3, quorvel::api::i_float3_t, float3_node_change_command_t>;
template class vector_ctrl_t<sml::int2, quorvel::api::i_int2_t, int2_node_change_command_t>;
template class vector_ctrl_t<sml::int3, quorvel::api::i_int3_t, int3_node_change_command_t>;

Float2Ctrl::Float2Ctrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : vector_ctrl_t(parent, page, std::move(node), level, 80)
{
    // Nothing is added to the row here, so it can be finished at once. The base leaves this call
    // to its derived classes because Float3Ctrl may still append an icon.
    finish_layout();
}

Int2Ctrl::Int2Ctrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : vector_ctrl_t(parent, page, std::move(node), level, 80)
{
    finish_layout();
}

Int3Ctrl::Int3Ctrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : vector_ctrl_t(parent, page, std::move(node), level, 80)
{
    finish_layout();
}

// --- Float3Ctrl and the direction popup

Float3Ctrl::Float3Ctrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level)
    : vector_ctrl_t(parent, page, node, level, 70)
{
    plug_metadata_list_t holder;
    if (every_plug_is(metadata_of(node, holder), "hemi")) {
        // The icon has to enter the row before finish_layout measures it.
        icon_ = new wxStaticBitmap(this, wxID_ANY, recoloured_icon("icons/DorevezUviPickDirection.png"), wxDefaultPosition,
                                   wxDefaultSize, 0, "staticBitmap");
        icon_->SetBackgroundColour(parent->GetBackgroundColour());
        row_->Add(icon_, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);
        icon_->Bind(wxEVT_LEFT_UP, &Float3Ctrl::on_icon_up, this);
    }
    finish_layout();
}

Float3Ctrl::~Float3Ctrl()
{
    if (popup_ && popup_->IsShown())
        recorder_.end_interaction(start_, shown_);
    if (popup_) {
        // The popup may still send events while the windows are being torn down, such as a loss of
        // activation. Unbound, they cannot reach a control whose own part is already destroyed.
        // The arguments must match those of Bind.
        popup_->Unbind(wxEVT_HEMI_PANEL_CHANGED, &Float3Ctrl::on_direction, this);
        popup_->Unbind(wxEVT_ACTIVATE, &Float3Ctrl::on_popup_activate, this);
        popup_->Unbind(wxEVT_CHAR_HOOK, &Float3Ctrl::on_popup_key, this);
    }
}

void Float3Ctrl::on_icon_up(wxMouseEvent& event)
{
    event.Skip();
    open_popup();
}

void Float3Ctrl::open_popup()
{
    // Made at the first opening, as the colour control's.
    if (!popup_) {
        popup_ = new HemiPopupWindow(this);
        popup_->Bind(wxEVT_HEMI_PANEL_CHANGED, &Float3Ctrl::on_direction, this);
        popup_->Bind(wxEVT_ACTIVATE, &Float3Ctrl::on_popup_activate, this);
        popup_->Bind(wxEVT_CHAR_HOOK, &Float3Ctrl::on_popup_key, this);
    }
    const wxPoint main = page() ? page()->host().main_window_position() : wxPoint(0, 0);
    const wxPoint at = ClientToScreen(wxPoint(0, 0));
    const wxSize size = GetSize(), popup_size = popup_->GetSize();
    // Lines up the popup's lower right corner with the control's, but keeps it at least 5 pixels
    // right of and below the main window's corner. A control at x 100 that is 300 wide, with a
    // popup 450 wide, gives -50; with the main window at 0 the popup goes to 5.
    popup_->Move(std::max(at.x + size.x - popup_size.x, main.x + 5), std::max(at.y + size.y - popup_size.y, main.y + 5));
    // Set before the popup is filled and shown, so that its events already find the value to
    // return to and an open interaction.
    start_ = shown_;
    popup_open_ = true;
    popup_->inner_panel()->SetDirection(shown_[0], shown_[1], shown_[2]);
    popup_->Show();
}

void Float3Ctrl::on_direction(wxHemiPanelEvent& event)
{
    const sml::float3 direction = event.GetDirection();
    // A direction equal to the shown one, such as an echo of SetDirection, makes no command.
    if (direction == shown_)
        return;
    const sml::float3 start = start_;
    // Applied live without an undo step; finish_popup pushes the whole pick as one. Opening at (0,
    // 0, 1) and passing through two directions makes two executions and one push, from (0, 0, 1)
    // to the last.
    recorder_.execute(shown_, direction);
    start_ = start;
}

void Float3Ctrl::finish_popup()
{
    // Closing can be reported more than once, for example by a key and then by the deactivation
    // that hiding brings. The flag lets just the first one push.
    if (!popup_open_)
        return;
    popup_open_ = false;
    // The live steps have already applied the value, so it is pushed without being executed again.
    // With no net change the interaction is merely closed.
    if (!(shown_ == start_))
        recorder_.push(start_, shown_);
    else
        recorder_.end_interaction(start_, shown_);
}

void Float3Ctrl::on_popup_activate(wxActivateEvent& event)
{
    if (!event.GetActive())
        finish_popup();
    event.Skip();
}

void Float3Ctrl::on_popup_key(wxKeyEvent& event)
{
    // taken before the focused field sees the key
    const bool escape = event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE;
    // The modifiers are compared exactly, so Ctrl+Shift+Z is no undo here and goes on to the
    // focused field like other keys.
    const bool undo = event.GetKeyCode() == 'Z' && event.GetModifiers() == wxMOD_CONTROL;
    if (!popup_open_ || (!escape && !undo)) {
        event.Skip();
        return;
    }
    if (escape) {
        // the value the popup opened with comes back, applied without an undo step
        if (!(shown_ == start_)) {
            const sml::float3 start = start_;
            recorder_.execute(shown_, start);
            start_ = start;
        }
        // Cleared before Hide, so that the deactivation that follows finds nothing to finish and
        // pushes no step.
        popup_open_ = false;
        recorder_.end_interaction(start_, shown_);
        popup_->Hide();
        return;
    }
    // The order matters: the pick is first pushed as a step and then undone, which restores the
    // value from before the popup opened. If the direction did not change, nothing is pushed and
    // the undo takes back the step before it.
    finish_popup();
    popup_->Hide();
    controller()->command_manager().undo();
}

} // namespace dorevezuvi
