// The least main window the controller needs until the main-window subsystem lands: title, menus with the
// ids that the controller and the event filter use, a tool bar, the docking manager, and the close rules.
#pragma once

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/frame.h>

namespace dorevezuvi {

class app_manager_t;
class wxIntegrationEvent;

enum main_menu_id : int {
    id_new = 1000,
    id_open = 1001,
    id_save = 1002,
    id_save_as = 1003,
    id_import = 1004,
    id_exit = 1005,
    id_undo = 1006,
    id_redo = 1007,
    id_hide = 1008,
    id_unhide_all = 1009,
    id_parent_selected = 1010,
    id_select_geometry = 1013,
    id_select_instance = 1014,
    id_select_transform = 1015,
    id_select_parent = 1016,
    id_select_child = 1017,
    id_new_attribute_editor = 1018,
    id_new_graph_view = 1019,
    id_new_render_view = 1020,
    id_new_library_view = 1021,
    id_new_outliner = 1022,
    id_new_browser = 1023,
    id_getting_started = 1025,
};

class MainFrame final : public wxFrame {
public:
    MainFrame(app_manager_t* controller, long style);
    ~MainFrame() override;

    wxAuiManager& docking_manager() { return docking_; }
    wxMenu* recent_files_menu() const { return recent_files_; }
    wxAuiToolBar* tool_bar() const { return tool_bar_; }
    void adapt_for_integration();
    // True when the caller may go on, false when the user wants to stay.
    bool ask_save_changes();
    void on_exit_command(wxCommandEvent& event);
    void on_close_window(wxCloseEvent& event);

    // The host link's events, bound for any id.
    void on_host_project_event(wxIntegrationEvent& event);
    void on_host_scene_event(wxIntegrationEvent& event);
    void on_host_zoom_event(wxIntegrationEvent& event);

private:
    void on_menu(wxCommandEvent& event);
    void on_recent_file(wxCommandEvent& event);

    app_manager_t* controller_;
    wxAuiManager docking_;
    wxAuiToolBar* tool_bar_ = nullptr;
    wxMenu* file_menu_ = nullptr;
    wxMenu* recent_files_ = nullptr;
};

} // namespace dorevezuvi
