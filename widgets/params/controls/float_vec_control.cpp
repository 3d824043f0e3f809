// The vector controls (see float_vec_control.h).
#include "widgets/params/controls/float_vec_control.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace OstrandWidgets {
namespace {

// An index outside 0..3 gives "-" instead of reading past the end of the table.
const wchar_t* component_label(int index)
{
    static const wchar_t* const labels[] = {L"X", L"Y", L"Z", L"W"};
    return index >= 0 && index < 4 ? labels[index] : L"-";
}

// Per-component bounds: a vector of the control's size under the key, one float each.
bool read_bounds(const char* key, const parameter_map& descriptor, int count, float out[4])
{
    kx::math::vec2<float> v2;
    kx::math::vec3<float> v3;
    kx::math::vec4<float> v4;
    // The component count picks the one lookup that is tried. When it fails, or when the count is
    // not 2, 3 or 4, the result is false and `out` stays as the caller set it.
    if (count == 2 && get_param_vec2f(key, descriptor, v2)) {
        out[0] = v2.x, out[1] = v2.y;
        return true;
    }
    if (count == 3 && get_param_vec3f(key, descriptor, v3)) {
        out[0] = v3.x, out[1] = v3.y, out[2] = v3.z;
        return true;
    }
    if (count == 4 && get_param_vec4f(key, descriptor, v4)) {
        out[0] = v4.x, out[1] = v4.y, out[2] = v4.z, out[3] = v4.w;
        return true;
    }
    return false;
}

} // namespace

// Splits one vector descriptor into one descriptor per component. For two components with "min"
// holding (0, -5), the first result gets "min" 0 and the second gets -5, both as plain floats.
std::vector<parameter_map> vector_component_descriptors(const parameter_map& descriptor, int component_count)
{
    float minima[4] = {}, maxima[4] = {};
    const bool has_minima = read_bounds("min", descriptor, component_count, minima);
    const bool has_maxima = read_bounds("max", descriptor, component_count, maxima);
    std::vector<parameter_map> result;
    for (int c = 0; c < component_count; ++c) {
        // Starting from a full copy keeps the keys that are not replaced below. A "min" or "max"
        // that read_bounds could not read as a vector of this size also stays in the copy
        // unchanged.
        parameter_map component = descriptor;
        component["type"] = std::string("float");
        component["bind"] = std::to_string(c);
        component["name"] = std::wstring(component_label(c));
        if (has_minima)
            component["min"] = minima[c];
        if (has_maxima)
            component["max"] = maxima[c];
        result.push_back(std::move(component));
    }
    return result;
}

FloatVecDescriptorGUI::FloatVecDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                             callback_button_function on_callback_button, unit_system_ptr units,
                                             int alternatives, int component_count)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), alternatives),
      component_count_(component_count)
{
    // The loop reads the base class members `descriptor_` and `units_`, because the `units`
    // parameter has already been moved from. The callback captures `this`, so a component kept
    // through components() must not report an edit after this control is gone. Its string argument
    // is ignored, since notify_changed reads the components again anyway.
    for (const parameter_map& component : vector_component_descriptors(descriptor_, component_count)) {
        components_.emplace_back(new FloatDescriptorGUI(
            component, [this](const std::string&) { notify_changed(); }, callback_button_function(), units_, -1, true));
    }
}

// Spreads a whole vector over the component fields. ensure_value takes its argument by non-const
// reference, so it works on a copy and the caller's value stays untouched.
void FloatVecDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    const std::vector<float> values = elements(copy);
    // elements() returns an empty list for a value of another type. The sizes then differ and the
    // fields keep what they had, while `value_` still takes the new value.
    if (values.size() == components_.size())
        for (std::size_t i = 0; i < components_.size(); ++i)
            components_[i]->set_value(boost::any(values[i]));
    value_ = copy;
}

// Before create_controls has run there is no label, so the base class answers.
wxPoint FloatVecDescriptorGUI::position() const { return label_ ? label_->GetPosition() : ParamDescriptorGUI::position(); }

