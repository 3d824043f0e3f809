// The check-box control ("bool"): every click commits at once.
#pragma once

#include "widgets/params/param_descriptor_gui.h"

// Declares a parameter control that keeps its value in the base class and mirrors it in a check
// box, with clicks arriving at the private on_click.
class wxCheckBox;

namespace OstrandWidgets {

class BoolDescriptorGUI : public ParamDescriptorGUI {
public:
    BoolDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                      callback_button_function on_callback_button, unit_system_ptr units, int alternatives);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    wxCheckBox* check_box() const { return check_; }

private:
    void on_click(wxCommandEvent& event);

    // Null until create_controls runs, and set_value tests for that. The parent window owns the
    // box.
    wxCheckBox* check_ = nullptr;
    // Filled in by make_param_label; while it is null, position() falls back to the base class.
    wxStaticText* label_ = nullptr;
};

} // namespace OstrandWidgets
