// The attribute editor panel: a tool bar (lock the page, auto expand, collapse the outliner, its
// category filter and name filter) over a splitter that holds the outliner panel and the attribute page.
// Floating in a host window, the tool bar is also the window's title bar.
#pragma once

#include <memory>

#include <wx/splitter.h>
#include <wx/toplevel.h>

#include "app/attribute_editor/attribute_editor_panel.h"
#include "app/main_window/panel_layouts.h"

namespace dorevezuvi {

class app_manager_t;
class OutlinerPanel;

class AttributeEditor2 final : public AttributeEditor2GUI {
public:
    AttributeEditor2(wxWindow* parent, app_manager_t* controller, app_manager_t* event_target, bool floating);
    ~AttributeEditor2() override;

    AttributeEditorPanel* page() const { return page_; }
    OutlinerPanel* outliner() const { return outliner_; }
    wxSplitterWindow* splitter() const { return splitter_; }
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    bool floating() const { return floating_; }
    bool dragging() const { return dragging_; }
    int minimize_id() const { return minimize_id_; }
    int maximize_id() const { return maximize_id_; }
    int close_id() const { return close_id_; }

    void on_lock_view(wxCommandEvent& event);
    void on_auto_expand(wxCommandEvent& event);
    void on_collapse_all(wxCommandEvent& event);
    void on_filter_items(wxCommandEvent& event);
    void on_filter_text(wxCommandEvent& event);
    void on_title_left_down(wxMouseEvent& event);
    void on_title_left_up(wxMouseEvent& event);
    void on_title_double_click(wxMouseEvent& event);
    void on_title_motion(wxMouseEvent& event);
    void on_title_capture_lost(wxMouseCaptureLostEvent& event);
    void on_minimize(wxCommandEvent& event);
    void on_maximize(wxCommandEvent& event);
    void on_close(wxCommandEvent& event);

    // The panel's own handler: the page and the outliner panel handle the events themselves.
    iface::iptr<iface::i_event_handler_t> event_handler;

protected:
    void OnLockView(wxCommandEvent& event) override { on_lock_view(event); }
    void OnAutoExpand(wxCommandEvent& event) override { on_auto_expand(event); }
    void OnCollapseAll(wxCommandEvent& event) override { on_collapse_all(event); }
    void OnFilterItems(wxCommandEvent& event) override { on_filter_items(event); }

private:
    wxTopLevelWindow* top_window() const;
    bool tool_at(const wxPoint& point) const;

    app_manager_t* controller_;
    std::unique_ptr<attribute_host_t> host_;
    bool floating_;
    bool dragging_ = false;
    wxPoint last_mouse_;
    wxSplitterWindow* splitter_ = nullptr;
    OutlinerPanel* outliner_ = nullptr;
    AttributeEditorPanel* page_ = nullptr;
    int minimize_id_ = wxID_NONE, maximize_id_ = wxID_NONE, close_id_ = wxID_NONE;
};

} // namespace dorevezuvi
