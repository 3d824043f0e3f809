// The read-only result grid: a centred title over a wxGrid whose columns come from "grid_cols" and whose
// rows are the value's parameter maps; a header click re-sorts when the descriptor names a sorting column.
#pragma once

#include "widgets/params/param_descriptor_gui.h"

class wxGrid;
class wxGridEvent;
class wxStaticText;

namespace OstrandWidgets {

class GridDescriptorGUI : public ParamDescriptorGUI {
public:
    GridDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                      callback_button_function on_callback_button, unit_system_ptr units, int alternatives);

    // Rows stay as they are when they are a vector of maps or of anys; anything else becomes "default".
    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;

    // Orders the cell texts by the sorting column (nothing without one).
    void sort_rows();
    void on_column_sort(wxGridEvent& event);

    wxGrid* grid() const { return grid_; }
    wxStaticText* label() const { return label_; }

private:
    wxGrid* grid_ = nullptr;
    wxStaticText* label_ = nullptr;
};

} // namespace OstrandWidgets
