// The string-list control: a titled box with a one-column list whose entries are edited in place, and
// four picture buttons that add, remove and move entries. Every change is reported once.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "widgets/params/param_descriptor_gui.h"

class wxBitmapButton;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;

namespace OstrandWidgets {

class OstraParamsPanelEvent;

class StringListDescriptorGUI : public ParamDescriptorGUI {
public:
    StringListDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                            callback_button_function on_callback_button, unit_system_ptr units,
                            const wxString& resources_folder);

    // A wide list becomes the UTF-8 list; a UTF-8 list stays; anything else becomes "default" or empty.
    void ensure_value(boost::any& value) override;
    void set_value(const boost::any& value) override;
    wxPoint position() const override;
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override;
    // Reads the entries (as wide texts) into the value, then reports it.
    void notify_changed() override;

    void on_add(wxCommandEvent& event);
    void on_remove(wxCommandEvent& event);
    void on_up(wxCommandEvent& event);
    void on_down(wxCommandEvent& event);

    wxListCtrl* list() const { return list_; }
    wxBitmapButton* add_button() const { return add_button_; }
    wxBitmapButton* remove_button() const { return remove_button_; }
    wxBitmapButton* up_button() const { return up_button_; }
    wxBitmapButton* down_button() const { return down_button_; }

private:
    long selected() const;
    void move_selected(int step);
    void on_end_label_edit(wxListEvent& event);
    void on_panel_event(OstraParamsPanelEvent& event);

    wxListCtrl* list_ = nullptr;
    wxBitmapButton* add_button_ = nullptr;
    wxBitmapButton* remove_button_ = nullptr;
    wxBitmapButton* up_button_ = nullptr;
    wxBitmapButton* down_button_ = nullptr;
    wxString resources_folder_;
};

} // namespace OstrandWidgets
