// The graph view: the node-graph editor's panel showing one graph of the project, with the "Add..." tool,
// the breadcrumb of where the shown graph lies, and, in a frame of its own, the title-bar tools. The
// controller's broadcasts reach it through its event handler.
#pragma once

#include <memory>
#include <string>

#include <wx/stattext.h>

#include "app/GraphEditor/MainPanel.h"
#include "app/LibraryPanel/panel_title_bar.h"
#include "app/main_window/usable_pane.h"
#include "object_model/object.h"

namespace dorevezuvi {

class app_manager_t;
class GraphView;

// The view's receiver of the controller's broadcasts: a new or opened project shows its root graph, a
// focus event brings its items into view unless the view is locked; every event then goes on to the
// canvas's own handler.
class gv_event_handler_t final : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    explicit gv_event_handler_t(GraphView* view) : view_(view) {}
    void handle(const iface::iptr<iface::i_event_t>& event) override;
    void forget() { view_ = nullptr; }

private:
    GraphView* view_; // cleared when the view goes: a handler kept elsewhere then does nothing
};

class GraphView final : public GraphEditor::MainPanel, public usable_pane_t {
public:
    GraphView(wxWindow* parent, app_manager_t* controller, iface::i_event_handler_t* receiver, int samples,
              bool title_bar);
    ~GraphView() override;
    // its tool bar and a strip of the graph
    wxSize usable_size() const override { return usable_below({tool_bar()}, 200, 60); }

    void show_graph(wxCommandEvent& event) override;
    void show_owner_graph(wxCommandEvent& event) override;
    void set_graph(const iface::iptr<GraphEditor::i_graph_manager_t>& manager) override;
    virtual void on_add(wxCommandEvent& event);

    // "/Project/.../" of the shown graph.
    std::string graph_path();
    // Shows the breadcrumb of the shown graph.
    void refresh_path();
    void zoom_extents() { canvas()->zoom_extents(); }
    wxStaticText* path_label() const { return path_label_; }
    app_manager_t* controller() const { return controller_; }

    // The ids of the tools the graph view adds, shared by every view (the title bar's with other panels).
    static int add_tool_id();
    static int minimize_tool_id();
    static int maximize_tool_id();
    static int close_tool_id();

    // The receiver of the controller's broadcasts (a test may put its own in its place).
    iface::iptr<iface::i_event_handler_t> event_handler;

private:
    app_manager_t* controller_; // with one reference of the view's
    gv_event_handler_t* own_handler_;
    // keeps the own handler alive while the view is, also when someone replaced `event_handler`
    iface::iptr<iface::i_event_handler_t> own_handler_ref_;
    wxStaticText* path_label_ = nullptr;
    std::unique_ptr<panel_title_bar_t> title_bar_; // in a frame of its own only
};

} // namespace dorevezuvi
