// The main window.
#include "app/main_window/main_frame.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "app/application/app_manager.h"
#include "app/application/message_box.h"
#include "app/application/page_links.h"
#include "app/application/popups.h"
#include "app/application/settings.h"
#include "app/application/version.h"
#include "app/application/web_logger.h"
#include "app/graph_editing/graph_operations.h"
#include "app/integration/integration_event.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/menu_shortcuts.h"
#include "app/main_window/plain_keys.h"
#include "app/main_window/preferences_dialog.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"
#include "widgets/ostra_scroll_bar.h"

namespace dorevezuvi {
namespace {

namespace ids = window_ids;

const char* const untitled = "untitled";
const char* const project_wildcard = "*.qvt";

// The address stored under `key`, or its default when the settings hold none of the right type.
std::string address_setting(const any_map& settings, const char* key)
{
    const auto found = settings.find(key);
    if (found != settings.end())
        if (const auto* text = boost::any_cast<std::string>(&found->second))
            return *text;
    any_map defaults;
    put_settings_defaults(defaults);
    return any_map_get<std::string>(defaults, key);
}

using command_handler_t = void (MainFrame::*)(wxCommandEvent&);

} // namespace

long main_frame_style(bool host_link)
{
    return host_link ? wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxCLIP_CHILDREN | wxTAB_TRAVERSAL
                     : wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL;
}

MainFrame::MainFrame(app_manager_t* controller, long style)
    : MainFrameGUI(nullptr, wxID_ANY, wxString::FromUTF8(get_vers()->product_name()), wxDefaultPosition, wxSize(900, 700),
                   style),
      m_controller(controller)
{
    SetTitle(wxString::FromUTF8(get_vers()->product_name()) + " - " + m_controller->file_name());
    SetBackgroundColour(wxColour(20, 20, 20));
    recolour_tools(*m_toolBar);
    m_mgr.SetArtProvider(m_controller->new_aui_dock_art());
    m_toolBar->SetArtProvider(m_controller->new_aui_tool_bar_art());
    OstrandWidgets::OstraScrollBar::thumb_corner_radius = 1.5;

    static const std::pair<int, command_handler_t> commands[] = {
        {ids::new_project, &MainFrame::on_new},
        {ids::open, &MainFrame::on_open},
        {ids::save, &MainFrame::on_save},
        {ids::save_as, &MainFrame::on_save_as},
        {ids::import_model, &MainFrame::on_import},
        {ids::view_help, &MainFrame::on_view_help},
        {ids::download_addons, &MainFrame::on_download_addons},
        {ids::getting_started, &MainFrame::on_getting_started},
        {ids::report_bug, &MainFrame::on_report_bug},
        {ids::new_library_view, &MainFrame::on_new_library_view},
        {ids::new_outliner, &MainFrame::on_new_outliner},
        {ids::new_browser, &MainFrame::on_new_browser},
        {ids::about, &MainFrame::on_about},
        {ids::exit, &MainFrame::on_exit},
        {ids::undo, &MainFrame::on_undo},
        {ids::redo, &MainFrame::on_redo},
        {ids::hide, &MainFrame::on_hide},
        {ids::unhide_all, &MainFrame::on_unhide_all},
        {ids::parent_selected, &MainFrame::on_parent},
        {ids::select_none, &MainFrame::on_select_none},
        {ids::select_geometry, &MainFrame::on_select_geometry},
        {ids::select_instance, &MainFrame::on_select_instance},
        {ids::select_transform, &MainFrame::on_select_transform},
        {ids::select_parent, &MainFrame::on_select_parent},
        {ids::select_child, &MainFrame::on_select_child},
        {ids::preferences, &MainFrame::on_preferences},
        {ids::tutorial_videos, &MainFrame::on_tutorial_videos},
        {ids::forums, &MainFrame::on_forums},
    };
    for (const auto& [id, handler] : commands)
        Bind(wxEVT_MENU, handler, this, id);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::on_close, this);
    Bind(wxEVT_INTEGRATION_PROJECT, &MainFrame::on_host_project_event, this);
    Bind(wxEVT_INTEGRATION_SCENE, &MainFrame::on_host_scene_event, this);
    Bind(wxEVT_INTEGRATION_ZOOM, &MainFrame::on_host_zoom_event, this);
    Bind(wxEVT_INTEGRATION_CLOSE, &MainFrame::on_host_close_event, this);
    Bind(wxEVT_MENU, &MainFrame::on_recent_file, this, wxID_FILE1, wxID_FILE9);
    Bind(wxEVT_CHAR_HOOK, &MainFrame::on_char_hook, this);
    // the menus' shortcuts with a modifier before any control's own use of them (a tree's Ctrl+N)
    share_menu_shortcuts(*this);
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        ++m_openMenus;
        event.Skip();
    });
    Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& event) {
        m_openMenus = std::max(0, m_openMenus - 1);
        event.Skip();
    });

    m_helpController = std::make_shared<wxHtmlHelpController>(
        wxHF_TOOLBAR | wxHF_CONTENTS | wxHF_INDEX | wxHF_SEARCH | wxHF_PRINT, this);
    wxLogNull quiet; // a missing or broken help book is not reported here
    m_helpController->AddBook(wxFileName("doc/En_US/reference.hhp"), false);
}

