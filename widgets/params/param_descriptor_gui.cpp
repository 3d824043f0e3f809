// The descriptor control base and the building blocks of the per-type controls.
#include "widgets/params/param_descriptor_gui.h"

#include <boost/function/function_base.hpp>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "widgets/params/controls_creator.h"

namespace OstrandWidgets {
namespace {

// The pointer form of any_cast matches the stored type exactly and gives null otherwise, so a
// stored long is not read as an int. A null key, a missing key and a value of another type all
// return false and leave out as it was.
template <class T>
bool copy_exact(const char* key, const parameter_map& map, T& out)
{
    if (!key)
        return false;
    auto found = map.find(key);
    const T* held = found == map.end() ? nullptr : boost::any_cast<T>(&found->second);
    if (!held)
        return false;
    out = *held;
    return true;
}

// A pair of ints stored as wxSize-like forms: kx vec2 of int, or a vector of exactly two int anys.
bool int_pair(const char* key, const parameter_map& map, int& first, int& second)
{
    kx::math::vec2<int> pair;
    if (get_param_vec2i(key, map, pair)) {
        first = pair.x;
        second = pair.y;
        return true;
    }
    any_vector values;
    if (!get_param_any_vector(key, map, values) || values.size() != 2)
        return false;
    const int* a = boost::any_cast<int>(&values[0]);
    const int* b = boost::any_cast<int>(&values[1]);
    // Both elements are checked before either output is written, so a caller can preset its
    // defaults and ignore the result, as get_param_span does.
    if (!a || !b)
        return false;
    first = *a;
    second = *b;
    return true;
}

} // namespace

// A byte counts as set when it is non-zero. Horizontal centring together with fixed-width tabs
// gives 1 | 4 = 5.
int PanelOptions::flags() const
{
    return (centre_horizontal ? 1 : 0) | (centre_vertical ? 2 : 0) | (fixed_width_tabs ? 4 : 0) | (clear_on_switch ? 8 : 0);
}

// Writes all four bytes, so a bit that is missing from flags clears its option: 5 switches on
// horizontal centring and fixed-width tabs and switches the other two off. Bits above the fourth
// are ignored and do not come back from flags().
void PanelOptions::set_flags(int flags)
{
    centre_horizontal = (flags & 1) ? 1 : 0;
    centre_vertical = (flags & 2) ? 1 : 0;
    fixed_width_tabs = (flags & 4) ? 1 : 0;
    clear_on_switch = (flags & 8) ? 1 : 0;
}

// The descriptor is copied into the control, so later changes to the caller's map do not reach it.
// The creator is not set here: owner_panel() gives null until set_creator has been called with
// one.
ParamDescriptorGUI::ParamDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                       callback_button_function on_callback_button, unit_system_ptr units, int alternatives)
    : descriptor_(descriptor), on_value_changed_(std::move(on_value_changed)),
      on_callback_button_(std::move(on_callback_button)), units_(std::move(units)), alternatives_(alternatives)
{
}

ParamDescriptorGUI::~ParamDescriptorGUI() = default;

void ParamDescriptorGUI::ensure_value(boost::any&) {}

void ParamDescriptorGUI::set_value(const boost::any& value) { value_ = value; }

wxPoint ParamDescriptorGUI::position() const { return wxPoint(0, 0); }

void ParamDescriptorGUI::create_controls(wxWindow*, wxGridBagSizer*, const PanelOptions&, int, int) {}

// Only the bind key is passed on, not the value, so value_ must be up to date before this call.
void ParamDescriptorGUI::notify_changed()
{
    const std::string key = bind();
    if (!on_value_changed_)
        boost::throw_exception(boost::bad_function_call());
    on_value_changed_(key);
}

OstraParamsPanel* ParamDescriptorGUI::owner_panel() const { return creator_ ? creator_->panel() : nullptr; }

bool get_param_wxsize(const char* key, const parameter_map& map, wxSize& out) { return copy_exact(key, map, out); }
bool get_param_wxgbspan(const char* key, const parameter_map& map, wxGBSpan& out) { return copy_exact(key, map, out); }
bool get_param_text_list(const char* key, const parameter_map& map, std::vector<std::wstring>& out)
{
    return copy_exact(key, map, out);
}

wxString get_param_wxstring(const char* key, const parameter_map& map)
{
    std::wstring text;
    get_param_string(key, map, text);
    return wxString(text);
}

// The toolkit's own type is tried before the pair forms. The sides of a pair are not checked:
// (120, -1) fixes the width and leaves the height at the toolkit's default.
wxSize get_param_size(const parameter_map& descriptor, const char* key)
{
    wxSize size = wxDefaultSize;
    if (get_param_wxsize(key, descriptor, size))
        return size;
    int width = -1, height = -1;
    if (int_pair(key, descriptor, width, height))
        return wxSize(width, height);
    return wxDefaultSize;
}

wxGBSpan get_param_span(const parameter_map& descriptor)
{
    int rows = 1, columns = 1;
    wxGBSpan span;
    if (get_param_wxgbspan("span", descriptor, span)) {
        rows = span.GetRowspan();
        columns = span.GetColspan();
    } else {
        // The result can be ignored because a failed lookup leaves both sides at 1. A stored pair
        // (0, 3) becomes a span of one row and three columns below.
        int_pair("span", descriptor, rows, columns);
    }
    return wxGBSpan(rows > 0 ? rows : 1, columns > 0 ? columns : 1);
}

// Only the narrow form passes: an empty any and a std::wstring are both replaced by the default.
void ensure_text_value(boost::any& value, const parameter_map& descriptor)
{
    if (!boost::any_cast<std::string>(&value))
        value = param_narrow_string("default", descriptor);
}

