// The two results parameters in a panel: one button carrying the parameter's name that opens the results
// dialog of the record the value holds. Neither control ever changes its value.
#pragma once

#include "widgets/params/param_descriptor_gui.h"
#include "widgets/results/dynamic_lag_results.h"
#include "widgets/results/section_results.h"

#include <boost/shared_ptr.hpp>
#include <functional>

class wxButton;
class wxCommandEvent;

namespace OstrandWidgets {

class OstraHC2DDynamicLagResultsDlg;
class OstraSectionLinesResultsDlg;

// What both controls share: the button, its place and its state.
class ResultsButtonGUI : public ParamDescriptorGUI {
public:
    using ParamDescriptorGUI::ParamDescriptorGUI;

    wxPoint position() const override;
    // Results are for viewing only: nothing is committed.
    void notify_changed() override {}

    wxButton* button() const { return button_; }

protected:
    // The button at (row, column) with the span; rows used 1, columns used as given.
    void create_button(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column,
                       const wxGBSpan& span, int columns);
    // Enables the button exactly when the value holds a record.
    void show_state(bool has_record);
    virtual void on_click(wxCommandEvent& event) = 0;

    wxButton* button_ = nullptr;
};

// "hc2d_dynamic_lag_result_dlg": the value is a shared pointer to DynamicLagResults.
class HC2DDynamicLagResultsDescriptorGUI : public ResultsButtonGUI {
public:
    HC2DDynamicLagResultsDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                       callback_button_function on_callback_button, unit_system_ptr units,
                                       int alternatives);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    // Opens the dialog on the held record (nothing without one); `shown` (for tests) runs while the dialog is
    // on the screen and ends it.
    void open(const std::function<void(OstraHC2DDynamicLagResultsDlg&)>& shown = {});

private:
    void on_click(wxCommandEvent& event) override;
};

// "section_line_result_dlg": the value is a shared pointer to the record or to one of its three kinds.
class SectionLineResultsDescriptorGUI : public ResultsButtonGUI {
public:
    SectionLineResultsDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                    callback_button_function on_callback_button, unit_system_ptr units,
                                    int alternatives);

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    void open(const std::function<void(OstraSectionLinesResultsDlg&)>& shown = {});

    // The held record as the base kind (empty for any other value).
    static boost::shared_ptr<kx::heat_conduction_2d::SectionElementResultsInput> record_of(const boost::any& value);

private:
    void on_click(wxCommandEvent& event) override;
};

} // namespace OstrandWidgets
