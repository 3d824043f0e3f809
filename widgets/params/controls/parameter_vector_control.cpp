/*
 * Shows a list of element maps as rows of a nested OstraParamsPanel and turns the panel's values
 * back into a list. On the way in, set_value compares the new list with value_ and, if they
 * differ, has parameter_vector_rows build the row descriptors and values, tied together by the
 * element's index as text. On the way out, a row edit arrives in report_nested_change and an
 * outside commit in notify_changed; both rebuild value_ from the panel and then call the base
 * notify_changed. create_controls has to run before set_value, because it starts the panel with no
 * rows and does not replay value_.
 */
#include "widgets/params/controls/parameter_vector_control.h"

#include <boost/bind/bind.hpp>

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "widgets/params/ostra_params_panel.h"

namespace OstrandWidgets {
namespace {

// The pointer form of any_cast returns null on a type mismatch instead of throwing, so an entry of
// another type is treated like a missing key and is not converted.
template <class T>
bool get_exact(const char* key, const parameter_map& map, T& out)
{
    auto found = map.find(key);
    if (found == map.end())
        return false;
    const T* held = boost::any_cast<T>(&found->second);
    if (!held)
        return false;
    out = *held;
    return true;
}

// Null when the element holds something other than a parameter_map. The pointer refers into the
// element itself, so it is good only while that element exists unchanged.
const parameter_map* element_map(const boost::any& element) { return boost::any_cast<parameter_map>(&element); }

parameter_map element_descriptor_of(const parameter_map& descriptor)
{
    parameter_map element;
    get_param_map("parameter_map", descriptor, element);
    return element;
}

// A key made only of decimal digits, read as an index below `count`.
bool key_index(const std::string& key, std::size_t count, std::size_t& index)
{
    // Eighteen digits at most: 999999999999999999 is below 2^63, so the sum in the loop cannot
    // wrap a 64-bit size_t.
    if (key.empty() || key.size() > 18)
        return false;
    std::size_t number = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + std::size_t(c - '0');
    }
    // With count 3, "2" gives index 2 and "3" is refused. Leading zeros are accepted, so "02" also
    // means 2.
    if (number >= count)
        return false;
    index = number;
    return true;
}

} // namespace

bool get_param_wstring_ptr(const char* key, const parameter_map& map, const std::wstring*& out)
{
    auto found = map.find(key);
    if (found == map.end())
        return false;
    const std::wstring* text = boost::any_cast<std::wstring>(&found->second);
    if (!text)
        return false;
    // Points at the text inside the map, with no copy made. The caller must not use it after the
    // entry is changed or erased.
    out = text;
    return true;
}

bool get_param_swap_callback(const char* key, const parameter_map& map, swap_callback& out)
{
    return get_exact(key, map, out);
}

bool get_param_list_name_callback(const char* key, const parameter_map& map, list_name_callback& out)
{
    return get_exact(key, map, out);
}

void parameter_vector_rows(const any_vector& elements, const parameter_map& element_descriptor,
                           descriptor_vector& rows, parameter_map& values)
{
    rows.clear();
    values.clear();
    rows.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::string key = std::to_string(i);
        parameter_map row = element_descriptor;
        // Replaces any "bind" the shared descriptor brought along. The same key is used in values
        // below, which is how a row finds its value.
        row["bind"] = key;
        if (const parameter_map* element = element_map(elements[i])) {
            std::wstring name, label;
            get_param_string("name", *element, name);
            get_param_string("name", row, label);
            // A descriptor name "Load" and an element name "A" give "Load - A". Without a
            // descriptor name the label is just "A", and an unnamed element keeps "Load".
            if (!name.empty()) {
                if (!label.empty())
                    label += L" - ";
                label += name;
            }
            row["name"] = label;
            // An element without a "value" still gets its row, but no entry in values. The same
            // goes for an element that is not a map, whose row keeps the shared name.
            auto value = element->find("value");
            if (value != element->end())
                values[key] = value->second;
        }
        rows.push_back(std::move(row));
    }
}

bool parameter_vectors_match(const any_vector& a, const any_vector& b, const parameter_map& element_descriptor)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const parameter_map* x = element_map(a[i]);
        const parameter_map* y = element_map(b[i]);
        if (!x || !y)
            return false;
        const std::wstring* x_name = nullptr;
        const std::wstring* y_name = nullptr;
        const bool x_named = get_param_wstring_ptr("name", *x, x_name);
        const bool y_named = get_param_wstring_ptr("name", *y, y_name);
        // Names held as UTF-8 texts are compared through their wide form.
        std::wstring x_text, y_text;
        // The right side runs only if the pointer lookup failed, so x_text is filled just in that
        // case. The comparison below therefore has to choose between pointer and text by x_named,
        // and likewise for y.
        const bool x_has = x_named || get_param_string("name", *x, x_text);
        const bool y_has = y_named || get_param_string("name", *y, y_text);
        if (x_has != y_has)
            return false;
        if (x_has && (x_named ? *x_name : x_text) != (y_named ? *y_name : y_text))
            return false;
        auto x_value = x->find("value");
        auto y_value = y->find("value");
        if (x_value != x->end() && y_value != y->end() && !values_equal(x_value->second, y_value->second, element_descriptor))
            return false;
    }
    return true;
}

