// The number controls (see numeric_control.h).
#include "widgets/params/controls/numeric_control.h"

#include <cmath>

#include <wx/slider.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace OstrandWidgets {

// Shows a number in a text field, with a slider if the descriptor asks for one and a label if it
// has a unit, and turns edits into a stored SI value. Enter, loss of focus and the slider write
// normalised text into the field and call notify_changed. Its float, double and int versions read
// that text back, convert it to SI and set value_ before calling the base class. The field's text
// is thus the source of a user's change, while set_value stores what it was given and only
// displays it.
std::wstring NumericDescriptorGUI::unit() const
{
    std::wstring text;
    get_param_string("unit", descriptor_, text);
    return text;
}

void NumericDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                           int column)
{
    // Has to come first, since the handlers below are bound to field_.
    layout_text_row(parent, sizer, options, row, column);
    field_->Bind(wxEVT_TEXT_ENTER, &NumericDescriptorGUI::on_enter, this);
    field_->Bind(wxEVT_KILL_FOCUS, &NumericDescriptorGUI::on_focus, this);
    if (param_narrow_string("control_type", descriptor_) == "slider") {
        slider_ = new wxSlider(parent, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL | wxSL_TOP,
                               wxDefaultValidator, "slider");
        slider_->Bind(wxEVT_SLIDER, &NumericDescriptorGUI::on_slider, this);
        // The slider sits in the row below the field, one column further right when alternatives_
        // is 1, and so the control takes two rows.
        sizer->Add(slider_, wxGBPosition(row + 1, column + 1 + (alternatives_ == 1 ? 1 : 0)), wxGBSpan(1, 1),
                   wxEXPAND | wxBOTTOM, options.border);
        rows_used_ = 2;
    } else {
        rows_used_ = 1;
    }
    const std::wstring unit_text = unit();
    if (!unit_text.empty()) {
        // Without a unit system the descriptor's own unit is shown, which fits the number: it is
        // not converted either.
        const wxString shown = units_ ? wxString(kx::get_unit_label(*units_, unit_text)) : wxString(unit_text);
        unit_label_ = new wxStaticText(parent, wxID_ANY, shown, wxPoint(0, -100), get_param_size(descriptor_, "unit_size"), 0,
                                       "staticText");
        const int flags = wxTOP | wxBOTTOM | wxRIGHT | wxALIGN_CENTER_VERTICAL;
        if (row_box_)
            row_box_->Add(unit_label_, 0, box_sizer_flags(flags, wxHORIZONTAL), options.border);
        else
            sizer->Add(unit_label_, wxGBPosition(row, column + cols_used_), wxGBSpan(1, 1), flags, options.border);
        // Counted in both layouts and before add_callback_button, which is given the count;
        // without it the button would be offered the label's column.
        ++cols_used_;
    }
    add_callback_button(*this, parent, sizer, options, row, column, cols_used_);
    // A value set before the controls existed could not be shown, as show_number returns without a
    // field. It was kept in value_ and is shown now.
    if (!value_.empty())
        show_number(value_);
}

void NumericDescriptorGUI::show_number(const boost::any& value)
{
    if (!field_)
        return;
    // The label is asked for again with each number, so both follow the system that units_ holds
    // at that moment.
    if (unit_label_ && units_)
        unit_label_->SetLabel(wxString(kx::get_unit_label(*units_, unit())));
    const shown_number shown = shown_value(value);
    show_text(wxString(shown.text));
    if (slider_)
        slider_->SetValue(shown.position);
}

void NumericDescriptorGUI::on_enter(wxCommandEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != field_)
        return;
    // inside a dialog Enter goes on to OK: the focus moves there, which accepts the text first
    if (wxWindow* top = wxGetTopLevelParent(field_)) {
        if (wxWindow* ok = top->FindWindow(wxID_OK)) {
            ok->SetFocus();
            // Moving the focus can run on_focus, which accepts the text too. Whichever call comes
            // second normally finds the text unchanged and returns, so the change is reported
            // once.
            accept_field_text();
            return;
        }
    }
    accept_field_text();
}

void NumericDescriptorGUI::on_focus(wxFocusEvent& event)
{
    event.Skip();
    accept_field_text();
}

void NumericDescriptorGUI::accept_field_text()
{
    if (!field_)
        return;
    const shown_number shown = normalise_numeric_text(descriptor_, field_->GetValue().ToStdWstring(), unit_system());
    const wxString text(shown.text);
    // Both tests are needed. With "2.50" accepted before, typing "2.50abc" normalises to the same
    // text, yet the field must still be rewritten.
    if (text == last_text_ && field_->GetValue() == text)
        return;
    // Set before notify_changed, so that a nested call made during the report finds nothing new
    // and returns.
    last_text_ = text;
    // ChangeValue sends no text event, unlike SetValue, so rewriting the field does not look like
    // typing.
    field_->ChangeValue(text);
    if (slider_)
        slider_->SetValue(shown.position);
    notify_changed();
}

