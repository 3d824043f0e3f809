// The number controls ("float", "double", "int"): a text field that reads, clamps, converts to SI and shows
// the number again in the descriptor's format, with an optional unit label and slider.
#pragma once

#include "widgets/params/controls/number_text.h"
#include "widgets/params/controls/string_control.h"

class wxSlider;

namespace OstrandWidgets {

// Shared base of the three number types below. It inherits its constructor and stays abstract
// through shown_value, so a number type must say how its boost::any turns into a shown number. The
// types also override ensure_value, set_value and notify_changed: the inherited notify_changed
// would store the field's wide text in value_, and a float, double or int parameter would come
// back as a string.
class NumericDescriptorGUI : public StringDescriptorGUI {
public:
    using StringDescriptorGUI::StringDescriptorGUI;

    // StringDescriptorGUI::create_controls binds on_text to the field, while layout_text_row
    // builds the same row with no events bound. A control with handlers of its own, such as
    // on_enter and on_focus, can build on the latter without handling one Enter twice.
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    // The slider and the unit label are optional and start out null. Both accessors return the
    // bare pointer, so a caller has to test it first.
    wxSlider* slider() const { return slider_; }
    wxStaticText* unit_label() const { return unit_label_; }

protected:
    // The value as the field shows it (text and slider position).
    virtual shown_number shown_value(const boost::any& value) const = 0;
    void show_number(const boost::any& value);
    void on_enter(wxCommandEvent& event);
    void on_focus(wxFocusEvent& event);
    void accept_field_text();
    void on_slider(wxCommandEvent& event);
    std::wstring unit() const;

    wxSlider* slider_ = nullptr;
    wxStaticText* unit_label_ = nullptr;
};

class FloatDescriptorGUI : public NumericDescriptorGUI {
public:
    FloatDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                       callback_button_function on_callback_button, unit_system_ptr units, int alternatives,
                       bool right_aligned_label = false);
    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    void notify_changed() override;

protected:
    shown_number shown_value(const boost::any& value) const override;
};

class DoubleDescriptorGUI : public NumericDescriptorGUI {
public:
    DoubleDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                        callback_button_function on_callback_button, unit_system_ptr units, int alternatives,
                        bool right_aligned_label = false);
    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    void notify_changed() override;

protected:
    shown_number shown_value(const boost::any& value) const override;
};

class IntDescriptorGUI : public NumericDescriptorGUI {
public:
    IntDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                     callback_button_function on_callback_button, unit_system_ptr units, int alternatives,
                     bool right_aligned_label = false);
    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    void notify_changed() override;

protected:
    shown_number shown_value(const boost::any& value) const override;
};

} // namespace OstrandWidgets
