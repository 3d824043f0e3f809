// The controls creator: one descriptor control per group of alternatives laid into a panel's grid, the type
// choices that switch between alternatives and the notebook of tabbed nested maps; and the factory that
// turns a descriptor's "type" into a control.
#pragma once

#include <boost/shared_ptr.hpp>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "widgets/params/param_descriptor_gui.h"

class wxAuiNotebook;
class wxChoice;
class wxWindow;

namespace OstrandWidgets {

using control_ptr = boost::shared_ptr<ParamDescriptorGUI>;
using controls_table = std::map<std::string, control_ptr>;

// What a factory row hands a control's constructor; a row picks what its class takes.
struct control_arguments {
    const parameter_map& descriptor;
    const value_changed_function& on_value_changed;
    const callback_button_function& on_callback_button;
    const unit_system_ptr& units;
    int alternatives;
    const wxString& working_folder;
};
using control_factory = control_ptr (*)(const control_arguments& arguments);

// One row of the type table: a "type" text and the factory of its class.
struct control_row {
    const char* type;
    control_factory make;
};

// The type table, in the order the rows are tried (descriptor_control_table.cpp); a program may append
// rows of its own control classes.
std::vector<control_row>& descriptor_control_table();

// A new control for the descriptor's "type"; a type no row names gets the plain base. Never empty.
control_ptr create_descriptor_control(const parameter_map& descriptor, const value_changed_function& on_value_changed,
                                      const callback_button_function& on_callback_button, const unit_system_ptr& units,
                                      int alternatives, const wxString& working_folder);

// "parameter_map_style" as a MapStyle; absent or unknown gives the default.
int parse_map_style(const parameter_map& descriptor, int default_style);

// The labels and keys a group's type choice offers.
struct type_choice_entries {
    std::vector<std::wstring> keys;
    std::vector<std::wstring> labels;
    bool need_choice = false;
    bool all_maps = false;
};
type_choice_entries collect_type_choices(const DescriptorList& list, const std::vector<std::size_t>& group);

struct type_choice_record {
    control_ptr control;
    wxChoice* choice = nullptr;
};
using type_choice_table = std::map<int, type_choice_record>;

class ControlsCreator {
public:
    ControlsCreator(OstraParamsPanel* panel, wxGridBagSizer* sizer, const PanelOptions& options,
                    value_changed_function on_value_changed, callback_button_function on_callback_button,
                    unit_system_ptr units, const wxString& working_folder);

    // Builds the controls of the chosen alternatives. A trigger is the type choice the user changed: on a
    // tab page only that page is built again, elsewhere every window but the type choices is.
    const controls_table& create_controls(const descriptor_vector& list, const std::vector<std::vector<std::size_t>>& groups,
                                          const std::vector<std::size_t>& chosen, type_choice_table& choice_table,
                                          wxChoice* trigger);
    control_ptr make_control(const parameter_map& descriptor, int alternatives);
    // The tab page that a build with this trigger makes again alone: the trigger's page, when the group's chosen
    // alternative is shown on a tab page again. Null when the build is a full one.
    wxWindow* rebuilt_page(const descriptor_vector& list, const std::vector<std::size_t>& chosen, wxChoice* trigger) const;

    OstraParamsPanel* panel() const { return panel_; }
    wxAuiNotebook* notebook() const { return notebook_; }
    const std::vector<std::string>& tab_binds() const { return tab_binds_; }
    const controls_table& controls() const { return controls_; }
    const PanelOptions& options() const { return options_; }

    void set_units(unit_system_ptr units) { units_ = std::move(units); }
    void set_working_folder(const wxString& folder) { working_folder_ = folder; }
    const wxString& working_folder() const { return working_folder_; }

private:
    void full_build(const descriptor_vector& list, const std::vector<std::vector<std::size_t>>& groups,
                    const std::vector<std::size_t>& chosen, type_choice_table& choice_table, wxChoice* trigger);
    void page_build(const descriptor_vector& list, const std::vector<std::vector<std::size_t>>& groups,
                    const std::vector<std::size_t>& chosen, type_choice_table& choice_table, wxChoice* trigger,
                    wxWindow* page);
    wxChoice* create_type_choice(const type_choice_entries& entries, int row, int column, wxWindow* page);
    void place_type_choice(wxChoice* choice, int row, int column, wxWindow* page, bool all_maps);
    wxWindow* create_tab_page(int row, int column, const parameter_map& descriptor);
    wxWindow* make_page_window(const parameter_map& descriptor);
    void add_tab_page(const parameter_map& descriptor, wxWindow* page);
    // Puts a page of the descriptor's kind (scrolled or plain) in the place of an emptied one, with the
    // trigger moved onto it; the notebook keeps the page on screen.
    wxWindow* replace_tab_page(wxWindow* page, wxChoice* trigger, const parameter_map& descriptor);
    // Runs a change of the notebook's pages with page changes refused on this panel and those above it.
    void with_pages_locked(const std::function<void()>& change);
    void forget_choices();
    // The options a control gets, whether it is visible and whether it goes on a tab page of its own.
    PanelOptions control_options(const parameter_map& descriptor, bool& visible, bool& on_page) const;
    // Hands the panel's table every type choice with the control of its group.
    void fill_choice_table(const descriptor_vector& list, const std::vector<std::size_t>& chosen,
                           type_choice_table& choice_table) const;

    OstraParamsPanel* panel_;
    wxGridBagSizer* sizer_;
    PanelOptions options_;
    wxAuiNotebook* notebook_ = nullptr;
    std::vector<std::string> tab_binds_;
    value_changed_function on_value_changed_;
    callback_button_function on_callback_button_;
    unit_system_ptr units_;
    wxString working_folder_;
    controls_table controls_;
    std::map<int, wxChoice*> choice_by_group_;
    std::map<wxChoice*, int> group_by_choice_;
    std::set<wxChoice*> choices_;
    std::map<wxChoice*, wxWindow*> page_by_choice_;
    std::vector<boost::shared_ptr<wxString>> choice_keys_;
};

} // namespace OstrandWidgets
