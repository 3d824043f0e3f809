// The application's main window: its title, dark look and docking art; every menu and tool command ends
// in a controller operation; a modified project is offered for saving before it is replaced or the
// window closes; help, About and web pages; the host link's events; and the host-link form of the window.
#pragma once

#include <memory>

#include <wx/html/helpctrl.h>

#include "app/main_window/main_frame_gui.h"

namespace dorevezuvi {

class app_manager_t;
class wxIntegrationEvent;

// The main window's style: a title bar with its buttons and a frame to resize it by; linked to a host
// (`host_link`), a title bar with its close box only, and a window that can be neither resized, minimised
// nor maximised. No simple border: on GTK it asks the window manager for no title bar, buttons or frame
// at all.
long main_frame_style(bool host_link);

class MainFrame : public MainFrameGUI {
public:
    // The controller is not owned and outlives the window.
    MainFrame(app_manager_t* controller, long style);
    ~MainFrame() override;

    // Turns the window into its host-link form: File holds "Save As...", a separator and "Exit", the tool
    // bar has no New and Open tools, and Save always asks for a file name.
    void adapt_for_integration();
    // Whether the caller may go on replacing or closing the project: asks to save a modified one.
    bool query_save_changes();

    docking_manager_t& docking_manager() { return m_mgr; }
    wxMenu* recent_files_menu() const { return m_recentFilesMenu; }
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    wxHtmlHelpController* help_controller() const { return m_helpController.get(); }

protected:
    void OnLeftUp(wxMouseEvent&) override {}
    void OnMotion(wxMouseEvent&) override {}
    void OnNewAttributeEditor(wxCommandEvent& event) override;
    void OnNewGraphView(wxCommandEvent& event) override;
    void OnNewRenderView(wxCommandEvent& event) override;

private:
    void on_new(wxCommandEvent& event);
    void on_open(wxCommandEvent& event);
    void on_save(wxCommandEvent& event);
    void on_save_as(wxCommandEvent& event);
    void on_import(wxCommandEvent& event);
    void on_view_help(wxCommandEvent& event);
    void on_download_addons(wxCommandEvent& event);
    void on_getting_started(wxCommandEvent& event);
    void on_report_bug(wxCommandEvent& event);
    void on_new_library_view(wxCommandEvent& event);
    void on_new_outliner(wxCommandEvent& event);
    void on_new_browser(wxCommandEvent& event);
    void on_about(wxCommandEvent& event);
    void on_exit(wxCommandEvent& event);
    void on_undo(wxCommandEvent& event);
    void on_redo(wxCommandEvent& event);
    void on_hide(wxCommandEvent& event);
    void on_unhide_all(wxCommandEvent& event);
    void on_parent(wxCommandEvent& event);
    void on_select_none(wxCommandEvent& event);
    void on_select_geometry(wxCommandEvent& event);
    void on_select_instance(wxCommandEvent& event);
    void on_select_transform(wxCommandEvent& event);
    void on_select_parent(wxCommandEvent& event);
    void on_select_child(wxCommandEvent& event);
    void on_preferences(wxCommandEvent& event);
    void on_tutorial_videos(wxCommandEvent& event);
    void on_forums(wxCommandEvent& event);
    void on_close(wxCloseEvent& event);
    void on_recent_file(wxCommandEvent& event);
    void on_char_hook(wxKeyEvent& event);
    void on_host_project_event(wxIntegrationEvent& event);
    void on_host_scene_event(wxIntegrationEvent& event);
    void on_host_zoom_event(wxIntegrationEvent& event);
    void on_host_close_event(wxIntegrationEvent& event);

    // The save dialog's path, empty when it was cancelled.
    std::string ask_save_path();
    // Whether a colour or direction picker popup holds the keyboard: Undo and Redo then belong to it.
    bool picker_popup_active() const;
    void open_page(const char* address_key);

    app_manager_t* m_controller;
    std::shared_ptr<wxHtmlHelpController> m_helpController;
    int m_openMenus = 0; // menus of the menu bar now shown, which take the arrow keys

};

} // namespace dorevezuvi
