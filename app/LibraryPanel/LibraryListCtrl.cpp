// The library item list and its items.
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/textdlg.h>

#include "app/GraphEditor/events.h"
#include "app/LibraryPanel/LibraryPanel.h"
#include "app/application/app_manager.h"
#include "app/application/message_box.h"
#include "app/library/library_thumbnail.h"

namespace fs = std::filesystem;

namespace dorevezuvi {

namespace {

// Paths and control text convert through UTF-8 in both directions, so a name with accented letters
// that goes out to the rename dialog comes back as the same bytes where narrow paths are UTF-8.
fs::path to_path(const wxString& text) { return fs::path(text.utf8_string()); }
wxString to_text(const fs::path& path) { return wxString::FromUTF8(path.string()); }

struct list_ids_t {
    int rename = wxNewId(), remove = wxNewId(), remove_all = wxNewId();
};
// The function-local static draws the three ids on the first call, so a caller in another file's
// static initialisation still gets finished values, and later calls return the same ones.
const list_ids_t& list_ids()
{
    static const list_ids_t ids;
    return ids;
}
// Binding this reference forces the ids to be drawn while the program's statics are set up, not
// when a list is first made.
const list_ids_t& list_ids_at_start = list_ids();

} // namespace

int LibraryListCtrl::id_rename_item() { return list_ids().rename; }
int LibraryListCtrl::id_delete_item() { return list_ids().remove; }
int LibraryListCtrl::id_delete_all_items() { return list_ids().remove_all; }

LibraryListCtrl::LibraryListCtrl(wxWindow* parent, LibraryPanel* panel)
    : wxThumbnailCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0xE0), m_panel(panel)
{
    SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_MENU, &LibraryListCtrl::on_rename_item, this, id_rename_item());
    Bind(wxEVT_MENU, &LibraryListCtrl::on_delete_item, this, id_delete_item());
    Bind(wxEVT_MENU, &LibraryListCtrl::on_delete_all_items, this, id_delete_all_items());
    Bind(wxEVT_THUMB_LEFT_DOWN, &LibraryListCtrl::on_item_left_down, this);
    Bind(wxEVT_THUMB_RIGHT_DOWN, &LibraryListCtrl::on_item_right_down, this);
}

LibraryListCtrl::~LibraryListCtrl() = default;

void LibraryListCtrl::on_rename_item(wxCommandEvent&)
{
    const int n = GetFocusItem();
    const auto item = GetItem(n);
    if (!item)
        return;
    // The dialog starts from the bare name, as `rename_item` adds the extension itself: "Oak.qvn"
    // is offered as "Oak".
    const wxString stem = to_text(to_path(item->m_filename).stem());
    wxTextEntryDialog dialog(this, wxGetTranslation("New name:"), wxGetTranslation("Rename..."), stem,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() == wxID_OK)
        rename_item(n, dialog.GetValue());
}

void LibraryListCtrl::rename_item(int n, const wxString& typed)
{
    const auto item = GetItem(n);
    if (!item)
        return;
    const fs::path old_path = to_path(item->m_filename);
    const std::string name = typed.utf8_string();
    // An unchanged name ends quietly, before any check could complain about it.
    if (name == old_path.stem().string())
        return;
    if (const auto refused = refuse_typed_name(name)) {
        show_message(*refused, wxGetTranslation("Error").utf8_string(), message_ok | message_centre);
        return;
    }
    // The extension is appended, not swapped in with `replace_extension`, which would cut a name
    // at its last dot: "Oak 1.5" becomes "Oak 1.5.qvn", not "Oak 1.qvn".
    const fs::path new_path = old_path.parent_path() / (name + ".qvn");
    std::error_code error;
    // On a file system that ignores case, renaming "oak" to "Oak" finds the old file under the new
    // name; `equivalent` recognises it as the same file and lets the rename go on.
    if (fs::exists(new_path, error) && !fs::equivalent(new_path, old_path, error)) {
        show_message(wxGetTranslation("Can't rename, a file with the same name already exists").utf8_string(),
                     wxGetTranslation("Error").utf8_string(), message_ok | message_centre);
        return;
    }
    fs::rename(old_path, new_path);
    // The entry is rebuilt from the new path, not edited. Append puts it last, so the sort is
    // needed to bring it to its place, and `n` no longer refers to it afterwards.
    Delete(n);
    Append(wxQVNThumbnailItem::for_file(new_path));
    Sort();
}

void LibraryListCtrl::on_delete_item(wxCommandEvent&)
{
    const int n = GetFocusItem();
    const auto item = GetItem(n);
    if (!item)
        return;
    if (show_message(wxGetTranslation("Are you sure you want to permanently delete this item?").utf8_string(),
                     wxGetTranslation("Delete Item").utf8_string(), message_yes_no) != message_yes)
        return;
    std::error_code error;
    // The entry leaves the list only once its file is gone from disk.
    if (fs::remove(to_path(item->m_filename), error) && !error)
        Delete(n);
    else
        ShowPermissionError();
}

void LibraryListCtrl::on_delete_all_items(wxCommandEvent&)
{
    if (m_panel->is_selection_read_only())
        return;
    if (show_message(wxGetTranslation("Are you sure you want to permanently delete ALL items?").utf8_string(),
                     wxGetTranslation("Delete All Items").utf8_string(), message_yes_no) != message_yes)
        return;
    for (const auto& entry : fs::directory_iterator(to_path(m_panel->get_selected_folder()))) {
        std::error_code error;
        // Only library files directly in the folder go; subfolders and files of other kinds stay.
        if (entry.is_directory(error) || !is_library_file_name(entry.path()))
            continue;
        if (!fs::remove(entry.path(), error) || error) {
            ShowPermissionError();
            return;
        }
    }
    Clear();
}

void LibraryListCtrl::fill_context_menu(wxMenu& menu, int index) const
{
    // A menu left empty here is what keeps the single-item commands away from a read-only folder,
    // since their handlers do not ask again.
    if (m_panel->is_selection_read_only() || GetCount() == 0)
        return;
    // An index of -1 means the press hit no item, so only the command for the whole folder is
    // offered.
    if (index != -1 && GetFocusItem() != -1) {
        menu.Append(id_rename_item(), wxGetTranslation("Rename Item"));
        menu.AppendSeparator();
        menu.Append(id_delete_item(), wxGetTranslation("Delete Item"));
    }
    menu.Append(id_delete_all_items(), wxGetTranslation("Delete All Items"));
}

void LibraryListCtrl::on_item_right_down(wxThumbnailEvent& event)
{
    wxMenu menu;
    fill_context_menu(menu, event.GetIndex());
    PopupMenu(&menu, ScreenToClient(wxGetMousePosition()));
}

void LibraryListCtrl::on_item_left_down(wxThumbnailEvent& event)
{
    // the item the press hit-tested (the pointer may have moved on since)
    const int n = event.GetIndex();
    if (n < 0)
        return;
    // The cast gives null both for a missing item and for one of another class, so one test covers
    // the two.
    const auto* item = dynamic_cast<const wxQVNThumbnailItem*>(GetItem(n).get());
    if (!item || !m_panel->event_handler())
        return;
    // The event carries an empty node set and the file's path, the pairing that
    // `LibraryPanel::save_dropped_nodes` resolves by loading the file. The cast picks the
    // interface base that the counted pointer holds.
    const iface::iptr<iface::i_event_t> drag(static_cast<iface::i_event_t*>(
        new GraphEditor::drag_nodes_event_t(this, nullptr, GraphEditor::item_set{}, item->m_filename.utf8_string())));
    m_panel->event_handler()->handle(drag);
}

} // namespace dorevezuvi
