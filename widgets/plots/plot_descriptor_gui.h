// The descriptor control of a "plot" parameter: one plot window in the panel's grid, fed the parameter's
// value parsed into a plot input. Display only: it never changes the value and never reports a change.
#pragma once

#include "widgets/params/param_descriptor_gui.h"
#include "widgets/plots/plot_descriptor_control.h"

#include <wx/weakref.h>

namespace OstrandWidgets {

class PlotDescriptorGUI : public ParamDescriptorGUI {
public:
    PlotDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                      callback_button_function on_callback_button, unit_system_ptr units, int alternatives);

    void ensure_value(boost::any& value) override;
    // Parses the value unless it carries the "__seed__" of the input already shown.
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    void notify_changed() override;

    PlotDescriptorGUIControl* plot() const { return plot_; }

private:
    wxWeakRef<PlotDescriptorGUIControl> plot_;
};

} // namespace OstrandWidgets
