// The drop-down list of keyed entries ("choice") and the horizontal line across the grid ("separator").
#pragma once

#include "widgets/params/param_descriptor_gui.h"

class wxChoice;
class wxStaticLine;

namespace OstrandWidgets {

// The value is the UTF-8 key of the chosen entry.
class ChoiceDescriptorGUI : public ParamDescriptorGUI {
public:
    ChoiceDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                        callback_button_function on_callback_button, unit_system_ptr units, int alternatives);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    wxChoice* choice() const { return choice_; }
    const choice_list& choices() const { return choices_; }

private:
    void on_choice(wxCommandEvent& event);

    wxChoice* choice_ = nullptr;
    wxStaticText* label_ = nullptr;
    choice_list choices_;
};

// The index of the first entry with the key, -1 for none.
int choice_index(const choice_list& choices, const std::string& key);

// Has no value: setting one changes nothing.
class SeparatorDescriptorGUI : public ParamDescriptorGUI {
public:
    SeparatorDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                           callback_button_function on_callback_button, unit_system_ptr units);

    void ensure_value(boost::any&) override {}
    void set_value(const boost::any&) override {}
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    wxStaticLine* line() const { return line_; }

private:
    wxStaticLine* line_ = nullptr;
};

} // namespace OstrandWidgets
