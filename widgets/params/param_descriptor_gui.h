// The base of every descriptor control: one parameter's descriptor, its value, the windows it makes in the
// panel's grid and the change it reports; the panel options they all read, and the building blocks the
// per-type controls share (typed lookups of toolkit values, value guards, label, text field, callback button).
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>

#include <wx/event.h>
#include <wx/gbsizer.h>
#include <wx/string.h>

#include "widgets/kx/units.h"
#include "widgets/params/param_descriptors.h"
#include "widgets/params/param_lookups.h"

class wxStaticText;
class wxTextCtrl;
class wxWindow;

namespace OstrandWidgets {

using UnitSystem = kx::unit_system_t;
using unit_system_ptr = boost::shared_ptr<UnitSystem>;

class ControlsCreator;
class OstraParamsPanel;
class ParamDescriptorGUI;

using value_changed_function = boost::function<void(const std::string& bind)>;
using callback_button_function = boost::function<void(const std::string& bind, ParamDescriptorGUI& control)>;

enum MapStyle : std::int32_t { in_place = 0, tabbed = 1, popup = 2 };

// The layout record a panel, its creator, its controls and its dialogs share.
struct PanelOptions {
    std::int32_t direction = 0;       // 0: the next parameter below, 1: to the right
    std::int32_t map_style = in_place; // default style of nested maps
    std::int32_t layout = 0;          // 1: the panel has a navigation tree
    std::int32_t border = 5;          // around labels, choices, buttons, nested panels and the tree
    std::int32_t notebook_border = 5; // around the notebook of tabbed nested maps
    std::uint8_t centre_horizontal = 0;
    std::uint8_t centre_vertical = 0;
    std::uint8_t fixed_width_tabs = 0;
    std::uint8_t clear_on_switch = 0;

    // The four flag bytes as the bits 0 to 3 of a panel's option flags, and back.
    int flags() const;
    void set_flags(int flags);
};

class ParamDescriptorGUI : public wxEvtHandler {
public:
    // `alternatives` is 1 when the parameter's group holds two or more descriptors (the control's own
    // windows then start one column further right, after the type choice), -1 otherwise.
    ParamDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                       callback_button_function on_callback_button, unit_system_ptr units, int alternatives = -1);
    ~ParamDescriptorGUI() override;

    virtual const boost::any& value() const { return value_; }
    // Brings a value into the form the control edits (the default where it does not fit).
    virtual void ensure_value(boost::any& value);
    virtual void set_value(const boost::any& value);
    // The main window's place within its parent.
    virtual wxPoint position() const;
    virtual void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column);
    // Reports the control's value: controls with windows first read them into the value, then call this.
    // Throws boost::bad_function_call when there is no value-changed function.
    virtual void notify_changed();

    void set_creator(ControlsCreator* creator) { creator_ = creator; }
    ControlsCreator* creator() const { return creator_; }
    OstraParamsPanel* owner_panel() const;

    const parameter_map& descriptor() const { return descriptor_; }
    std::string bind() const { return param_narrow_string("bind", descriptor_); }
    std::string type() const { return param_narrow_string("type", descriptor_); }
    int rows_used() const { return rows_used_; }
    int cols_used() const { return cols_used_; }
    int alternatives() const { return alternatives_; }
    const unit_system_ptr& units() const { return units_; }
    const callback_button_function& on_callback_button() const { return on_callback_button_; }

protected:
    parameter_map descriptor_;
    value_changed_function on_value_changed_;
    callback_button_function on_callback_button_;
    unit_system_ptr units_;
    int rows_used_ = 0;
    int cols_used_ = 0;
    int alternatives_ = -1;
    boost::any value_;
    ControlsCreator* creator_ = nullptr;
};

// Lookups of toolkit values; false and the output untouched when the key holds another type.
bool get_param_wxsize(const char* key, const parameter_map& map, wxSize& out);
bool get_param_wxgbspan(const char* key, const parameter_map& map, wxGBSpan& out);
bool get_param_text_list(const char* key, const parameter_map& map, std::vector<std::wstring>& out);
wxString get_param_wxstring(const char* key, const parameter_map& map);
// A size stored as wxSize, kx vec2 of int or a vector of two int anys; (-1, -1) otherwise.
wxSize get_param_size(const parameter_map& descriptor, const char* key);
// "span" stored the same ways; a side of 0 or less keeps 1.
wxGBSpan get_param_span(const parameter_map& descriptor);

// Value guards: a value of another type becomes the descriptor's "default" in that form.
void ensure_text_value(boost::any& value, const parameter_map& descriptor);
void ensure_wide_text_value(boost::any& value, const parameter_map& descriptor);

// The nested descriptors of a map descriptor as pointers; elements that hold no map are skipped, empty maps
// are kept. The pointers point into the descriptor or the registry.
const std::vector<const parameter_map*>& get_sub_descriptors(const parameter_map& descriptor,
                                                              std::vector<const parameter_map*>& storage);

// Removes the flags a box sizer ignores along its own direction (the toolkit asserts on them).
int box_sizer_flags(int flags, int orientation);

// The parameter's label at (row, column); false and nothing made when the descriptor has no "name".
bool make_param_label(const parameter_map& descriptor, wxWindow* parent, wxGridBagSizer* sizer,
                      const PanelOptions& options, int row, int column, bool right_aligned, bool centred,
                      int column_span, wxStaticText** out_label, bool add_to_sizer);
wxTextCtrl* make_param_text_field(const parameter_map& descriptor, wxWindow* parent, wxGridBagSizer* sizer,
                                  const PanelOptions& options, int row, int column, bool use_size,
                                  bool set_tooltip, bool add_to_sizer);
// The descriptor's "callback_button" after the columns the control used; raises its columns used by one.
void add_callback_button(ParamDescriptorGUI& control, wxWindow* parent, wxGridBagSizer* sizer,
                         const PanelOptions& options, int row, int start_column, int& cols_used);

} // namespace OstrandWidgets
