// The stand-in main window.
#include "app/application/main_frame.h"

#include <wx/artprov.h>
#include <wx/menu.h>

#include "app/application/app_manager.h"
#include "app/application/message_box.h"
#include "app/application/version.h"

namespace dorevezuvi {

MainFrame::MainFrame(app_manager_t* controller, long style)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(get_vers()->product_name()), wxDefaultPosition, wxSize(1024, 768), style),
      controller_(controller)
{
    docking_.SetManagedWindow(this);

    auto* menu_bar = new wxMenuBar;
    file_menu_ = new wxMenu;
    file_menu_->Append(id_new, "New\tCtrl+N");
    file_menu_->Append(id_open, "Open...\tCtrl+O");
    file_menu_->Append(id_save, "Save\tCtrl+S");
    file_menu_->Append(id_save_as, "Save As...");
    file_menu_->Append(id_import, "Import...");
    recent_files_ = new wxMenu;
    file_menu_->AppendSubMenu(recent_files_, "Recent Files");
    file_menu_->AppendSeparator();
    file_menu_->Append(id_exit, "Exit");
    menu_bar->Append(file_menu_, "File");

    auto* edit = new wxMenu;
    edit->Append(id_undo, "Undo\tCtrl+Z");
    edit->Append(id_redo, "Redo\tCtrl+Y");
    edit->Append(id_hide, "Hide\tCtrl+H");
    edit->Append(id_unhide_all, "Unhide All\tCtrl+Shift+H");
    edit->Append(id_parent_selected, "Parent");
    menu_bar->Append(edit, "Edit");

    auto* select = new wxMenu;
    select->Append(id_select_geometry, "Geometry");
    select->Append(id_select_instance, "Instance");
    select->Append(id_select_transform, "Transform");
    select->Append(id_select_parent, "Parent");
    select->Append(id_select_child, "Child");
    menu_bar->Append(select, "Select");

    auto* window = new wxMenu;
    window->Append(id_new_attribute_editor, "New Attribute Editor");
    window->Append(id_new_graph_view, "New Graph View");
    window->Append(id_new_render_view, "New Render View");
    window->Append(id_new_library_view, "New Library View");
    window->Append(id_new_outliner, "New Outliner");
    window->Append(id_new_browser, "New Browser");
    menu_bar->Append(window, "Window");

    auto* help = new wxMenu;
    help->Append(id_getting_started, "Getting Started");
    menu_bar->Append(help, "Help");
    SetMenuBar(menu_bar);

    tool_bar_ = new wxAuiToolBar(this, wxID_ANY);
    const wxSize icon(16, 16);
    tool_bar_->AddTool(id_new, "New", wxArtProvider::GetBitmap(wxART_NEW, wxART_TOOLBAR, icon));
    tool_bar_->AddTool(id_open, "Open", wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_TOOLBAR, icon));
    tool_bar_->AddTool(id_save, "Save", wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_TOOLBAR, icon));
    tool_bar_->Realize();
    docking_.AddPane(tool_bar_, wxAuiPaneInfo().Name("tb").ToolbarPane().Top());

    Bind(wxEVT_MENU, &MainFrame::on_exit_command, this, id_exit);
    Bind(wxEVT_MENU, &MainFrame::on_menu, this, id_new, id_getting_started);
    Bind(wxEVT_MENU, &MainFrame::on_recent_file, this, wxID_FILE1, wxID_FILE9);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close_window, this);
}

MainFrame::~MainFrame()
{
    docking_.UnInit();
    DestroyChildren();
    controller_->shutdown_link_and_engine();
    controller_->set_main_frame(nullptr);
}

void MainFrame::adapt_for_integration()
{
    tool_bar_->DeleteTool(id_new);
    tool_bar_->DeleteTool(id_open);
    tool_bar_->Realize();
    Unbind(wxEVT_MENU, &MainFrame::on_menu, this, id_new, id_getting_started);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        const std::string path = choose_file("Save project as...", "*.qvt", true);
        if (!path.empty())
            controller_->save_project(wxString::FromUTF8(path));
    }, id_save);
    Bind(wxEVT_MENU, &MainFrame::on_menu, this, id_save_as, id_getting_started);
    for (int id : {int(id_new), int(id_open), int(id_save), int(id_import)})
        file_menu_->Destroy(id);
    if (int recent = file_menu_->FindItem("Recent Files"); recent != wxNOT_FOUND)
        file_menu_->Destroy(recent);
    recent_files_ = nullptr;
}

bool MainFrame::ask_save_changes()
{
    if (!controller_->modified())
        return true;
    const long answer = show_message("Project modified, save changes?", get_vers()->product_name(),
                                     message_yes_no | message_cancel | message_centre);
    if (answer == message_cancel)
        return false;
    if (answer == message_no)
        return true;
    wxString path = controller_->file_name();
    if (path == wxGetTranslation("untitled")) {
        const std::string chosen = choose_file("Save project as...", "*.qvt", true);
        if (chosen.empty())
            return false;
        path = wxString::FromUTF8(chosen);
    }
    // A failed save keeps the window: the user's changes are not lost.
    return controller_->save_project_checked(path);
}

void MainFrame::on_exit_command(wxCommandEvent&) { Close(false); }

void MainFrame::on_close_window(wxCloseEvent& event)
{
    if (controller_->has_host_link()) {
        Destroy();
        return;
    }
    if (event.CanVeto() && !ask_save_changes())
        return;
    Destroy();
}

void MainFrame::on_menu(wxCommandEvent& event)
{
    auto save_as = [this] {
        const std::string chosen = choose_file("Save project as...", "*.qvt", true);
        if (!chosen.empty())
            controller_->save_project(wxString::FromUTF8(chosen));
    };
    switch (event.GetId()) {
    case id_new:
        if (ask_save_changes())
            controller_->new_project();
        break;
    case id_open:
        if (ask_save_changes()) {
            const std::string chosen = choose_file("Open project...", "*.qvt", false);
            if (!chosen.empty())
                controller_->open_project(wxString::FromUTF8(chosen));
        }
        break;
    case id_save:
        if (controller_->file_name() == wxGetTranslation("untitled"))
            save_as();
        else
            controller_->save_project(controller_->file_name());
        break;
    case id_save_as: save_as(); break;
    case id_import:
        if (ask_save_changes()) {
            const std::string chosen = choose_file("Import model...", "*.*", false);
            if (!chosen.empty())
                controller_->import_model(wxString::FromUTF8(chosen));
        }
        break;
    case id_undo: controller_->undo(); break;
    case id_redo: controller_->redo(); break;
    case id_new_attribute_editor: controller_->new_attribute_editor(); break;
    case id_new_graph_view: controller_->new_graph_view(); break;
    case id_new_render_view: controller_->new_render_view(); break;
    case id_new_library_view: controller_->new_library_view(); break;
    case id_new_outliner: controller_->new_outliner(); break;
    case id_new_browser: controller_->new_browser(); break;
    case id_getting_started: controller_->show_getting_started(); break;
    default: event.Skip(); break; // Exit has a handler of its own; the graph-editing items arrive with their subsystem
    }
}

void MainFrame::on_recent_file(wxCommandEvent& event)
{
    const wxString path = controller_->file_history().GetHistoryFile(event.GetId() - wxID_FILE1);
    if (!path.empty() && ask_save_changes())
        controller_->open_project(path);
}

} // namespace dorevezuvi
