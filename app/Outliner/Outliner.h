// The outliner: a tool bar (collapse all, the category filter menu, the name filter) over an
// OutlinerPanel, which holds the tree, the filter state and the reactions to the project's events. The
// attribute editor hosts a second OutlinerPanel beside its page.
#pragma once

#include <memory>

#include <wx/menu.h>
#include <wx/panel.h>

#include "app/LibraryPanel/DataViewTreeStore.h"
#include "app/Outliner/OutlinerTreeCtrl.h"
#include "app/Outliner/outliner_filter.h"
#include "app/main_window/panel_layouts.h"
#include "app/main_window/usable_pane.h"
#include "object_model/commands.h"
#include "object_model/object.h"

namespace OstrandWidgets {
class OstraScrollBar;
}

namespace dorevezuvi {

class app_manager_t;
class panel_title_bar_t;

class OutlinerPanel final : public wxPanel {
public:
    OutlinerPanel(wxWindow* parent, app_manager_t* controller, app_manager_t* event_receiver, bool = false);
    ~OutlinerPanel() override;

    bool passes_filter(const std::string& name, const iface::iptr<GraphEditor::i_item_t>& node) const;
    void collapse_all();
    void on_filter_text(wxCommandEvent& event);
    void set_name_filter(const wxString& text);
    void fill_filter_menu(wxMenu* menu);
    void show_filter_menu(wxMenu* menu) { fill_filter_menu(menu); }
    void on_select_all(wxCommandEvent& event);
    void on_deselect_all(wxCommandEvent& event);
    void on_toggle_category(wxCommandEvent& event, const std::string& category);

    app_manager_t* controller() const { return m_controller; }
    iface::i_event_handler_t* event_receiver() const { return m_eventReceiver.get(); }
    OutlinerTreeCtrl* tree() const { return m_tree; }
    DataViewRowScroller* rows() const { return m_rows.get(); }
    outliner_filter_t& filter() { return m_filter; }

    iface::iptr<iface::i_event_handler_t> event_handler;

private:
    OutlinerTreeCtrl* m_tree = nullptr;
    OstrandWidgets::OstraScrollBar* m_scrollBar = nullptr;
    std::unique_ptr<DataViewRowScroller> m_rows; // goes before the tree
    app_manager_t* m_controller;
    iface::iptr<iface::i_event_handler_t> m_eventReceiver;
    outliner_filter_t m_filter;
};

class Outliner final : public OutlinerGUI, public usable_pane_t {
public:
    Outliner(wxWindow* parent, app_manager_t* controller, app_manager_t* event_receiver, bool title_bar_mode);
    ~Outliner() override;
    // its tool bar and three rows of the tree
    wxSize usable_size() const override { return usable_below({m_toolBar}, 200, 60); }

    OutlinerPanel* panel() const { return m_panel; }
    iface::iptr<iface::i_event_handler_t> event_handler;

protected:
    void OnCollapseAll(wxCommandEvent& event) override;
    void OnFilterItems(wxCommandEvent& event) override;

private:
    void on_filter_text(wxCommandEvent& event);

    OutlinerPanel* m_panel = nullptr;
    app_manager_t* m_controller;
    std::unique_ptr<panel_title_bar_t> m_titleBar;
};

} // namespace dorevezuvi