MainFrame::~MainFrame()
{
    // The panels go first, while the controller and the engine still live. The docking manager lets go
    // of every pane before, so that it never reaches a destroyed window.
    while (!m_mgr.GetAllPanes().empty())
        m_mgr.DetachPane(m_mgr.GetAllPanes()[0].window);
    DestroyChildren();
    m_controller->shutdown_link_and_engine();
    m_controller->set_main_frame(nullptr);
    m_helpController.reset();
}

// --- host-link form

void MainFrame::adapt_for_integration()
{
    m_toolBar->DeleteTool(ids::new_project);
    m_toolBar->DeleteTool(ids::open);
    m_toolBar->Realize();
    // bound last, tried first: the Save tool asks for a file name every time
    Bind(wxEVT_MENU, &MainFrame::on_save_as, this, ids::save);
    for (int id : {int(ids::new_project), int(ids::open), int(ids::save), int(ids::import_model)})
        m_fileMenu->Destroy(id);
    const int recent = m_fileMenu->FindItem(wxGetTranslation("Recent Files"));
    if (recent != wxNOT_FOUND)
        m_fileMenu->Destroy(recent);
    m_recentFilesMenu = nullptr;
    // the two separators that now follow "Save As..."
    for (int i = 0; i < 2; ++i)
        m_fileMenu->Destroy(m_fileMenu->FindItemByPosition(1));
    // the shortcuts of the items gone go with them, from the floating panes' windows too, which take them
    // from this window's table
    share_menu_shortcuts(*this);
}

// --- saving and the save question

std::string MainFrame::ask_save_path()
{
    // a name typed without the extension gets it: File > Open lists only those that have it
    return choose_file("Save project as...", project_wildcard, true, {this, true, ".qvt"});
}

bool MainFrame::query_save_changes()
{
    if (!m_controller->modified())
        return true;
    const long answer = show_message("Project modified, save changes?", get_vers()->product_name(),
                                     message_yes_no | message_cancel);
    if (answer == message_cancel)
        return false;
    if (answer != message_yes)
        return true;
    wxString path = m_controller->file_name();
    if (path == untitled) {
        const std::string chosen = ask_save_path();
        if (chosen.empty())
            return false;
        path = wxString::FromUTF8(chosen);
    }
    // A save that failed has shown its message; going on would lose the changes, so the caller stops.
    return m_controller->save_project_checked(path);
}

void MainFrame::on_new(wxCommandEvent&)
{
    if (query_save_changes())
        m_controller->new_project();
}

void MainFrame::on_open(wxCommandEvent&)
{
    if (!query_save_changes())
        return;
    const std::string chosen = choose_file("Open project", project_wildcard, false, {this});
    if (!chosen.empty())
        m_controller->open_project(wxString::FromUTF8(chosen));
}

void MainFrame::on_save(wxCommandEvent&)
{
    if (m_controller->file_name() != untitled) {
        m_controller->save_project(m_controller->file_name());
        return;
    }
    const std::string chosen = ask_save_path();
    if (!chosen.empty())
        m_controller->save_project(wxString::FromUTF8(chosen));
}

void MainFrame::on_save_as(wxCommandEvent&)
{
    const std::string chosen = ask_save_path();
    if (!chosen.empty())
        m_controller->save_project(wxString::FromUTF8(chosen));
}