any_vector parameter_vector_from_values(const parameter_map& values)
{
    // Entries are placed by the number in their key, not in the map's order, since as text "10"
    // sorts before "2". The length comes from the map's size: keys "0", "1" and "x" give three
    // entries, the last an empty boost::any.
    any_vector list(values.size());
    for (const auto& [key, value] : values) {
        std::size_t index = 0;
        if (key_index(key, list.size(), index))
            list[index] = value;
    }
    return list;
}

ParameterVectorDescriptorGUI::ParameterVectorDescriptorGUI(const parameter_map& descriptor,
                                                           value_changed_function on_value_changed,
                                                           callback_button_function on_callback_button,
                                                           unit_system_ptr units, const wxString& resources_folder)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), -1),
      resources_folder_(resources_folder)
{
}

ParameterVectorDescriptorGUI::~ParameterVectorDescriptorGUI()
{
    // The nested panel lives until its parent window goes: it must not report to this control any more.
    if (panel_) {
        // panel_ is a weak reference and is null here if the window was destroyed first. Otherwise
        // the panel still holds a notice bound to this object, which the empty function replaces.
        boost::function<void()> none;
        panel_->set_change_notice(none);
    }
}

void ParameterVectorDescriptorGUI::ensure_value(boost::any& value) { ensure_any_vector_value(value, descriptor_); }

wxPoint ParameterVectorDescriptorGUI::position() const { return panel_ ? panel_->GetPosition() : wxPoint(0, 0); }

void ParameterVectorDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options,
                                                   int row, int column)
{
    wxSize size = wxDefaultSize;
    get_param_wxsize("size", descriptor_, size);
    PanelOptions nested = options;
    bool flag = false;
    // The nested panel starts from the outer options; a centring option changes only if the
    // descriptor has its key.
    if (get_param_bool("center_horizontal", descriptor_, flag))
        nested.centre_horizontal = flag ? 1 : 0;
    if (get_param_bool("center_vertical", descriptor_, flag))
        nested.centre_vertical = flag ? 1 : 0;

    panel_ = new OstraParamsPanel(parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL, nested.flags(),
                                  nested.direction, nested.map_style, nested.border, nested.notebook_border,
                                  "OstraParamsPanel", nested, on_callback_button_);
    panel_->SetBackgroundColour(parent->GetBackgroundColour());
    if (OstraParamsPanel* owner = owner_panel())
        panel_->attach_to_parent(owner);
    panel_->set_working_folder(resources_folder_);
    // Bound to a bare this, so the destructor has to take the notice back before the object goes.
    boost::function<void()> notice = boost::bind(&ParameterVectorDescriptorGUI::report_nested_change, this);
    panel_->set_change_notice(notice);
    panel_->set_unit_system(units_);
    panel_->set_descriptor(descriptor_vector(), parameter_map());

    std::wstring title;
    get_param_string("name", descriptor_, title);
    std::string style = "static_box";
    get_param_narrow_string("parameter_map_style", descriptor_, style);
    // The title appears only with the "static_box" style; any other style gives a plain box
    // without it.
    wxBoxSizer* box = style == "static_box" ? new wxStaticBoxSizer(wxVERTICAL, parent, wxString(title))
                                            : new wxBoxSizer(wxVERTICAL);
    sizer->Add(box, wxGBPosition(row, column), wxGBSpan(1, 4), wxEXPAND | wxALL, options.border);
    box->Add(panel_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, options.border);
    rows_used_ = 1;
    cols_used_ = 4;
}

void ParameterVectorDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    // The reference form of any_cast throws on a mismatch, so ensure_value must have left an
    // any_vector in copy. elements refers into copy and is valid only as long as copy is.
    const any_vector& elements = boost::any_cast<const any_vector&>(copy);
    const parameter_map element = element_descriptor_of(descriptor_);
    // Null while value_ is still empty, so the first list always gets its rows built.
    if (const any_vector* current = boost::any_cast<any_vector>(&value_)) {
        if (parameter_vectors_match(elements, *current, element))
            return; // the rows, their focus and scroll position stay
    }
    descriptor_vector rows;
    parameter_map values;
    parameter_vector_rows(elements, element, rows, values);
    value_ = copy;
    if (panel_)
        panel_->set_descriptor(rows, values);
}

void ParameterVectorDescriptorGUI::report_nested_change()
{
    // The nested panel already holds the row's new value.
    if (panel_)
        value_ = parameter_vector_from_values(panel_->root_values());
    // Calls the base version by name. The override in this class would make all rows read their
    // fields again through get_values.
    ParamDescriptorGUI::notify_changed();
}

void ParameterVectorDescriptorGUI::notify_changed()
{
    // A commit from outside first has every row read its field, without each row reporting on its own.
    if (panel_) {
        // The destructor turns the notices back on even if get_values throws. Its scope ends
        // before the base call below, so they are on again by the time the list is reported.
        struct quiet_t {
            OstraParamsPanel* panel;
            ~quiet_t() { panel->change_notice_enabled = true; }
        } quiet{panel_};
        panel_->change_notice_enabled = false;
        value_ = parameter_vector_from_values(panel_->get_values());
    }
    ParamDescriptorGUI::notify_changed();
}

} // namespace OstrandWidgets
