// The attribute editor panel: a tool bar (lock the page, auto expand, collapse the outliner, its
// category filter and name filter) over a splitter that holds the outliner panel and the attribute page.
// Floating in a host window, the tool bar is also the window's title bar.
#pragma once

#include <memory>

#include <wx/splitter.h>

#include "app/LibraryPanel/panel_title_bar.h"
#include "app/attribute_editor/attribute_editor_panel.h"
#include "app/main_window/panel_layouts.h"
#include "app/main_window/usable_pane.h"

namespace dorevezuvi {

class app_manager_t;
class OutlinerPanel;

class AttributeEditor2 final : public AttributeEditor2GUI, public usable_pane_t {
public:
    AttributeEditor2(wxWindow* parent, app_manager_t* controller, app_manager_t* event_target, bool floating);
    ~AttributeEditor2() override;
    // its tool bar and three rows of the tree beside the page
    wxSize usable_size() const override { return usable_below({m_toolBar}, 260, 60); }

    AttributeEditorPanel* page() const { return page_; }
    OutlinerPanel* outliner() const { return outliner_; }
    wxSplitterWindow* splitter() const { return splitter_; }
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    bool floating() const { return floating_; }
    bool dragging() const { return title_bar_ && title_bar_->dragging(); }
    // The title-bar tools' ids, wxID_NONE while docked.
    int minimize_id() const { return title_bar_ ? id_panel_minimize() : wxID_NONE; }
    int maximize_id() const { return title_bar_ ? id_panel_maximize() : wxID_NONE; }
    int close_id() const { return title_bar_ ? id_panel_close() : wxID_NONE; }

    void on_lock_view(wxCommandEvent& event);
    void on_auto_expand(wxCommandEvent& event);
    void on_collapse_all(wxCommandEvent& event);
    void on_filter_items(wxCommandEvent& event);
    void on_filter_text(wxCommandEvent& event);

    // The panel's own handler: the page and the outliner panel handle the events themselves.
    iface::iptr<iface::i_event_handler_t> event_handler;

protected:
    void OnLockView(wxCommandEvent& event) override { on_lock_view(event); }
    void OnAutoExpand(wxCommandEvent& event) override { on_auto_expand(event); }
    void OnCollapseAll(wxCommandEvent& event) override { on_collapse_all(event); }
    void OnFilterItems(wxCommandEvent& event) override { on_filter_items(event); }

private:
    app_manager_t* controller_;
    std::unique_ptr<attribute_host_t> host_;
    bool floating_;
    wxSplitterWindow* splitter_ = nullptr;
    OutlinerPanel* outliner_ = nullptr;
    AttributeEditorPanel* page_ = nullptr;
    std::unique_ptr<panel_title_bar_t> title_bar_; // floating only
};

} // namespace dorevezuvi
