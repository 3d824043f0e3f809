// The library panel: a tree of library folders (the read-only standard library and the user libraries)
// beside a thumbnail grid of the library node files of the selected folder. Its construction brings files
// of older versions up to date once per program version and records which kinds of node every folder
// holds; its tools make user libraries and folders, delete folders and open the user libraries on the
// desktop; the tree's menu imports folders of images as texture and environment items.
#pragma once

#include "app/LibraryPanel/DataViewTreeStore.h"

#include <filesystem>
#include <memory>
#include <string>

#include <wx/dataview.h>
#include <wx/splitter.h>

#include "app/GraphEditor/icon_list.h"
#include "app/GraphEditor/interfaces.h"
#include "app/LibraryPanel/library_folders.h"
#include "app/LibraryPanel/library_import.h"
#include "app/LibraryPanel/wxThumbnailCtrl/wxQVNThumbnailItem.h"
#include "app/LibraryPanel/wxThumbnailCtrl/wxThumbnailCtrl.h"
#include "app/main_window/panel_layouts.h"
#include "app/main_window/usable_pane.h"
#include "object_model/commands.h"
#include "object_model/object.h"

namespace OstrandWidgets {
class OstraScrollBar;
}

namespace dorevezuvi {

class app_manager_t;
class LibraryPanel;
class panel_title_bar_t;

// The ids of the tree's import commands, taken once at program start.
int id_import_textures();
int id_import_environments();

class LibraryTreeItemData : public wxClientData {
public:
    LibraryTreeItemData(const wxString& path, bool readOnly) : m_path(path), m_readOnly(readOnly) {}
    wxString m_path;
    bool m_readOnly;
};

// The folder half of the panel.
class LibraryTreeCtrl : public wxDataViewTreeCtrl {
public:
    LibraryTreeCtrl(wxWindow* parent, LibraryPanel* panel, const wxString& standard, const wxString& user);
    ~LibraryTreeCtrl() override;

    // Adds the folder and its subfolders (".svn" and absent paths add nothing: an invalid item).
    wxDataViewItem add_folder(const wxDataViewItem& parent, const wxString& path, bool readOnly);
    int get_folder_icon(const wxString& path) const;
    LibraryTreeItemData* data_of(const wxDataViewItem& item) const;
    // The folder's new label, as the in-place editor would store it; renames on disk (used by the
    // value-changed notification and by tests).
    void rename_folder(const wxDataViewItem& item, const wxString& label);
    // The entries of the context menu for the current selection: none on a read-only folder.
    void fill_context_menu(wxMenu& menu) const;

private:
    void on_start_editing(wxDataViewEvent& event);
    void on_value_changed(wxDataViewEvent& event);
    void on_context_menu(wxDataViewEvent& event);
    void rewrite_paths_below(const wxDataViewItem& item, const wxString& old_path, const wxString& new_path);
    wxDataViewItem add_folder_once(const wxDataViewItem& parent, const wxString& path, bool readOnly,
                                   visited_folders_t& visited);

    LibraryPanel* m_panel;
    std::shared_ptr<GraphEditor::icon_list_t> m_icons;
    bool m_restoring = false;
};

// The item half of the panel: library files as thumbnails; rename, delete and drag.
class LibraryListCtrl : public wxThumbnailCtrl {
public:
    LibraryListCtrl(wxWindow* parent, LibraryPanel* panel);
    ~LibraryListCtrl() override;
    LibraryPanel* panel() const { return m_panel; }

    void on_rename_item(wxCommandEvent& event);
    void on_delete_item(wxCommandEvent& event);
    void on_delete_all_items(wxCommandEvent& event);
    void on_item_left_down(wxThumbnailEvent& event);
    void on_item_right_down(wxThumbnailEvent& event);
    // The context menu that a right press at `index` opens (tests read it).
    void fill_context_menu(wxMenu& menu, int index) const;
    // The rename with the typed text (the dialog's answer).
    void rename_item(int n, const wxString& typed);

