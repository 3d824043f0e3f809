// The library folder tree.
#include <wx/menu.h>

#include "app/LibraryPanel/DataViewTreeStore.h"
#include "app/LibraryPanel/LibraryPanel.h"
#include "app/application/app_manager.h"
#include "app/application/message_box.h"
#include "app/main_window/window_ids.h"

namespace fs = std::filesystem;

namespace dorevezuvi {

namespace {

// Together with to_text, carries names between wxString and fs::path as UTF-8, so non-ASCII folder
// names survive the round trip where narrow paths are UTF-8.
fs::path to_path(const wxString& text) { return fs::path(text.utf8_string()); }
wxString to_text(const fs::path& path) { return wxString::FromUTF8(path.string()); }

} // namespace

// The panel's controller, library paths and folder interfaces must be ready before this runs,
// because add_folder reads them through the panel to choose icons. The store, the column and the
// image list are set up before the first folder is added.
LibraryTreeCtrl::LibraryTreeCtrl(wxWindow* parent, LibraryPanel* panel, const wxString& standard, const wxString& user)
    : wxDataViewTreeCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_NO_HEADER | wxBORDER_NONE),
      m_panel(panel)
{
    SetBackgroundColour(parent->GetBackgroundColour());
    SetForegroundColour(wxColour(200, 200, 200));
    // our store (text coloured by selection) and one column of our icon-and-text renderer
    auto* store = new DataViewTreeStore(this);
    AssociateModel(store);
    // AssociateModel took its own reference; dropping the creator's leaves the control as the
    // store's owner.
    store->DecRef();
    // wxDataViewTreeCtrl makes a default column of its own, which would otherwise stand beside
    // ours.
    ClearColumns();
    AppendColumn(new wxDataViewColumn(wxString(), new DataViewRenderer(), 0, wxCOL_WIDTH_DEFAULT,
                                      static_cast<wxAlignment>(0), 0));
    // the controller's 16 x 16 node-type pictures, shared for the tree's life; the tree does not own them
    m_icons = panel->controller()->icon_list(16, 16);
    if (m_icons && m_icons->image_list)
        SetImageList(m_icons->image_list.get());

    const wxDataViewItem root = add_folder(wxDataViewItem(), standard, true);
    if (root.IsOk()) {
        // The root is the fallback selection; a direct child labelled exactly "Materials" replaces
        // it, since the control is single-selection.
        Select(root);
        for (int i = 0; i < GetChildCount(root); ++i) {
            const wxDataViewItem child = GetNthChild(root, static_cast<unsigned>(i));
            if (GetItemText(child) == "Materials") {
                Select(child);
                break;
            }
        }
        Expand(root);
    }
    std::error_code error;
    // Each directory directly under the user folder becomes a writable top-level library, and
    // loose files are passed over. If the folder can't be opened, the iterator starts at the end
    // and nothing is added.
    for (fs::directory_iterator it(to_path(user), error), end; !error && it != end; it.increment(error)) {
        std::error_code status;
        if (it->is_directory(status))
            add_folder(wxDataViewItem(), to_text(it->path()), false);
    }

    Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, &LibraryTreeCtrl::on_start_editing, this);
    // Handled without Skip, so the event stops here and does not travel up to the parent windows.
    Bind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, [](wxDataViewEvent&) {});
    Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &LibraryTreeCtrl::on_value_changed, this);
    Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &LibraryTreeCtrl::on_context_menu, this);
    // Skip lets wxDataViewTreeCtrl's own handlers for expanding and collapsing run as well.
    Bind(wxEVT_DATAVIEW_ITEM_EXPANDED, [](wxDataViewEvent& event) { event.Skip(); });
    Bind(wxEVT_DATAVIEW_ITEM_COLLAPSED, [](wxDataViewEvent& event) { event.Skip(); });
}

LibraryTreeCtrl::~LibraryTreeCtrl()
{
    // The base class outlives m_icons during destruction, so its plain pointer to the image list
    // is cleared first.
    if (m_icons)
        SetImageList(nullptr);
}

LibraryTreeItemData* LibraryTreeCtrl::data_of(const wxDataViewItem& item) const
{
    return item.IsOk() ? dynamic_cast<LibraryTreeItemData*>(GetItemData(item)) : nullptr;
}

wxDataViewItem LibraryTreeCtrl::add_folder(const wxDataViewItem& parent, const wxString& path, bool readOnly)
{
    // Loop detection lasts for one call: the same folder can still be added again by a later one.
    visited_folders_t visited;
    return add_folder_once(parent, path, readOnly, visited);
}

