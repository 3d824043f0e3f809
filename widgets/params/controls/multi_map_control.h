// The multi-map control: a list with one label per item, add, remove, up and down buttons, and a nested
// tabbed panel with one page per item. The list and the pages follow each other; every change is stored
// and reported from the event loop, and the labels follow the stored value after it.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/weakref.h>

#include "widgets/params/param_descriptor_gui.h"

class wxBitmapButton;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

namespace OstrandWidgets {

class OstraParamsPanelEvent;

// The item keys of a multi-map value in key order ("__descriptor_name__" is no item).
std::vector<std::string> multi_map_item_keys(const parameter_map& value);
// The nested panel's list: for each item key in order a copy of every item descriptor, bound to the key
// and named after the descriptor with its 1-based place in the whole list.
descriptor_vector multi_map_descriptors(const std::vector<std::string>& keys, const DescriptorList& items);
// The first "<bind> n" (n = 1, 2, ...) that no descriptor of the list binds, and its n.
std::string next_multi_map_key(const std::string& bind, const descriptor_vector& list, int& number);

class MultiMapDescriptorGUI : public ParamDescriptorGUI {
public:
    MultiMapDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                          callback_button_function on_callback_button, unit_system_ptr units,
                          const wxString& resources_folder);
    ~MultiMapDescriptorGUI() override;

    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    // Queues the store of the nested panel's values (and its report), then the relabelling.
    void notify_changed() override;

    // The label of an item: the list-name callback's, the item's own "name" when asked for, else the
    // descriptor's name and index + 1. True when the label came from the callback or the item.
    bool item_label(const std::string& key, int index, const boost::any* item, std::wstring& label) const;

    void add_item();
    void remove_item();
    void move_item_up();
    void move_item_down();
    void relabel_items();
    void on_page_changed(int index);

    wxListCtrl* list() const { return list_; }
    OstraParamsPanel* panel() const { return panel_; }
    wxBitmapButton* button(int index) const { return buttons_[index]; }

private:
    void swap_with_previous(long index);
    void select_entry(long index);
    long selected() const;
    void change_page(long index);
    void on_item_selected(wxListEvent& event);
    void on_panel_event(OstraParamsPanelEvent& event);
    std::size_t item_descriptor_count() const;

    wxString resources_folder_;
    wxWeakRef<OstraParamsPanel> panel_;
    wxListCtrl* list_ = nullptr;
    wxBitmapButton* buttons_[4] = {nullptr, nullptr, nullptr, nullptr};
};

} // namespace OstrandWidgets
