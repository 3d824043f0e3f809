// The node-graph view's panel: a small tool bar (Lock View and the zoom tools) above the graph canvas,
// the commands that enter and leave nested graphs, and the Escape key.
#pragma once

#include <wx/aui/auibar.h>
#include <wx/panel.h>

#include "app/GraphEditor/GLCanvas.h"

namespace GraphEditor {

// The layout: the panel with its tool bar; each handler only skips its event.
class MainPanelGUI : public wxPanel {
public:
    enum tool_id { lock_view_tool = 10000, zoom_in_tool = 10001, zoom_out_tool = 10002, zoom_extents_tool = 10003 };

    MainPanelGUI(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);
    ~MainPanelGUI() override;

    wxAuiToolBar* tool_bar() const { return tool_bar_; }

protected:
    virtual void on_key_down(wxKeyEvent& event) { event.Skip(); }
    virtual void on_zoom_in(wxCommandEvent& event) { event.Skip(); }
    virtual void on_zoom_out(wxCommandEvent& event) { event.Skip(); }
    virtual void on_zoom_extents(wxCommandEvent& event) { event.Skip(); }

    wxAuiToolBar* tool_bar_;
};

class MainPanel : public MainPanelGUI {
public:
    MainPanel(wxWindow* parent, const wxCursor& cursor, const iface::iptr<i_graph_manager_t>& manager,
              const iface::iptr<iface::i_event_handler_t>& receiver, int multisample_count);

    virtual void show_graph(wxCommandEvent& event);
    virtual void show_owner_graph(wxCommandEvent& event);
    virtual void focus_item(const item_set& items);
    virtual void set_graph(const iface::iptr<i_graph_manager_t>& manager);

    // The canvas's own event handler, to which the application passes every event it broadcasts.
    iface::iptr<iface::i_event_handler_t>& canvas_state() { return canvas_->event_handler(); }
    // The graph the panel shows.
    iface::iptr<i_graph_t>& main_panel_data() { return canvas_->graph(); }
    // The graph point under the mouse cursor.
    vector2f mouse_graph_position();
    void fit_all() { canvas_->fit_content(); }
    bool view_locked() const { return tool_bar_->GetToolToggled(lock_view_tool); }
    GLCanvas* canvas() const { return canvas_; }

protected:
    void on_zoom_in(wxCommandEvent& event) override { canvas_->zoom_in(); }
    void on_zoom_out(wxCommandEvent& event) override { canvas_->zoom_out(); }
    void on_zoom_extents(wxCommandEvent& event) override { canvas_->zoom_extents(); }

private:
    GLCanvas* canvas_;
};

} // namespace GraphEditor
