// The graph view panel.
#include "app/application/graph_view.h"

#include <memory>

#include <wx/menu.h>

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
    } else if (auto renamed = iface::query<GraphEditor::i_renamed_event_t>(event)) {
        if (on_graph_path(view->main_panel_data(), iface::query<iface::i_unknown_t>(renamed->item())))
            view->refresh_path();
    } else if (auto added = iface::query<GraphEditor::i_node_added_event_t>(event)) {
        // a graph on the path moved into another one (a drop, its undo or redo) arrives there last
        if (on_graph_path(view->main_panel_data(), iface::query<iface::i_unknown_t>(added->item())))
            view->refresh_path();
    }
    const auto shown = view->main_panel_data();
    if (auto& canvas_handler = view->canvas_state())
        canvas_handler->handle(event);
    // the canvas left a graph that a command took out of the project
    if (view->main_panel_data() != shown)
        view->refresh_path();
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
int GraphView::minimize_tool_id() { return id_panel_minimize(); }
int GraphView::maximize_tool_id() { return id_panel_maximize(); }
int GraphView::close_tool_id() { return id_panel_close(); }

GraphView::GraphView(wxWindow* parent, app_manager_t* controller, iface::i_event_handler_t* receiver, int samples,
                     bool title_bar)
    : MainPanel(parent, controller->normal_cursor(), iface::iptr<GraphEditor::i_graph_manager_t>(controller),
                iface::iptr<iface::i_event_handler_t>(receiver), samples),
      controller_(controller), own_handler_(new gv_event_handler_t(this))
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
    if (title_bar)
        title_bar_ = std::make_unique<panel_title_bar_t>(this, bar);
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
    // The bar's layout gave the label the last text's width as its least size, which its best size and
    // its resizing to the new text keep: it is let go first, so that the label, its tool and the bar
    // follow the text, narrower as well as wider.
    path_label_->SetMinSize(wxDefaultSize);
    path_label_->SetLabel(wxString::FromUTF8(graph_path()));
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
    // one action, as the canvas's own menu: what the chosen entry adds is one undo step when the menu closes
    GraphEditor::post_event<GraphEditor::begin_action_event_t>(controller_);
    PopupMenu(menu.get(), tool_bar()->GetPosition() + tool.GetBottomLeft());
    GraphEditor::post_event<GraphEditor::end_action_event_t>(controller_);
}

} // namespace dorevezuvi
