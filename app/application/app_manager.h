// The application's one controller: the project and its file, options and settings, the engine root and
// registries, the undo and redo stacks, the panel registry and its broadcast, and the start-up and exit.
#pragma once

#include <functional>

#include <array>
#include <map>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>

#include <tbb/global_control.h>
#include <wx/cursor.h>
#include <wx/filehistory.h>
#include <wx/string.h>

#include "app/GraphEditor/interfaces.h"
#include "app/application/core_binding.h"
#include "app/commands/commands.h"
#include "app/graph_editing/graph_controller.h"
#include "app/integration/host_objects.h"
#include "app/integration/link_controller.h"
#include "app/application/test_frame_hook.h"
#include "object_model/commands.h"

class wxCmdLineParser;
class wxEvent;
class wxEvtHandler;
class wxKeyEvent;
class wxWindow;

namespace dorevezuvi {

class MainFrame;
class AuiDockArt;
class AuiToolBarArt;
class AuiTabArt;
class web_logger_t;
class integration_t;

std::string wx_to_utf8(const wxString& text);

// The panel kinds, in the order of the pane counters.
enum class pane_kind { attribute_editor, graph_view, render_view, library, outliner, browser, getting_started };

class app_manager_t final : public iface::i_event_handler_t,
                            public GraphEditor::i_graph_manager_t,
                            public iface::i_command_manager_t,
                            public link_controller_t,
                            public graph_controller_t {
public:
    explicit app_manager_t(wxEvtHandler* owner);
    app_manager_t(const app_manager_t&) = delete;
    app_manager_t& operator=(const app_manager_t&) = delete;

    // i_unknown_t
    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override;
    std::int32_t release() override;

    // i_event_handler_t: marks the project modified, then broadcasts the event
    void handle(const iface::iptr<iface::i_event_t>& event) override;
    void undo_command(const iface::iptr<iface::i_command_t>& command);

    // GraphEditor::i_graph_manager_t
    iface::iptr<GraphEditor::i_graph_t> root_graph() override;
    void fill_context_menu(wxWindow* panel, wxMenu* menu, const iface::iptr<GraphEditor::i_graph_t>& graph,
                           const iface::iptr<GraphEditor::i_pickable_t>& picked) override;
    bool can_connect(const iface::iptr<GraphEditor::i_graph_t>&, const iface::iptr<GraphEditor::i_connection_point_t>&,
                     const iface::iptr<GraphEditor::i_connection_point_t>&) override;
    GraphEditor::item_set& selection() override { return state_->selection; }
    std::array<float, 4> item_colour(const iface::iptr<GraphEditor::i_item_t>& item) override;
    std::string item_caption(const iface::iptr<GraphEditor::i_item_t>& item) override;
    std::string item_name(const iface::iptr<GraphEditor::i_item_t>& item) override;
    // the 64 by 64 list of the graph canvas
    GraphEditor::icon_list_t* icon_list() override { return icon_list(64, 64).get(); }
    int icon_index(GraphEditor::icon_list_t* icons, const iface::iptr<GraphEditor::i_item_t>& item) override;
    // The node-type icons at one size, made on the first request for it and kept.
    std::shared_ptr<GraphEditor::icon_list_t>& icon_list(int width, int height);

    // iface::i_command_manager_t
    void execute(const iface::iptr<iface::i_command_t>& command) override { commands_.execute(command); }
    void execute_and_push(const iface::iptr<iface::i_command_t>& command) override { commands_.execute_and_push(command); }
    void push(const iface::iptr<iface::i_command_t>& command) override { commands_.push(command); }
    void clear() override { commands_.clear(); }
    void redo() override { commands_.redo(); }
    void undo() override { commands_.undo(); }

    // command_host_t
    iface::iptr<quorvel::api::i_quorvel_t> engine_root() override { return core_.engine_root; }
    iface::i_event_handler_t* event_handler() override { return this; }
    void broadcast_event(const iface::iptr<iface::i_event_t>& event) override;
    void set_selection(const GraphEditor::item_set& items) override;

    // --- process set-up, command line, start-up, exit (the application object's hooks)
    void init_runtime();
    void on_init_cmd_line(wxCmdLineParser& parser);
    bool on_cmd_line_parsed(wxCmdLineParser& parser);
    bool on_init();
    void on_exit();
    void shutdown();
    void shutdown_link_and_engine();
    bool filter_assert(const wxString& function, const wxString& condition) const;
    int filter_event(wxEvent& event);
    // Hands a key the views own to its view: true when it did.
    bool route_view_key(wxKeyEvent& key);
    void run_mode();

    // --- project operations
    void new_project();
    void open_project(const wxString& path);
    void import_model(const wxString& path);
    void save_project(const wxString& path);
    // The same, answering whether the file was written.
    bool save_project_checked(const wxString& path);
    void resume_renderers();
    void update_renderers();
    void zoom_all_renderers();

    // --- the Edit and Select menus' operations on the selection and visibility
    void hide_selected();
    void unhide_all();
    void parent_selected();
    void select_none();
    void select_geometry();
    void select_instance();
    void select_transform();
    void select_parent();
    void select_child();

    // --- the host link's requests on the user-interface thread
    // A host project replaces the project: made new, the root installed, the host objects handed to the link.
    void on_host_project(const iface::iptr<GraphEditor::i_graph_t>& project_root,
                         const iface::iptr<GraphEditor::i_node_t>& host_mesh_node,
                         const material_number_map_t& material_numbers, const camera_node_map_t& camera_nodes);
    // A scene from the host merged into the project; a scene that is refused leaves the project as it was.
    // Merges a scene from the host; returns why it was not taken, empty when it was.
    std::string on_host_scene(const iface::iptr<QuorvelIntegration::i_model_object_t>& model_object);

    // link_controller_t
    wxEvtHandler* link_event_target() override;
    bool project_modified() const override { return modified_; }
    std::vector<iface::iptr<GraphEditor::i_node_t>> renderer_nodes() override
    {
        return {renderers_.begin(), renderers_.end()};
    }
    void log_line(const std::string& text) override;

    // --- panels
    void register_panel(wxWindow* panel) { panels_.insert(panel); }
    void unregister_panel(wxWindow* panel) { panels_.erase(panel); }
    template <class Panel, class Action>
    void for_each_panel(Action&& action);
    void new_attribute_editor();
    void new_graph_view();
    void new_render_view();
    void new_library_view();
    void new_outliner();
    void new_browser();
    void show_getting_started();
    // The dark art of docking managers, tool bars and notebooks, owned by whoever installs it.
    AuiDockArt* new_aui_dock_art();
    AuiToolBarArt* new_aui_tool_bar_art();
    AuiTabArt* new_aui_tab_art();

    // --- accessors
    any_map& get_settings() { return settings_; }
    any_map& get_options() { return options_; }
    std::shared_ptr<web_logger_t>& get_web_logger() { return web_logger_; }
    iface::iptr<iface::i_object_factory_t> get_object_factory() { return core_.object_factory; }
    // The engine root, with a reference for the caller (empty before start-up bound the core).
    iface::iptr<quorvel::api::i_quorvel_t> get_core() { return core_.engine_root; }
    iface::iptr<iface::i_object_factory_t> get_core_registry() { return core_.core_registry; }
    // The cursor rule of a drag: the cursor for the window under the pointer, or null when the state is
    // no drag (the cursor then stays).
    const wxCursor* drag_cursor(wxWindow* under) const;
    void update_drag_cursor(wxWindow* under);
    // Ends a drag where the left button was released: the capture and the normal cursor come back and
    // the state returns to idle however the drop goes.
    void drop_library_items(wxWindow* under);
    // Library node files written through this controller: `target` a file, or a folder where a new file
    // is named after what it holds; `written` receives the path. "Can't open file!" when it cannot be written.
    void save_to_library_file(const std::string& target, const GraphEditor::item_set& items, std::string& written,
                              bool recentre);
    void save_to_library(const std::string& target, const GraphEditor::item_set& items, bool recentre);
    std::vector<int>& menu_ids() { return menu_ids_; }
    const wxCursor& normal_cursor() const { return cursor_normal_; }
    void set_state(std::shared_ptr<app_status_t> state) { state_ = std::move(state); }

    // graph_controller_t
    std::shared_ptr<app_status_t>& status() override { return state_; }
    iface::iptr<iface::i_object_factory_t> core_registry() override { return core_.core_registry; }
    bool can_delete(const GraphEditor::item_set& items) override;
    void capture_mouse() override;
    node_set& renderer_set() override { return renderers_; }
    node_set& output_list_set() override { return output_lists_; }
    void message_box(const std::string& text, const std::string& caption) override;
    MainFrame* main_frame() const { return main_frame_; }
    void set_main_frame(MainFrame* frame) { main_frame_ = frame; }
    bool modified() const { return modified_; }
    // Whether the next save under the current file name first keeps the file there as its ".bak".
    bool backup_on_save() const { return !saved_over_.count(canonical_path(file_name_)); }
    const wxString& file_name() const { return file_name_; }
    bool has_host_link() const { return bool(host_link_); }
    integration_t* host_link() const { return host_link_.get(); }
    wxFileHistory& file_history() { return *file_history_; }
    const std::set<wxWindow*>& panels() const { return panels_; }
    const std::filesystem::path& app_folder() const { return app_folder_; }
    const std::filesystem::path& settings_folder() const { return settings_folder_; }
    const std::filesystem::path& tmp_folder() const { return tmp_folder_; }
    std::ostream& log() { return log_; }
    // Opens the application log, "quorvelrt.log" in the user folder's tmp folder, anew.
    bool open_log();
    std::uint64_t pane_counter(pane_kind kind) const { return pane_counters_[std::size_t(kind)]; }
    const std::set<iface::iptr<GraphEditor::i_node_t>, GraphEditor::by_pointer<GraphEditor::i_node_t>>& renderers() const
    {
        return renderers_;
    }
    const command_manager_t& command_manager() const { return commands_; }
    // command_host_t: the registry new nodes are made through, and the undo and redo stacks
    iface::iptr<iface::i_object_factory_t> object_factory() override { return get_object_factory(); }
    command_manager_t& command_manager() override { return commands_; }
    int fsaa_samples() const { return fsaa_samples_; }
    const wxString& version_text() const { return version_text_; }

    // Start-up pieces that tests drive alone.
    bool find_app_folder(const std::filesystem::path& executable_folder);
    void set_start_folder(const std::filesystem::path& folder) { start_folder_ = folder; }
    void set_user_folders(const std::filesystem::path& documents);
    bool bind_render_core(std::uint32_t level);
    void load_settings();
    // The five panels of the mode's default layout in the main window, which is sized to the display.
    void create_default_panels();
    // A notice of the start-up: shown at once, except in integration mode, where the link must answer its
    // plug-in first (a plug-in stops a program that does not answer in time); it then follows the start.
    void start_up_notice(std::function<void()> notice);
    void show_start_up_notices();
    void set_window_title();

private:
    ~app_manager_t() override;

    void after_load(bool opened);
    void remove_from_history(const wxString& path);
    std::filesystem::path resolve(const wxString& path) const;
    // The canonical path of the file a path names: one path for every way of naming it (relative, through links).
    std::filesystem::path canonical_path(const wxString& path) const;
    wxString pane_name(const char* prefix, pane_kind kind);
    void open_panel(pane_kind kind);
    wxWindow* make_panel(pane_kind kind, wxWindow* parent, bool own_window);
    static void put_into_frame(wxWindow* frame, wxWindow* panel);

    std::shared_ptr<tbb::global_control> task_scheduler_;
    std::atomic<std::int32_t> ref_count_{0};
    wxEvtHandler* owner_;
    MainFrame* main_frame_ = nullptr;
    std::filesystem::path app_folder_, user_folder_, projects_folder_, user_libraries_folder_, render_output_folder_,
        standard_library_folder_, settings_folder_, tmp_folder_, start_folder_;
    any_map options_;
    any_map settings_;
    std::shared_ptr<web_logger_t> web_logger_;
    iface::iptr<GraphEditor::i_graph_t> project_root_;
    core_binding_t core_;
    std::shared_ptr<app_status_t> state_;
    std::set<iface::iptr<GraphEditor::i_node_t>, GraphEditor::by_pointer<GraphEditor::i_node_t>> renderers_;
    std::set<iface::iptr<GraphEditor::i_node_t>, GraphEditor::by_pointer<GraphEditor::i_node_t>> output_lists_;
    wxString file_name_;
    int fsaa_samples_ = 0;
    command_manager_t commands_;
    std::atomic<bool> modified_{false}; // read by the host link's listener
    // The files this project was saved over since it was made, opened or imported: the first save over each
    // kept the file as it was in its ".bak", which later saves leave alone.
    std::set<std::filesystem::path> saved_over_;
    std::array<std::uint64_t, 7> pane_counters_{};
    std::set<wxWindow*> panels_;
    wxCursor cursor_normal_, cursor_dragging_nodes_, cursor_dragging_nodes_unavailable_, cursor_dragging_image_,
        cursor_dragging_image_unavailable_;
    std::shared_ptr<wxFileHistory> file_history_;
    std::ofstream log_;
    std::mutex log_lock_;
    std::shared_ptr<integration_t> host_link_;
    std::vector<std::function<void()>> start_up_notices_;
    wxString version_text_;
    test_frame_hook_t test_frame_;
    std::vector<int> menu_ids_; // reused by every build of the graph menus
    std::map<std::pair<int, int>, std::shared_ptr<GraphEditor::icon_list_t>> icon_lists_;
};

template <class Panel, class Action>
void app_manager_t::for_each_panel(Action&& action)
{
    // A snapshot: a handler may open or close panels; a window closed meanwhile is skipped.
    const std::vector<wxWindow*> snapshot(panels_.begin(), panels_.end());
    for (wxWindow* window : snapshot) {
        if (!panels_.count(window))
            continue;
        if (auto* panel = dynamic_cast<Panel*>(window))
            action(panel);
    }
}

} // namespace dorevezuvi