// Places the label in `column` and the fields to its right, either one grid column per component
// or, when "compact" is set, all of them together in one horizontal box.
void FloatVecDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                            int column)
{
    bool compact = false;
    get_param_bool("compact", descriptor_, compact);
    std::wstring name;
    get_param_string("name", descriptor_, name);
    // The label is created above the parent's visible area, so it does not show at the top left
    // corner before the sizer places it.
    label_ = new wxStaticText(parent, wxID_ANY, wxString(name), wxPoint(0, -100), get_param_size(descriptor_, "label_size"), 0,
                              "staticText");
    auto* label_sizer = new wxGridBagSizer(0, 0);
    label_sizer->Add(label_, wxGBPosition(0, 0), wxGBSpan(1, 1), wxALL | wxALIGN_CENTER_VERTICAL, options.border);
    sizer->Add(label_sizer, wxGBPosition(row, column), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 0);
    wxBoxSizer* box = compact ? new wxBoxSizer(wxHORIZONTAL) : nullptr;
    // `m` is the next free column counted from `column`. With three components, not compact, the
    // fields take offsets 1 to 3 and cols_used_ ends at 4; when alternatives_ is 1, offset 1 is
    // left free, the fields take 2 to 4 and cols_used_ is 5.
    int m = alternatives_ == 1 ? 2 : 1;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        auto* cell = new wxGridBagSizer(0, 0);
        // A component builds itself at (0, 0) of its own small sizer, so however many columns it
        // needs inside, it takes one place in the outer row.
        components_[i]->create_controls(parent, cell, options, 0, 0);
        const int flags = i == 0 ? wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT : wxALIGN_CENTER_VERTICAL;
        if (box) {
            // A horizontal box sizer has no use for horizontal alignment such as wxALIGN_RIGHT, so
            // the flags go through box_sizer_flags together with the direction.
            box->Add(cell, 0, box_sizer_flags(flags, wxHORIZONTAL), 0);
        } else {
            sizer->Add(cell, wxGBPosition(row, column + m), wxGBSpan(1, 1), flags, 0);
            ++m;
        }
    }
    if (box) {
        sizer->Add(box, wxGBPosition(row, column + m), wxGBSpan(1, 1), wxALIGN_CENTER_VERTICAL, 0);
        ++m;
    }
    cols_used_ = m;
    rows_used_ = 1;
    // A value set before the controls existed is applied again, now that there are fields to show
    // it.
    if (!value_.empty())
        set_value(value_);
}

// Rebuilds the vector from the components after one of them was edited. It does not go through
// set_value, so the fields are not written back while the user is editing them.
void FloatVecDescriptorGUI::notify_changed()
{
    // The defaults fill in for components without a float value: with defaults (1, 2, 3) and
    // components holding 4, nothing and 6, the result is (4, 2, 6).
    std::vector<float> values = default_elements();
    if (values.size() == components_.size())
        for (std::size_t i = 0; i < components_.size(); ++i)
            if (const float* x = boost::any_cast<float>(&components_[i]->value()))
                values[i] = *x;
    // The new vector is stored before the base class is told, so that code reached from that call
    // finds the current value in `value_`.
    value_ = make_vector(values);
    ParamDescriptorGUI::notify_changed();
}

// The count 2 given to the base class must agree with the number of elements that elements(),
// make_vector() and default_elements() handle, or the size checks in the base class skip the
// copying.
FloatVec2DescriptorGUI::FloatVec2DescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                               callback_button_function on_callback_button, unit_system_ptr units,
                                               int alternatives)
    : FloatVecDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                            alternatives, 2)
{
}

void FloatVec2DescriptorGUI::ensure_value(boost::any& value) { ensure_vec2f_value(value, descriptor_); }

std::vector<float> FloatVec2DescriptorGUI::elements(const boost::any& value) const
{
    // The pointer form of any_cast gives null for an empty value or another type instead of
    // throwing; the empty list then tells set_value to leave the fields alone.
    const auto* v = boost::any_cast<kx::math::vec2<float>>(&value);
    return v ? std::vector<float>{v->x, v->y} : std::vector<float>();
}

boost::any FloatVec2DescriptorGUI::make_vector(const std::vector<float>& e) const
{
    // at() throws std::out_of_range when the list is too short.
    return kx::math::vec2<float>(e.at(0), e.at(1));
}

std::vector<float> FloatVec2DescriptorGUI::default_elements() const
{
    kx::math::vec2<float> v;
    get_param_vec2f("default", descriptor_, v);
    return {v.x, v.y};
}

// As for the two-component control, the count 3 must match the three elements handled by the
// overrides below.
FloatVec3DescriptorGUI::FloatVec3DescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                               callback_button_function on_callback_button, unit_system_ptr units,
                                               int alternatives)
    : FloatVecDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                            alternatives, 3)
{
}

void FloatVec3DescriptorGUI::ensure_value(boost::any& value) { ensure_vec3f_value(value, descriptor_); }

std::vector<float> FloatVec3DescriptorGUI::elements(const boost::any& value) const
{
    const auto* v = boost::any_cast<kx::math::vec3<float>>(&value);
    return v ? std::vector<float>{v->x, v->y, v->z} : std::vector<float>();
}

boost::any FloatVec3DescriptorGUI::make_vector(const std::vector<float>& e) const
{
    return kx::math::vec3<float>(e.at(0), e.at(1), e.at(2));
}

std::vector<float> FloatVec3DescriptorGUI::default_elements() const
{
    kx::math::vec3<float> v;
    get_param_vec3f("default", descriptor_, v);
    return {v.x, v.y, v.z};
}

} // namespace OstrandWidgets
