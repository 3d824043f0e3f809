// The check-box control (see bool_control.h).
#include "widgets/params/controls/bool_control.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>

namespace OstrandWidgets {

// Edits a boolean through a labelled check box. set_value passes a copy of the incoming value
// through ensure_value, shows it if the check box exists, and stores it in value_. A click goes
// the other way, from the box to value_ and then to notify_changed. Values set before
// create_controls are kept and shown once the box is built.
BoolDescriptorGUI::BoolDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                     callback_button_function on_callback_button, unit_system_ptr units, int alternatives)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), alternatives)
{
}

void BoolDescriptorGUI::ensure_value(boost::any& value) { ensure_bool_value(value, descriptor_); }

void BoolDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    // The cast throws on any other type, so ensure_value has to run first. SetValue sends no
    // wxEVT_CHECKBOX, so setting a value in code does not come back through on_click.
    if (check_)
        check_->SetValue(boost::any_cast<bool>(copy));
    value_ = copy;
}

wxPoint BoolDescriptorGUI::position() const { return label_ ? label_->GetPosition() : ParamDescriptorGUI::position(); }

void BoolDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column)
{
    make_param_label(descriptor_, parent, sizer, options, row, column, false, false, 1, &label_, true);
    std::wstring tooltip;
    get_param_string("tooltip", descriptor_, tooltip);
    bool read_only = false;
    get_param_bool("read_only", descriptor_, read_only);
    check_ = new wxCheckBox(parent, wxID_ANY, wxEmptyString, wxPoint(0, -100), wxDefaultSize, 0, wxDefaultValidator, "check");
    check_->Bind(wxEVT_CHECKBOX, &BoolDescriptorGUI::on_click, this);
    check_->SetToolTip(wxString(tooltip));
    check_->Enable(!read_only);
    // With column 0 the box lands in column 1, or in column 2 when alternatives_ is 1.
    const int shift = alternatives_ == 1 ? 1 : 0;
    sizer->Add(check_, wxGBPosition(row, column + 1 + shift), wxGBSpan(1, 2), wxEXPAND | wxALL,
               options.border);
    rows_used_ = 1;
    cols_used_ = 2 + shift;
    if (!value_.empty())
        set_value(value_);
}

void BoolDescriptorGUI::on_click(wxCommandEvent&)
{
    // Stored before notifying, so code that reads the value during the notification sees the new
    // state.
    value_ = bool(check_->GetValue());
    notify_changed();
}

} // namespace OstrandWidgets
