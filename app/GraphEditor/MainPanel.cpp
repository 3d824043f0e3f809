// The graph panel.
#include "app/GraphEditor/MainPanel.h"

#include <wx/accel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

namespace GraphEditor {

namespace {
// Builds a tool bar with a graph canvas below it and passes commands on to that canvas. The base
// class lays out the bar and binds tool ids to virtual handlers; the derived class overrides the
// zoom handlers, inserts the canvas and binds the commands that enter and leave a graph. Zoom
// clicks, Escape and those commands arrive as menu events told apart by id.
wxBitmap tool_icon(const char* file_name)
{
    return wxBitmap(wxString::FromUTF8(file_name), wxBITMAP_TYPE_ANY);
}
} // namespace

MainPanelGUI::MainPanelGUI(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxPanel(parent, id, position, size, style)
{
    SetBackgroundColour(wxColour(20, 20, 20));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    tool_bar_ = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    tool_bar_->SetToolPacking(4);
    // A check tool keeps its own pressed state, which view_locked() reads, so it has no handler
    // among the bindings below.
    tool_bar_->AddTool(lock_view_tool, "Lock View", tool_icon("icons/DorevezUviLockView16Minimal.png"), wxNullBitmap,
                       wxITEM_CHECK, "Lock View", "Lock View", nullptr);
    tool_bar_->AddSeparator();
    tool_bar_->AddTool(zoom_in_tool, "Zoom In", tool_icon("icons/GraphEditorZoomIn16.png"), wxNullBitmap,
                       wxITEM_NORMAL, "Zoom In", "Zoom In", nullptr);
    tool_bar_->AddTool(zoom_out_tool, "Zoom Out", tool_icon("icons/GraphEditorZoomOut16.png"), wxNullBitmap,
                       wxITEM_NORMAL, "Zoom Out", "Zoom Out", nullptr);
    tool_bar_->AddTool(zoom_extents_tool, "Zoom Extents", tool_icon("icons/GraphEditorZoomExtents16.png"),
                       wxNullBitmap, wxITEM_NORMAL, "Zoom Extents", "Zoom Extents", nullptr);
    tool_bar_->Realize();
    sizer->Add(tool_bar_, 0, wxEXPAND, 0);
    SetSizer(sizer);
    Layout();
    // These are pointers to virtual members, so a bound event runs the derived class's override
    // although the binding is made in the base constructor.
    Bind(wxEVT_KEY_DOWN, &MainPanelGUI::on_key_down, this);
    Bind(wxEVT_MENU, &MainPanelGUI::on_zoom_in, this, zoom_in_tool);
    Bind(wxEVT_MENU, &MainPanelGUI::on_zoom_out, this, zoom_out_tool);
    Bind(wxEVT_MENU, &MainPanelGUI::on_zoom_extents, this, zoom_extents_tool);
}

MainPanelGUI::~MainPanelGUI()
{
    // Unbind matches on the same event, method, handler and id as Bind, so both lists must change
    // together.
    Unbind(wxEVT_KEY_DOWN, &MainPanelGUI::on_key_down, this);
    Unbind(wxEVT_MENU, &MainPanelGUI::on_zoom_in, this, zoom_in_tool);
    Unbind(wxEVT_MENU, &MainPanelGUI::on_zoom_out, this, zoom_out_tool);
    Unbind(wxEVT_MENU, &MainPanelGUI::on_zoom_extents, this, zoom_extents_tool);
}

MainPanel::MainPanel(wxWindow* parent, const wxCursor& cursor, const iface::iptr<i_graph_manager_t>& manager,
                     const iface::iptr<iface::i_event_handler_t>& receiver, int multisample_count)
    : MainPanelGUI(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 200), wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE)
{
    canvas_ = new GLCanvas(this, multisample_count, cursor, manager, receiver);
    // Index 1 puts the canvas after the tool bar; proportion 1 gives it the height that the bar,
    // added with 0, leaves over.
    GetSizer()->Insert(1, canvas_, 1, wxEXPAND, 5);
    Bind(wxEVT_MENU, &MainPanel::show_owner_graph, this, leave_graph_command_id());
    Bind(wxEVT_MENU, &MainPanel::show_graph, this, enter_graph_command_id());
    // Escape is turned into the leave command, so the key and the command share the binding to
    // show_owner_graph above.
    wxAcceleratorEntry escape(wxACCEL_NORMAL, WXK_ESCAPE, leave_graph_command_id());
    SetAcceleratorTable(wxAcceleratorTable(1, &escape));
}

void MainPanel::show_graph(wxCommandEvent& event)
{
    canvas_->show_graph_fitted(event);
}

void MainPanel::show_owner_graph(wxCommandEvent& event)
{
    canvas_->leave_graph(event);
}

void MainPanel::focus_item(const item_set& items)
{
    canvas_->focus_item(items);
}

void MainPanel::set_graph(const iface::iptr<i_graph_manager_t>& manager)
{
    canvas_->set_graph(manager);
}

vector2f MainPanel::mouse_graph_position()
{
    // wxGetMousePosition gives screen coordinates, while the canvas converts client pixels.
    const wxPoint at = canvas_->ScreenToClient(wxGetMousePosition());
    return canvas_->window_to_graph(pixel2i{{at.x, at.y}});
}

} // namespace GraphEditor