void MainFrame::on_import(wxCommandEvent&)
{
    if (!query_save_changes())
        return;
    const std::string chosen = choose_file("Import model", model_files_wildcard, false, {this});
    if (!chosen.empty())
        m_controller->import_model(wxString::FromUTF8(chosen));
}

void MainFrame::on_recent_file(wxCommandEvent& event)
{
    if (!query_save_changes())
        return;
    const std::size_t entry = std::size_t(event.GetId() - wxID_FILE1);
    wxFileHistory& history = m_controller->file_history();
    const wxString path = entry < history.GetCount() ? history.GetHistoryFile(entry) : wxString();
    if (!path.empty())
        m_controller->open_project(path);
}

// --- closing

void MainFrame::on_exit(wxCommandEvent&) { Close(false); }

void MainFrame::on_close(wxCloseEvent& event)
{
    // linked to a host: the project goes back to the host as the window goes, without a question
    if (!m_controller->has_host_link() && event.CanVeto() && !query_save_changes()) {
        event.Veto();
        return;
    }
    Destroy();
}

namespace {

// The menu command of a shortcut without modifier, 0 for any other key.
int plain_shortcut_command(const wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_UP || key == WXK_DOWN)
        return event.HasAnyModifiers() ? 0 : key == WXK_UP ? ids::select_parent : ids::select_child;
    if (event.GetModifiers() != wxMOD_NONE)
        return 0;
    switch (key) {
    case 'P': case 'p': return ids::parent_selected;
    case 'G': case 'g': return ids::select_geometry;
    case 'I': case 'i': return ids::select_instance;
    case 'T': case 't': return ids::select_transform;
    default: return 0;
    }
}

} // namespace

void MainFrame::on_char_hook(wxKeyEvent& event)
{
    // The shortcuts without a modifier are the window's own keys, taken here before the focused window
    // sees them: GTK takes no menu shortcut on an arrow without a modifier, and a window the program draws
    // itself (the render and graph canvases) hands a letter to its input method, which keeps it from the
    // menus. An open menu walks its items with these keys, and a text field keeps them: it types the
    // letters; one of several lines moves its caret with the arrows, a one-line field does nothing with
    // them (GTK would move the focus away instead). A grid or tree walks its items with Up and Down.
    const int id = plain_shortcut_command(event);
    if (id == 0 || m_openMenus > 0) {
        event.Skip();
        return;
    }
    if (plain_shortcut_kept_by_focus(event)) {
        const int key = event.GetKeyCode();
        if ((key != WXK_UP && key != WXK_DOWN) || focus_walks_with_arrows())
            event.Skip();
        return;
    }
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    ProcessWindowEvent(command);
}

// --- the host link's events, queued by its listener and handled here in arrival order

void MainFrame::on_host_project_event(wxIntegrationEvent& event)
{
    if (!event.project_root) {
        m_controller->log_line("A project from the host arrived without its root graph and was left aside");
        return;
    }
    Raise();
    // held for the call, whatever the controller does with the event's copies
    const auto root = event.project_root;
    const auto mesh_node = event.host_mesh_node;
    m_controller->on_host_project(root, mesh_node, event.material_numbers, event.camera_nodes);
}

void MainFrame::on_host_scene_event(wxIntegrationEvent& event)
{
    std::string refusal = event.refusal;
    if (!event.model_object) {
        m_controller->log_line("A scene from the host arrived without its model and was left aside");
        if (refusal.empty())
            refusal = "the scene arrived without its model";
    } else {
        Raise();
        const auto scene = event.model_object;
        refusal = m_controller->on_host_scene(scene);
    }
    if (refusal.empty())
        return;
    event.Veto();
    event.refusal = refusal;
    // shown once the plug-in has its answer, which waits for this handler
    wxTheApp->CallAfter([refusal] {
        show_message("The scene sent by the host was not taken into the project:\n" + refusal,
                     get_vers()->product_name(), message_ok);
    });
}

void MainFrame::on_host_zoom_event(wxIntegrationEvent&) { m_controller->zoom_all_renderers(); }

void MainFrame::on_host_close_event(wxIntegrationEvent&) { Destroy(); }

// --- editing and selection

bool MainFrame::picker_popup_active() const
{
    for (wxWindow* window : wxTopLevelWindows)
        if ((dynamic_cast<RGBPopupWindow*>(window) || dynamic_cast<HemiPopupWindow*>(window)) &&
            static_cast<wxTopLevelWindow*>(window)->IsActive())
            return true;
    return false;
}