wxDataViewItem LibraryTreeCtrl::add_folder_once(const wxDataViewItem& parent, const wxString& path, bool readOnly,
                                                visited_folders_t& visited)
{
    const fs::path folder = to_path(path);
    std::error_code error;
    if (!fs::exists(folder, error) || folder.filename() == ".svn")
        return wxDataViewItem();
    // the icon list is the controller's; without one the folders show no picture
    const int icon = m_icons && m_icons->image_list ? get_folder_icon(path) : -1;
    const wxDataViewItem item = AppendContainer(parent, to_text(folder.filename()), icon, -1,
                                                new LibraryTreeItemData(path, readOnly));
    // a folder reached again through a link (a loop) is shown but not entered again
    if (!visited.enter(folder))
        return item;
    // is_directory follows links, so linked folders are listed too. Its separate error code means
    // that an entry that can't be examined is skipped without ending the loop.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind))
            add_folder_once(item, to_text(it->path()), readOnly, visited);
    }
    return item;
}

int LibraryTreeCtrl::get_folder_icon(const wxString& path) const
{
    return folder_icon_for(to_path(path), to_path(m_panel->standard_library_folder()),
                           to_path(m_panel->user_libraries_folder()), m_panel->folder_interfaces());
}

void LibraryTreeCtrl::on_start_editing(wxDataViewEvent& event)
{
    // This tests the selected folder, not the event's item; rename_folder checks the item's own
    // read-only flag again.
    if (m_panel->is_selection_read_only())
        event.Veto();
}

void LibraryTreeCtrl::on_value_changed(wxDataViewEvent& event)
{
    // The store already holds the typed label at this point. m_restoring marks label changes made
    // by rename_folder itself, which would otherwise start another rename.
    if (!m_restoring)
        rename_folder(event.GetItem(), GetItemText(event.GetItem()));
}

void LibraryTreeCtrl::rename_folder(const wxDataViewItem& item, const wxString& label)
{
    LibraryTreeItemData* data = data_of(item);
    if (!data || data->m_readOnly)
        return;
    const fs::path old_path = to_path(data->m_path);
    // After an in-place edit the tree already shows the refused text, so the folder's name on disk
    // is put back before the message appears.
    const auto restore = [&](const wxString& message) {
        m_restoring = true;
        SetItemText(item, to_text(old_path.filename()));
        m_restoring = false;
        show_message(wxGetTranslation(message).utf8_string(), wxGetTranslation("Error").utf8_string(),
                     message_ok | message_centre);
    };
    const std::string typed = label.utf8_string();
    if (typed.empty()) // the parent itself exists: a name already in use
        return restore("Can't rename, a folder with the same name already exists");
    if (const auto refused = refuse_typed_name(typed))
        return restore(wxString::FromUTF8(*refused));
    const fs::path new_path = old_path.parent_path() / typed;
    std::error_code error;
    // An existing target is accepted when it is the same folder, as when only letter case changes
    // on a case-insensitive file system. An unchanged name also passes here and ends at the next
    // test.
    if (fs::exists(new_path, error) && !fs::equivalent(new_path, old_path, error))
        return restore("Can't rename, a folder with the same name already exists");
    if (new_path == old_path)
        return;
    fs::rename(old_path, new_path);
    data->m_path = to_text(new_path);
    // After an in-place edit the label already matches; a direct call still has to write it.
    if (GetItemText(item) != label) {
        m_restoring = true;
        SetItemText(item, label);
        m_restoring = false;
    }
    // Items below store full paths, so they would still point into the old folder.
    rewrite_paths_below(item, to_text(old_path), to_text(new_path));
}

// With "/lib/Wood" renamed to "/lib/Stone", "/lib/Wood/Oak" loses its first 9 characters and
// becomes "/lib/Stone/Oak". The "/" added to the prefix keeps a path such as "/lib/Woodland" from
// matching.
void LibraryTreeCtrl::rewrite_paths_below(const wxDataViewItem& item, const wxString& old_path, const wxString& new_path)
{
    for (int i = 0; i < GetChildCount(item); ++i) {
        const wxDataViewItem child = GetNthChild(item, static_cast<unsigned>(i));
        if (LibraryTreeItemData* data = data_of(child))
            if (data->m_path.StartsWith(old_path + "/"))
                data->m_path = new_path + data->m_path.Mid(old_path.length());
        rewrite_paths_below(child, old_path, new_path);
    }
}

void LibraryTreeCtrl::fill_context_menu(wxMenu& menu) const
{
    if (m_panel->is_selection_read_only())
        return;
    // The chosen command is sent to the tree first and, if not handled there, goes up to its
    // parent windows.
    menu.Append(window_ids::new_library_folder, wxGetTranslation("New Folder"));
    menu.Append(window_ids::delete_library_folder, wxGetTranslation("Delete Folder"));
    menu.AppendSeparator();
    menu.Append(id_import_textures(), wxGetTranslation("Import Image Textures"));
    menu.Append(id_import_environments(), wxGetTranslation("Import Environments"));
}

void LibraryTreeCtrl::on_context_menu(wxDataViewEvent&)
{
    // PopupMenu returns only once the menu is closed, so a menu on the stack lives long enough.
    wxMenu menu;
    fill_context_menu(menu);
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}

} // namespace dorevezuvi
