// The control of a nested parameter map: a nested panel in place or on a notebook page, or a button that
// opens the map in a parameter dialog.
#pragma once

#include <cstdint>

#include <wx/string.h>
#include <wx/weakref.h>

#include "widgets/params/param_descriptor_gui.h"

class wxButton;
class wxDialog;

namespace OstrandWidgets {

class OstraParamsWindow;

class ParameterMapDescriptorGUI : public ParamDescriptorGUI {
public:
    ParameterMapDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                              callback_button_function on_callback_button, unit_system_ptr units,
                              const wxString& working_folder);
    ~ParameterMapDescriptorGUI() override;

    // After a change inside the nested panel the value is read from the panel only when asked for: the
    // outer panel takes the nested root directly, so an edit deep inside is copied once per level.
    const boost::any& value() const override;
    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    void notify_changed() override;

    // Makes the dialog of the popup style on first use, else loads it with the control's map when it differs.
    void ensure_popup();
    // Queues a click of the popup button (nothing without a button).
    void click_edit();
    void on_edit(wxCommandEvent& event);

    OstraParamsPanel* nested_panel() const { return nested_panel_; }
    // The popup dialog while it lives, or none.
    OstraParamsWindow* popup() const;
    wxDialog* popup_dialog() const { return popup_dialog_; }
    wxButton* button() const { return button_; }
    const parameter_map& current_values() const { return current_values_; }

    // The nested panel's root version that the outer panel's copy of this map was last taken whole from;
    // kept by the outer panel, which copies only an edited entry while the versions agree.
    std::uint64_t outer_copy_version = ~std::uint64_t(0);

private:
    PanelOptions centred_options() const;
    void report_nested_change();

    wxString working_folder_;
    wxWeakRef<OstraParamsPanel> nested_panel_;
    wxWeakRef<wxDialog> popup_dialog_;
    parameter_map current_values_;
    PanelOptions options_;
    wxWeakRef<wxWindow> parent_;
    wxWeakRef<wxButton> button_;
    bool committing_ = false;
    mutable bool stale_ = false;
};

} // namespace OstrandWidgets
