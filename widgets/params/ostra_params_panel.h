// The parameter panel: a form built from a descriptor list that keeps a value map in step with its
// controls. Nested maps are shown in place, on notebook pages, in popup dialogs or through a tree beside
// the form; nested panels leave their relayout to the outermost panel.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <wx/event.h>
#include <wx/panel.h>
#include <wx/treectrl.h>

#include "widgets/params/controls_creator.h"

class wxAuiNotebookEvent;
class wxBoxSizer;

namespace OstrandWidgets {

// The library's own command event: a control posts it to itself to commit later, from the event loop (kind
// 1); the panel lets it travel on to its parents. The fields after `kind` are free for a host's own use.
class OstraParamsPanelEvent : public wxCommandEvent {
public:
    explicit OstraParamsPanelEvent(int kind = 0, wxEventType type = wxEVT_NULL, int id = 0);
    wxEvent* Clone() const override { return new OstraParamsPanelEvent(*this); }

    int kind;
    wxString text;
    int int_values[2] = {0, 0};
    double double_values[2] = {0, 0};
    bool flag = false;
    int more_int_values[4] = {0, 0, 0, 0};
    std::int64_t wide_value = 0;
};
wxDECLARE_EVENT(OSTRA_PARAMS_PANEL_EVENT, OstraParamsPanelEvent);

// The tree item data: the bind key that leads to the item's nested map.
class StringTreeItemData : public wxTreeItemData {
public:
    explicit StringTreeItemData(const std::string& text) : text(text) {}
    std::string text;
};

using filter_table = std::map<std::string, std::pair<std::string, std::string>>;

class OstraParamsPanel : public wxPanel {
public:
    OstraParamsPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                     int option_flags, int direction, int map_style, int border, int notebook_border,
                     const wxString& name, const PanelOptions& options, callback_button_function on_callback_button);
    ~OstraParamsPanel() override;

    void set_descriptor(const descriptor_vector& list, const parameter_map& values);
    void set_unit_system(unit_system_ptr units);
    // Commits every control and returns the root value map.
    parameter_map& get_values();
    void apply_values(const parameter_map& values);
    bool open_path(const std::vector<std::string>& path);
    bool path_offset(const std::vector<std::string>& path, int& x, int& y);
    void set_change_notice(boost::function<void()>& notice);
    void attach_to_parent(OstraParamsPanel* parent);
    void on_value_changed(const std::string& bind);

    // Shows root values in the controls on screen, rebuilding them when the values do not fit.
    void show_values(const parameter_map& values, bool freeze);
    // Takes a list and values without showing the values (nested panels on tab pages).
    void reset_descriptors(const descriptor_vector& list, const parameter_map& values);

    // What the host sets directly.
    bool change_notice_enabled = true;
    boost::function<void()> layout_hook;
    boost::function<bool(const std::string&, parameter_map&)> type_values_hook;
    boost::function<void(int)> page_hook;
    boost::shared_ptr<parameter_map> bound_values;
    descriptor_vector type_templates;
    void set_working_folder(const wxString& folder);
    const wxString& working_folder() const { return working_folder_; }

    const descriptor_vector& descriptors() const { return descriptors_; }
    const descriptor_vector& shown_descriptors() const { return shown_; }
    const parameter_map& root_values() const { return values_.front(); }
    const parameter_map& page_values() const { return values_.back(); }
    const std::vector<std::string>& path() const { return path_; }
    // Changes whenever the root map may have changed in more than one entry (showing values, a rebuild, a
    // commit of every control, a type switch, tree navigation); a reported edit leaves it.
    std::uint64_t root_version() const { return root_version_; }
    // While an edit is reported through the change notice: the keys from the root map to the one entry it
    // changed; empty otherwise.
    const std::vector<std::string>& edited_path() const { return edited_path_; }
    const controls_table& controls() const { return controls_; }
    const type_choice_table& type_choices() const { return type_choices_; }
    ControlsCreator& creator() { return *creator_; }
    wxTreeCtrl* tree() const { return tree_; }
    const PanelOptions& options() const { return options_; }
    int option_flags() const { return option_flags_; }
    OstraParamsPanel* parent_panel() const { return parent_panel_; }
    const std::set<OstraParamsPanel*>& child_panels() const { return child_panels_; }
    const filter_table& filters() const { return filters_; }
    const std::set<std::string>& filter_names() const { return filter_names_; }
    bool layout_suppressed() const { return layout_suppressed_; }
    void set_layout_suppressed(bool suppressed) { layout_suppressed_ = suppressed; }
    void set_page_lock(bool lock) { page_lock_ = lock; }
    // The nested lists on the way from the outermost panel to this one.
    const std::vector<const void*>& nested_lists() const { return nested_lists_; }
    void set_nested_lists(std::vector<const void*> lists) { nested_lists_ = std::move(lists); }

    // Selects a path of bind keys in the tree (silently stops at a key without an item).
    void select_tree_path(const std::vector<std::string>& path);

    // Event handlers bound by the creator and the map controls.
    void on_type_choice(wxCommandEvent& event);
    void on_nested_map_button(wxCommandEvent& event);
    void on_page_changing(wxAuiNotebookEvent& event);
    void on_page_changed(wxAuiNotebookEvent& event);
    void on_tree_selection(wxTreeEvent& event);

private:
    void build_controls(wxChoice* trigger);
    bool needs_rebuild(const parameter_map& root, parameter_map& page, bool& has_page) const;
    bool add_template_descriptors(const parameter_map& page);
    void rebuild_tree();
    void add_tree_items(const wxTreeItemId& parent, const DescriptorList& list, const parameter_map& values);
    void write_back();
    void update_layout();
    bool fit_children();
    void unbind_type_choices();
    void change_parameter_type(const type_choice_record& record, const std::string& selected);
    // Forgets the child panels (those inside `within` when given).
    void detach_children(wxWindow* within = nullptr);

    descriptor_vector descriptors_;
    descriptor_vector shown_;
    filter_table filters_;
    std::set<std::string> filter_names_;
    std::vector<parameter_map> values_{1};
    std::vector<std::string> path_;
    wxBoxSizer* main_sizer_ = nullptr;
    wxBoxSizer* row_sizer_ = nullptr;
    wxGridBagSizer* grid_ = nullptr;
    OstraParamsPanel* parent_panel_ = nullptr;
    std::set<OstraParamsPanel*> child_panels_;
    wxTreeCtrl* tree_ = nullptr;
    wxTreeItemId selected_item_;
    bool tree_rebuild_ = false;
    boost::function<void()> change_notice_;
    callback_button_function on_callback_button_;
    wxString working_folder_;
    unit_system_ptr units_;
    boost::shared_ptr<ControlsCreator> creator_;
    controls_table controls_;
    type_choice_table type_choices_;
    PanelOptions options_;
    int option_flags_ = 0;
    bool layout_dirty_ = false;
    bool layout_suppressed_ = false;
    bool rebuilding_ = false;
    bool page_lock_ = false;
    std::vector<const void*> nested_lists_;
    std::uint64_t root_version_ = 0;
    std::vector<std::string> edited_path_;
};

} // namespace OstrandWidgets
