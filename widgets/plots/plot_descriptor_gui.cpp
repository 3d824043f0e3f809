// The "plot" descriptor control.
#include "widgets/plots/plot_descriptor_gui.h"

namespace OstrandWidgets {

// Connects a "plot" parameter to its window: it creates the plot in the panel's grid and hands it
// each new value in parsed form. create_controls has to run before set_value can show anything;
// until then a value is only stored. Because the window is held by a weak reference, the methods
// test it before use and go on working once the window is gone.
PlotDescriptorGUI::PlotDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                     callback_button_function on_callback_button, unit_system_ptr units, int alternatives)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units),
                         alternatives)
{
}

// Left empty so that no default is put in place of a missing value.
void PlotDescriptorGUI::ensure_value(boost::any&) {}

void PlotDescriptorGUI::notify_changed() {}

wxPoint PlotDescriptorGUI::position() const { return plot_ ? plot_->GetPosition() : ParamDescriptorGUI::position(); }

void PlotDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row,
                                        int column)
{
    wxSize size(600, 300);
    kx::math::vec2<int> pair;
    // A wxSize is tried first, then an integer pair; if neither is present, 600 by 300 stands.
    if (!get_param_wxsize("size", descriptor_, size) && get_param_vec2i("size", descriptor_, pair))
        size = wxSize(pair.x, pair.y);
    plot_ = new PlotDescriptorGUIControl(parent, wxID_ANY, wxPoint(0, -100), size, 0, "PlotDescriptorGUIControl");
    plot_->units = units_;
    plot_->SetMinSize(size);
    plot_->expandable = true;
    sizer->Add(plot_, wxGBPosition(row, column), wxGBSpan(1, 4), wxEXPAND | wxALL, options.border);
    rows_used_ = 1;
    cols_used_ = 4;
}

void PlotDescriptorGUI::set_value(const boost::any& value)
{
    // Stored before the seed check, so the kept value is the latest one even when the shown plot
    // is not replaced.
    value_ = value;
    if (!plot_)
        return;
    if (plot_->input()) {
        int seed = 0;
        const parameter_map* map = boost::any_cast<parameter_map>(&value_);
        if (map && get_param_int("__seed__", *map, seed) && seed == plot_->input()->seed)
            return;
    }
    // set_input does not repaint by itself, so the refresh must follow.
    plot_->set_input(parse_plot_descriptor(value_));
    plot_->Refresh();
}

} // namespace OstrandWidgets