void MainFrame::on_undo(wxCommandEvent&)
{
    if (!picker_popup_active())
        m_controller->undo();
}

void MainFrame::on_redo(wxCommandEvent&)
{
    if (!picker_popup_active())
        m_controller->redo();
}

void MainFrame::on_hide(wxCommandEvent&) { m_controller->hide_selected(); }
void MainFrame::on_unhide_all(wxCommandEvent&) { m_controller->unhide_all(); }
void MainFrame::on_parent(wxCommandEvent&) { m_controller->parent_selected(); }
void MainFrame::on_select_none(wxCommandEvent&) { m_controller->select_none(); }
void MainFrame::on_select_geometry(wxCommandEvent&) { m_controller->select_geometry(); }
void MainFrame::on_select_instance(wxCommandEvent&) { m_controller->select_instance(); }
void MainFrame::on_select_transform(wxCommandEvent&) { m_controller->select_transform(); }
void MainFrame::on_select_parent(wxCommandEvent&) { m_controller->select_parent(); }
void MainFrame::on_select_child(wxCommandEvent&) { m_controller->select_child(); }

// --- panels

void MainFrame::OnNewAttributeEditor(wxCommandEvent&) { m_controller->new_attribute_editor(); }
void MainFrame::OnNewGraphView(wxCommandEvent&) { m_controller->new_graph_view(); }
void MainFrame::OnNewRenderView(wxCommandEvent&) { m_controller->new_render_view(); }
void MainFrame::on_new_library_view(wxCommandEvent&) { m_controller->new_library_view(); }
void MainFrame::on_new_outliner(wxCommandEvent&) { m_controller->new_outliner(); }
void MainFrame::on_new_browser(wxCommandEvent&) { m_controller->new_browser(); }
void MainFrame::on_getting_started(wxCommandEvent&) { m_controller->show_getting_started(); }

// --- help, web pages, About, preferences

void MainFrame::on_view_help(wxCommandEvent&) { m_helpController->DisplayContents(); }

void MainFrame::open_page(const char* address_key)
{
    wxBusyCursor busy;
    open_in_browser(address_setting(m_controller->get_settings(), address_key));
}

void MainFrame::on_tutorial_videos(wxCommandEvent&) { open_page(address_keys::tutorial_videos); }
void MainFrame::on_forums(wxCommandEvent&) { open_page(address_keys::forums); }
void MainFrame::on_download_addons(wxCommandEvent&) { open_page(address_keys::download_addons); }
void MainFrame::on_report_bug(wxCommandEvent&) { open_page(address_keys::report_bug); }

void MainFrame::on_about(wxCommandEvent&)
{
    const any_map& settings = m_controller->get_settings();
    const auto address = [&settings](const char* key) { return address_setting(settings, key); };
    // A local page in place of the site (by default the help book's first page) is no address a reader can
    // use: the box leaves it out rather than show a bare "file:" line under the version.
    const std::string site = address(address_keys::product_site);
    const std::string site_lines = scheme_of(site) == "file" ? "" : site + "\n\n";
    const std::string text = get_vers()->product_name_version() + "\n\n" + site_lines +
                             "Quorvel RT uses the following Open Source libraries: \n" +
                             "Intel Embree, Dreamworks OpenVDB, Assimp\n\n" +
                             "Embree is licensed under the Apache 2.0 Licence:\n" + address(address_keys::apache_licence) +
                             "\n\n" + "OpenVDB is licensed under the Mozilla Licence:\n" +
                             address(address_keys::mozilla_licence) + "\n\n" + "Assimp is licensed under the BSD Licence:\n" +
                             address(address_keys::assimp_licence) + "\n";
    show_message(text, get_vers()->product_name(), message_ok | message_centre);
}

void MainFrame::on_preferences(wxCommandEvent&)
{
    PrefDlg dialog(this, m_controller->get_settings());
    if (dialog.ShowModal() != wxID_OK)
        return;
    const bool notify = dialog.m_notifyCheck->GetValue();
    m_controller->get_settings()["notify"] = notify;
    show_message("Please restart Quorvel RT for the changes to take effect.", "Preferences changed", message_ok | message_centre);
    if (!notify && m_controller->get_web_logger())
        m_controller->get_web_logger()->log(3, "");
}

} // namespace dorevezuvi