void NumericDescriptorGUI::on_slider(wxCommandEvent&)
{
    // A missing bound counts as 0. With bounds 0 and 10, position 25 gives 2.5.
    float min = 0, max = 0;
    get_param_float("min", descriptor_, min);
    get_param_float("max", descriptor_, max);
    const float x = slider_to_value(slider_->GetValue(), min, max);
    // the slider moves in SI units: its value is shown (and read back) in the display unit like a typed one
    const std::string type = param_narrow_string("type", descriptor_);
    // The type held must be the one shown_value casts to; with another type the cast gives null
    // and the field would show 0. For an int, 2.5 is rounded to 3.
    boost::any value;
    if (type == "double")
        value = double(x);
    else if (type == "int")
        value = int(std::lround(x));
    else
        value = x;
    const shown_number shown = shown_value(value);
    show_text(wxString(shown.text));
    // The value is read back from the field, so what is stored is rounded to the format: with
    // "%.0f", 2.4 is shown and stored as 2.
    notify_changed();
}

FloatDescriptorGUI::FloatDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                       callback_button_function on_callback_button, unit_system_ptr units, int alternatives,
                                       bool right_aligned_label)
    : NumericDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                           alternatives, right_aligned_label)
{
}

void FloatDescriptorGUI::ensure_value(boost::any& value) { ensure_float_value(value, descriptor_); }

void FloatDescriptorGUI::set_value(const boost::any& value)
{
    // ensure_value may change what it is given, so it works on a copy. value_ keeps the full
    // precision: 3.14159 shows as 3.14 and is replaced by the field's number only when
    // notify_changed runs.
    boost::any copy = value;
    ensure_value(copy);
    show_number(copy);
    value_ = copy;
}

shown_number FloatDescriptorGUI::shown_value(const boost::any& value) const
{
    // The pointer form of any_cast gives null for an empty value or another type, where the
    // reference form would throw; 0 is shown then.
    const float* x = boost::any_cast<float>(&value);
    return format_float_value(descriptor_, x ? *x : 0.0f, unit_system());
}

void FloatDescriptorGUI::notify_changed()
{
    // Without a field there is no text to read, and value_ goes to the base class as it stands.
    if (field_) {
        double fallback = 0;
        get_param_double("default", descriptor_, fallback);
        double x = fallback;
        const wxString text = field_->GetValue();
        // The mark cannot be read as a number, so it is mapped here and skips the unit conversion.
        // The range is not applied in this method: it relies on the field's text having been
        // clamped when it was written.
        if (text == "-")
            x = no_float_value;
        else if (read_double_text(text.ToStdWstring(), x) && units_ && !unit().empty())
            x = convert_to_si_float(*units_, float(x), unit());
        // Casting a double beyond the float range is undefined, so such a number becomes the
        // no-value mark with its sign kept.
        value_ = std::fabs(x) > no_float_value ? (x > 0 ? no_float_value : -no_float_value) : float(x);
    }
    ParamDescriptorGUI::notify_changed();
}

DoubleDescriptorGUI::DoubleDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                         callback_button_function on_callback_button, unit_system_ptr units,
                                         int alternatives, bool right_aligned_label)
    : NumericDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                           alternatives, right_aligned_label)
{
}

void DoubleDescriptorGUI::ensure_value(boost::any& value) { ensure_double_value(value, descriptor_); }

void DoubleDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    show_number(copy);
    value_ = copy;
}

shown_number DoubleDescriptorGUI::shown_value(const boost::any& value) const
{
    const double* x = boost::any_cast<double>(&value);
    return format_double_value(descriptor_, x ? *x : 0.0, unit_system());
}

void DoubleDescriptorGUI::notify_changed()
{
    if (field_) {
        double x = 0;
        // The default is in SI. It stays in x when the text cannot be read, and is then stored
        // without conversion.
        get_param_double("default", descriptor_, x);
        const wxString text = field_->GetValue();
        if (text == "-")
            x = no_double_value;
        else if (read_double_text(text.ToStdWstring(), x) && units_ && !unit().empty())
            x = convert_to_si_double(*units_, x, unit());
        value_ = x;
    }
    ParamDescriptorGUI::notify_changed();
}

IntDescriptorGUI::IntDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                   callback_button_function on_callback_button, unit_system_ptr units, int alternatives,
                                   bool right_aligned_label)
    : NumericDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                           alternatives, right_aligned_label)
{
}

void IntDescriptorGUI::ensure_value(boost::any& value) { ensure_int_value(value, descriptor_); }

void IntDescriptorGUI::set_value(const boost::any& value)
{
    // With unit kW in SI, 1234 shows as 1. value_ stays 1234 until notify_changed reads the field,
    // which then stores 1000.
    boost::any copy = value;
    ensure_value(copy);
    show_number(copy);
    value_ = copy;
}

shown_number IntDescriptorGUI::shown_value(const boost::any& value) const
{
    const int* n = boost::any_cast<int>(&value);
    return format_int_value(descriptor_, n ? *n : 0, unit_system());
}

void IntDescriptorGUI::notify_changed()
{
    if (field_) {
        int n = 0;
        get_param_int("default", descriptor_, n);
        const wxString text = field_->GetValue();
        if (text == "-")
            n = no_int_value;
        else if (read_int_text(text.ToStdWstring(), n) && units_ && !unit().empty())
            n = convert_to_si_int(*units_, n, unit());
        // Must be set before the base call, which takes no argument and so does not receive the
        // new number from here.
        value_ = n;
    }
    ParamDescriptorGUI::notify_changed();
}

} // namespace OstrandWidgets