void ensure_wide_text_value(boost::any& value, const parameter_map& descriptor)
{
    if (boost::any_cast<std::wstring>(&value))
        return;
    std::wstring text;
    get_param_string("default", descriptor, text);
    value = text;
}

// The result is storage itself, cleared first, so storage must stay alive while the result is
// used. The local list is only a view; the collected pointers stay valid after it is gone, as long
// as the maps they point to do.
const std::vector<const parameter_map*>& get_sub_descriptors(const parameter_map& descriptor,
                                                              std::vector<const parameter_map*>& storage)
{
    storage.clear();
    const DescriptorList list = nested_descriptors(descriptor);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (const parameter_map* map = list.map_at(i))
            storage.push_back(map);
    return storage;
}

// For a vertical sizer, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT comes back as wxALIGN_RIGHT; with
// wxEXPAND added, only wxEXPAND is left. Border flags such as wxALL pass through.
int box_sizer_flags(int flags, int orientation)
{
    // a box sizer aligns only across its direction, and expanding makes that alignment moot
    if (orientation == wxVERTICAL)
        flags &= ~(wxALIGN_CENTER_VERTICAL | wxALIGN_BOTTOM);
    else
        flags &= ~(wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT);
    if (flags & wxEXPAND)
        flags &= ~(wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT | wxALIGN_BOTTOM);
    return flags;
}

bool make_param_label(const parameter_map& descriptor, wxWindow* parent, wxGridBagSizer* sizer,
                      const PanelOptions& options, int row, int column, bool right_aligned, bool centred,
                      int column_span, wxStaticText** out_label, bool add_to_sizer)
{
    std::wstring name;
    // An empty name counts as no name. This return comes before any window is made and leaves
    // out_label unwritten, so callers should preset their pointer.
    if (!get_param_string("name", descriptor, name) || name.empty())
        return false;
    std::wstring tooltip;
    get_param_string("tooltip", descriptor, tooltip);
    // The start position lies above the visible area, so the label does not show in the corner of
    // the parent before a sizer or the caller places it. The parent window owns the label.
    auto* label = new wxStaticText(parent, wxID_ANY, wxString(name), wxPoint(0, -100), get_param_size(descriptor, "label_size"),
                                   right_aligned ? wxALIGN_RIGHT : 0, "staticText");
    label->SetToolTip(wxString(tooltip));
    if (add_to_sizer && sizer) {
        int flags = wxALL | wxALIGN_CENTER_VERTICAL;
        if (right_aligned)
            flags |= wxALIGN_RIGHT;
        if (centred && !right_aligned) // the toolkit refuses both at once
            flags |= wxALIGN_CENTER_HORIZONTAL;
        sizer->Add(label, wxGBPosition(row, column), wxGBSpan(1, column_span > 0 ? column_span : 1), flags, options.border);
    }
    if (out_label)
        *out_label = label;
    return true;
}

wxTextCtrl* make_param_text_field(const parameter_map& descriptor, wxWindow* parent, wxGridBagSizer* sizer,
                                  const PanelOptions& options, int row, int column, bool use_size,
                                  bool set_tooltip, bool add_to_sizer)
{
    std::wstring tooltip;
    get_param_string("tooltip", descriptor, tooltip);
    const wxSize size = use_size ? get_param_size(descriptor, "size") : wxDefaultSize;
    // The height picks the kind of field. A default size has height -1 and so gives a single
    // right-aligned line; a size of (200, 80) gives a multi-line field.
    const long style = size.GetHeight() <= 50 ? (wxTE_PROCESS_ENTER | wxTE_RIGHT) : (wxTE_PROCESS_ENTER | wxTE_MULTILINE);
    auto* field = new wxTextCtrl(parent, wxID_ANY, wxString(), wxPoint(0, -100), size, style, wxDefaultValidator, "text");
    if (set_tooltip)
        field->SetToolTip(wxString(tooltip));
    // Stays false when the lookup writes nothing, so a field is editable unless its descriptor
    // says otherwise.
    bool read_only = false;
    get_param_bool("read_only", descriptor, read_only);
    field->SetEditable(!read_only);
    if (add_to_sizer && sizer)
        sizer->Add(field, wxGBPosition(row, column), wxGBSpan(1, 1), wxEXPAND | wxALL, options.border);
    return field;
}

void add_callback_button(ParamDescriptorGUI& control, wxWindow* parent, wxGridBagSizer* sizer,
                         const PanelOptions& options, int row, int start_column, int& cols_used)
{
    std::wstring label;
    if (!get_param_string("callback_button", control.descriptor(), label) || label.empty())
        return;
    auto* button = new wxButton(parent, wxID_ANY, wxString(label), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                wxDefaultValidator, "button");
    // With start_column 1 and two columns used, the button lands in column 3 and cols_used becomes
    // 3. The sizer must not be null here, unlike in the label and text field helpers.
    sizer->Add(button, wxGBPosition(row, start_column + cols_used), wxGBSpan(1, 1),
               wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL, options.border);
    // the control may go before its windows: the handler reaches it through a weak reference
    wxWeakRef<ParamDescriptorGUI> target(&control);
    // Skip lets other handlers see the click as well. The callback is tested because calling an
    // empty boost::function throws, and the bind key is read at the time of the click.
    button->Bind(wxEVT_BUTTON, [target](wxCommandEvent& event) {
        event.Skip();
        if (target && target->on_callback_button())
            target->on_callback_button()(target->bind(), *target.get());
    });
    ++cols_used;
}

} // namespace OstrandWidgets
