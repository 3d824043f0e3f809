// The graph view panel.
#include "app/application/graph_view.h"

#include <memory>

#include <wx/menu.h>
#include <wx/toplevel.h>

#include "app/GraphEditor/events.h"
#include "app/application/app_manager.h"
#include "app/application/graph_menu_target.h"
#include "app/graph_editing/graph_path.h"
#include "app/graph_editing/menu_binding.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/tool_bar_items.h"

namespace dorevezuvi {

void gv_event_handler_t::handle(const iface::iptr<iface::i_event_t>& event)
{
    GraphView* view = view_;
    if (!view)
        return;
    if (iface::query<i_file_opened_event_t>(event) || iface::query<i_file_new_event_t>(event)) {
        view->set_graph(iface::iptr<GraphEditor::i_graph_manager_t>(view->controller()));
        view->fit_all();
        view->Refresh(true);
    } else if (auto focus = iface::query<GraphEditor::i_focus_event_t>(event)) {
        if (!view->view_locked()) {
            view->focus_item(focus->items());
            view->refresh_path();
        }
    }
    if (auto& canvas_handler = view->canvas_state())
        canvas_handler->handle(event);
}

namespace {

int shared_id(int& id)
{
    if (id == 0)
        id = wxWindow::NewControlId();
    return id;
}

} // namespace

int GraphView::add_tool_id()
{
    static int id = 0;
    return shared_id(id);
}
int GraphView::minimize_tool_id()
{
    static int id = 0;
    return shared_id(id);
}
int GraphView::maximize_tool_id()
{
    static int id = 0;
    return shared_id(id);
}
int GraphView::close_tool_id()
{
    static int id = 0;
    return shared_id(id);
}

GraphView::GraphView(wxWindow* parent, app_manager_t* controller, iface::i_event_handler_t* receiver, int samples,
                     bool title_bar)
    : MainPanel(parent, controller->normal_cursor(), iface::iptr<GraphEditor::i_graph_manager_t>(controller),
                iface::iptr<iface::i_event_handler_t>(receiver), samples),
      controller_(controller), own_handler_(new gv_event_handler_t(this)), title_bar_(title_bar)
{
    controller_->add_ref();
    own_handler_ref_ = iface::iptr<iface::i_event_handler_t>(own_handler_);
    event_handler = own_handler_ref_;
    SetBackgroundColour(wxColour(20, 20, 20));

    wxAuiToolBar* bar = tool_bar();
    bar->SetArtProvider(new_aui_tool_bar_art());
    bar->AddSeparator();
    bar->AddTool(add_tool_id(), "Add...", load_icon("icons/GraphEditorAdd16.png"), wxBitmapBundle(), wxITEM_NORMAL,
                 "Add...", wxEmptyString, nullptr);
    bar->AddSeparator();
    path_label_ = new wxStaticText(bar, wxID_ANY, wxString::FromUTF8(graph_path()), wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    path_label_->SetBackgroundColour(wxColour(70, 70, 70));
    path_label_->SetForegroundColour(wxColour(200, 200, 200));
    path_label_->SetToolTip("Path");
    bar->AddControl(path_label_, wxEmptyString);
    if (title_bar_) {
        bar->AddStretchSpacer(1);
        const struct {
            int id;
            const char* label;
            const char* icon;
        } tools[] = {{minimize_tool_id(), "Minimize", "icons/DorevezUviMinimize16Minimal.png"},
                     {maximize_tool_id(), "Maximize", "icons/DorevezUviMaximize16Minimal.png"},
                     {close_tool_id(), "Close", "icons/DorevezUviClose16Minimal.png"}};
        for (const auto& tool : tools)
            bar->AddTool(tool.id, tool.label, load_icon(tool.icon), wxBitmapBundle(), wxITEM_NORMAL, tool.label,
                         tool.label, nullptr);
        Bind(wxEVT_MENU, &GraphView::on_minimize, this, minimize_tool_id());
        Bind(wxEVT_MENU, &GraphView::on_maximize, this, maximize_tool_id());
        Bind(wxEVT_MENU, &GraphView::on_close, this, close_tool_id());
        bar->Bind(wxEVT_LEFT_DOWN, &GraphView::on_bar_left_down, this);
        bar->Bind(wxEVT_MOTION, &GraphView::on_bar_motion, this);
        bar->Bind(wxEVT_LEFT_UP, &GraphView::on_bar_left_up, this);
        bar->Bind(wxEVT_LEFT_DCLICK, &GraphView::on_bar_double_click, this);
        bar->Bind(wxEVT_MOUSE_CAPTURE_LOST, &GraphView::on_bar_capture_lost, this);
    }
    bar->Realize();
    recolour_tools(*bar);
    bar->Refresh();
    Layout();
    Bind(wxEVT_MENU, &GraphView::on_add, this, add_tool_id());
    controller_->register_panel(this);
}

GraphView::~GraphView()
{
    controller_->unregister_panel(this);
    own_handler_->forget();
    event_handler = nullptr;
    own_handler_ref_ = nullptr;
    controller_->release();
}

void GraphView::show_graph(wxCommandEvent& event)
{
    MainPanel::show_graph(event);
    refresh_path();
}

void GraphView::show_owner_graph(wxCommandEvent& event)
{
    MainPanel::show_owner_graph(event);
    refresh_path();
}

void GraphView::set_graph(const iface::iptr<GraphEditor::i_graph_manager_t>& manager)
{
    MainPanel::set_graph(manager);
    refresh_path();
}

std::string GraphView::graph_path() { return dorevezuvi::graph_path(main_panel_data()); }

void GraphView::refresh_path()
{
    if (!path_label_)
        return;
    path_label_->SetLabel(wxString::FromUTF8(graph_path()));
    // the label's tool keeps the width it had: it follows the text
    if (wxAuiToolBarItem* item = tool_bar()->FindTool(path_label_->GetId()))
        item->SetMinSize(path_label_->GetBestSize());
    tool_bar()->Realize();
}

void GraphView::on_add(wxCommandEvent&)
{
    const wxRect tool = tool_bar()->GetToolRect(add_tool_id());
    const wxRect client = GetClientRect();
    const GraphEditor::pixel2i centre{{(2 * client.x + client.width - 1) / 2, (2 * client.y + client.height - 1) / 2}};
    const GraphEditor::vector2f position = canvas()->window_to_graph(centre);
    menu_id_cursor_t cursor(controller_->menu_ids(), new_menu_id);
    auto target = std::make_shared<app_menu_target_t>(*controller_, this, main_panel_data());
    std::unique_ptr<wxMenu> menu(make_menu(add_node_menu(*controller_, target, position, cursor), *this));
    PopupMenu(menu.get(), tool_bar()->GetPosition() + tool.GetBottomLeft());
}

// --- the title bar of a view in a frame of its own

wxTopLevelWindow* GraphView::top_level() const
{
    for (wxWindow* window = GetParent(); window; window = window->GetParent())
        if (auto* frame = dynamic_cast<wxTopLevelWindow*>(window))
            return frame;
    return nullptr;
}

void GraphView::on_minimize(wxCommandEvent&)
{
    if (auto* frame = top_level())
        frame->Iconize(true);
}

void GraphView::on_maximize(wxCommandEvent&)
{
    if (auto* frame = top_level())
        frame->Maximize(!frame->IsMaximized());
}

void GraphView::on_close(wxCommandEvent&)
{
    if (auto* frame = top_level())
        frame->Close(false);
}

void GraphView::on_bar_left_down(wxMouseEvent& event)
{
    if (!moving_) {
        last_mouse_ = wxGetMousePosition();
        wxAuiToolBar* bar = tool_bar();
        if (!bar->FindToolByPosition(bar->ScreenToClient(last_mouse_).x, bar->ScreenToClient(last_mouse_).y)) {
            moving_ = true;
            if (!bar->HasCapture())
                bar->CaptureMouse();
        }
    }
    event.Skip();
}

void GraphView::on_bar_motion(wxMouseEvent& event)
{
    if (!moving_) {
        event.Skip();
        return;
    }
    const wxPoint now = wxGetMousePosition();
    if (auto* frame = top_level())
        frame->Move(frame->GetPosition() + (now - last_mouse_));
    last_mouse_ = now;
}

void GraphView::on_bar_left_up(wxMouseEvent& event)
{
    if (moving_) {
        moving_ = false;
        if (tool_bar()->HasCapture())
            tool_bar()->ReleaseMouse();
    }
    event.Skip();
}

void GraphView::on_bar_double_click(wxMouseEvent& event)
{
    wxAuiToolBar* bar = tool_bar();
    if (!bar->FindToolByPosition(event.GetX(), event.GetY()))
        if (auto* frame = top_level())
            frame->Maximize(!frame->IsMaximized());
    event.Skip();
}

void GraphView::on_bar_capture_lost(wxMouseCaptureLostEvent& event)
{
    moving_ = false;
    event.Skip();
}

} // namespace dorevezuvi