    static int id_rename_item();
    static int id_delete_item();
    static int id_delete_all_items();

private:
    LibraryPanel* m_panel;
};

class LibraryPanel final : public LibraryPanelGUI, public usable_pane_t {
public:
    LibraryPanel(wxWindow* parent, app_manager_t* controller, app_manager_t* event_handler, const wxString& standard_library,
                 const wxString& user_libraries, bool floating);
    ~LibraryPanel() override;
    // its tool bar, three rows of the folders and the top of the thumbnails beside them
    wxSize usable_size() const override { return usable_below({m_toolBar}, 240, 60); }

    // --- what the tree, the list and the controller ask
    void refresh_items();
    void rescan_selected_folder();
    static void show_read_only_error();
    bool is_selection_read_only() const;
    const wxString& get_selected_folder() const;
    int hit_test_item(const wxPoint& point) const;
    wxThumbnailItem* get_item(int n) const;
    // Saves dropped nodes (or, when there are none, those of the dragged library file) into the current
    // folder; refused with the read-only message on a read-only one.
    bool save_dropped_nodes(const GraphEditor::item_set& items, const std::string& library_file = {});
    // Rewrites the thumbnail of the item at a list point from a dropped image.
    bool replace_dropped_thumbnail(const wxPoint& list_point, const wxImage& image);

    const folder_interface_map& folder_interfaces() const { return m_folderInterfaces; }
    const wxString& standard_library_folder() const { return m_standardLibrary; }
    const wxString& user_libraries_folder() const { return m_userLibraries; }
    app_manager_t* controller() const { return m_controller; }
    iface::i_event_handler_t* event_handler() const;
    LibraryTreeCtrl* tree() const { return m_tree; }
    LibraryListCtrl* list() const { return m_list; }
    DataViewRowScroller* tree_rows() const { return m_treeRows.get(); }
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    // the frame tools and the drag by the tool bar; none while docked
    const panel_title_bar_t* title_bar() const { return m_titleBar.get(); }

    // --- commands
    void on_new_user_library(wxCommandEvent& event);
    void on_new_folder(wxCommandEvent& event);
    void on_delete_folder(wxCommandEvent& event);
    void on_share(wxCommandEvent& event);
    void on_import_textures(wxCommandEvent& event);
    void on_import_environments(wxCommandEvent& event);
    void on_folder_selected(wxDataViewEvent& event);

    // The importers: the walk, and what each kind makes of one image.
    class importer_t : public image_import_walk_t {
    public:
        importer_t(app_manager_t* controller, const std::filesystem::path& source, const std::filesystem::path& target)
            : image_import_walk_t(source, target), m_controller(controller)
        {
        }
        virtual void import_file() = 0;

    protected:
        app_manager_t* m_controller;
    };
    class texture_importer_t final : public importer_t {
    public:
        using importer_t::importer_t;
        void import_file() override;
    };
    class environment_importer_t final : public importer_t {
    public:
        using importer_t::importer_t;
        void import_file() override;
    };
    // Runs an import from `source` into the current folder, with the progress dialog (tests call it with
    // a chosen folder; the commands ask for one first).
    void run_import(importer_t& importer, const wxString& title);

private:
    void update_libraries();
    void scan_libraries();
    std::string folder_of(const wxString& path) const;

    app_manager_t* m_controller;
    iface::iptr<iface::i_event_handler_t> m_eventHandler;
    wxString m_standardLibrary, m_userLibraries;
    folder_interface_map m_folderInterfaces;
    bool m_floating;
    std::unique_ptr<panel_title_bar_t> m_titleBar;
    wxSplitterWindow* m_splitter = nullptr;
    LibraryTreeCtrl* m_tree = nullptr;
    LibraryListCtrl* m_list = nullptr;
    OstrandWidgets::OstraScrollBar* m_treeScrollBar = nullptr;
    OstrandWidgets::OstraScrollBar* m_listScrollBar = nullptr;
    std::unique_ptr<DataViewRowScroller> m_treeRows; // goes before the tree
};

} // namespace dorevezuvi
