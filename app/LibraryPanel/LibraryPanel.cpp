// The library panel: construction, the library update and scan, the tools and the importers.
#include "app/LibraryPanel/LibraryPanel.h"

#include <fstream>

#include <wx/busyinfo.h>
#include <wx/dirdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "app/LibraryPanel/panel_title_bar.h"
#include "app/application/app_manager.h"
#include "app/application/message_box.h"
#include "app/attribute_editor/icon_recolouring.h"
#include "app/commands/connections.h"
#include "app/library/library_node_file.h"
#include "app/library/library_thumbnail.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"
#include "app/pixel_conversion/display_image.h"
#include "app/pixel_conversion/texture_loader.h"
#include "core/api/ids.h"
#include "app/main_window/aui_art.h"
#include "widgets/ostra_scroll_bar.h"

namespace fs = std::filesystem;

namespace dorevezuvi {

namespace {

struct import_ids_t {
    int textures = wxNewId(), environments = wxNewId();
};
// Built on first use, so the ids are ready however the static initialisation of the files is
// ordered; the reference below makes sure that this happens at start-up.
const import_ids_t& import_ids()
{
    static const import_ids_t ids;
    return ids;
}
const import_ids_t& import_ids_at_start = import_ids();

std::string utf8(const wxString& text) { return text.utf8_string(); }
fs::path to_path(const wxString& text) { return fs::path(text.utf8_string()); }

// The update's surroundings in the panel: a progress dialog with Cancel, the question, and the rewrite of
// one outdated file through the controller.
class panel_update_host_t final : public library_update_host_t {
public:
    // Holds the controller by reference, so the host must not outlive it. The dialog does not
    // exist until `begin` is called, and `progress`, `confirm_cancel` and `finish` use it without
    // a test.
    explicit panel_update_host_t(app_manager_t& controller) : controller_(controller) {}
    // Closes the dialog when the update ends without reaching `finish`, for example through an
    // exception; after `finish` the pointer is null and this does nothing.
    ~panel_update_host_t() override { delete dialog_; }

    void begin(const std::string& title, int count) override
    {
        // A second `begin` without a `finish` between them replaces the dialog instead of leaking
        // the first one.
        delete dialog_;
        dialog_ = new wxProgressDialog(wxGetTranslation(title), wxEmptyString, count, nullptr,
                                       wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME |
                                           wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME);
    }
    bool progress(int value, const std::string& message) override
    {
        // The message arrives with the untranslated prefix "Processing: ", which is 12 characters
        // long. It is cut off and the translated prefix put in its place, so "Processing: Oak.qvn"
        // shows "Oak.qvn" after the local wording. A message shorter than 12 characters would make
        // `substr` throw. The result is false once Cancel has been pressed.
        return dialog_->Update(value, wxGetTranslation("Processing: ") + wxString::FromUTF8(message.substr(12)));
    }
    bool confirm_cancel() override
    {
        const bool yes = show_message(utf8(wxGetTranslation("Do you really want to cancel?")), utf8(wxGetTranslation("Question")),
                                      message_yes_no) == message_yes;
        // After Cancel the dialog stays in its cancelled state, and further updates would keep
        // reporting false; Resume clears that when the user decides to go on.
        if (!yes)
            dialog_->Resume();
        return yes;
    }
    void finish(bool interrupted, int count) override
    {
        // Reaching the maximum lets the auto-hide style close the dialog; an interrupted run skips
        // this so that it does not claim to be done.
        if (!interrupted)
            dialog_->Update(count, wxGetTranslation("Done"));
        delete dialog_;
        dialog_ = nullptr;
    }
    // Loads the file's nodes and saves them back to the same path, which brings the file to the
    // form the controller writes now.
    void rewrite(const fs::path& file) override
    {
        GraphEditor::item_set items;
        load_library_file(controller_.get_object_factory(), file.string(), items);
        wxImage old_thumbnail;
        // The old picture must be read before the save overwrites the file that holds it. It is
        // put back afterwards, so a picture the user chose survives the update; if none could be
        // read, the file keeps what the save gave it.
        read_library_thumbnail(file.string(), old_thumbnail);
        controller_.save_to_library(file.string(), items, true);
        if (old_thumbnail.IsOk())
            replace_library_thumbnail(file.string(), old_thumbnail);
    }

private:
    app_manager_t& controller_;
    wxProgressDialog* dialog_ = nullptr;
};

// Makes a bar whose width is fixed by the caller and whose height is left to the sizer. The parent
// window owns it, as with any wxWidgets child, so the panel's pointers to the bars are not to be
// deleted.
OstrandWidgets::OstraScrollBar* make_scroll_bar(wxWindow* parent, wxWindow* target, int width)
{
    auto* bar = new OstrandWidgets::OstraScrollBar(parent, true, target, true, wxID_ANY, wxDefaultPosition, wxSize(width, -1), 0, "scrollBar");
    bar->SetBackgroundColour(parent->GetBackgroundColour());
    bar->set_colours(wxColour(100, 100, 100), wxColour(0, 0, 0));
    return bar;
}

} // namespace

int id_import_textures() { return import_ids().textures; }
int id_import_environments() { return import_ids().environments; }

LibraryPanel::LibraryPanel(wxWindow* parent, app_manager_t* controller, app_manager_t* event_handler,
                           const wxString& standard_library, const wxString& user_libraries, bool floating)
    : LibraryPanelGUI(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 400), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_controller(controller), m_eventHandler(static_cast<iface::i_event_handler_t*>(event_handler)),
      m_standardLibrary(standard_library), m_userLibraries(user_libraries), m_floating(floating)
{
    SetDoubleBuffered(true);
    // The update comes before the scan, so the interface sets are read from files that have
    // already been rewritten. Both run before the tree exists and therefore use the two root
    // paths, not a selection.
    update_libraries();
    scan_libraries();
    // Set before the children are made, because each of them copies its background from here.
    SetBackgroundColour(wxColour(20, 20, 20));

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                      wxSP_LIVE_UPDATE | wxNO_BORDER | wxCLIP_CHILDREN, "splitter");
    m_splitter->SetBackgroundColour(GetBackgroundColour());
    auto* left = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    left->SetBackgroundColour(GetBackgroundColour());
    auto* left_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_tree = new LibraryTreeCtrl(left, this, m_standardLibrary, m_userLibraries);
    left_sizer->Add(m_tree, 1, wxEXPAND, 5);
    m_treeScrollBar = make_scroll_bar(left, m_tree, 10);
    // Kept as a member, the scroller is destroyed before the base window class destroys its
    // children, and so before the tree it works on.
    m_treeRows = std::make_unique<DataViewRowScroller>(m_tree, m_treeScrollBar);
    left_sizer->Add(m_treeScrollBar, 0, wxEXPAND | wxALL, 1);
    left->SetSizer(left_sizer);

    auto* right = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    right->SetBackgroundColour(GetBackgroundColour());
    auto* right_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_list = new LibraryListCtrl(right, this);
    right_sizer->Add(m_list, 1, wxEXPAND, 5);
    m_listScrollBar = make_scroll_bar(right, m_list, 9);
    right_sizer->Add(m_listScrollBar, 0, wxEXPAND | wxALL, 1);
    right->SetSizer(right_sizer);
    m_splitter->SplitVertically(left, right, 180);

    m_list->SetThumbnailImageSize(wxSize(128, 128));
    m_list->SetUnselectedThumbnailBackgroundColour(wxColour(20, 20, 20));
    m_list->SetFocussedSelectionColour(wxColour(120, 120, 120));
    m_list->SetSelectionColour(wxColour(120, 120, 120));
    m_list->SetTextColour(wxColour(200, 200, 200));
    m_list->SetSelectedTextColour(wxColour(255, 255, 255));
    m_list->SetExtraColour(wxColour(200, 200, 200));
    m_list->SetSpacing(0);
    GetSizer()->Add(m_splitter, 1, wxEXPAND, 5);

    // The title bar is made only for a floating panel; otherwise the pointer stays null, which the
    // destructor's `reset` accepts.
    if (m_floating)
        m_titleBar = std::make_unique<panel_title_bar_t>(this, m_toolBar);
    recolour_tools(*m_toolBar);
    m_toolBar->SetArtProvider(m_controller->new_aui_tool_bar_art());
    Layout();

    // The handlers are bound only now that both the tree and the list exist, since
    // `on_folder_selected` uses the two. A selection made during construction is thus not handled,
    // and the explicit `refresh_items` below fills the list for it.
    Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &LibraryPanel::on_folder_selected, this);
    Bind(wxEVT_TOOL, &LibraryPanel::on_new_user_library, this, window_ids::new_user_library);
    Bind(wxEVT_TOOL, &LibraryPanel::on_new_folder, this, window_ids::new_library_folder);
    Bind(wxEVT_TOOL, &LibraryPanel::on_delete_folder, this, window_ids::delete_library_folder);
    Bind(wxEVT_TOOL, &LibraryPanel::on_share, this, window_ids::library_share);
    Bind(wxEVT_MENU, &LibraryPanel::on_import_textures, this, id_import_textures());
    Bind(wxEVT_MENU, &LibraryPanel::on_import_environments, this, id_import_environments());
    refresh_items();
    // Registered last, so the controller never gets hold of a half-built panel from here.
    m_controller->register_panel(this);
}

LibraryPanel::~LibraryPanel()
{
    // Deregistered first, while all members are still alive; the title bar then goes while the
    // panel and its tool bar still exist.
    m_controller->unregister_panel(this);
    m_titleBar.reset();
}

iface::i_event_handler_t* LibraryPanel::event_handler() const { return m_eventHandler.get(); }

// Runs the library update when the version kept in the settings is not the current one. Three
// stored states are told apart: no entry counts as "0.0.0", an entry that is not a string counts
// as an empty version, and a string is compared as it stands. Only an exact match returns early.
void LibraryPanel::update_libraries()
{
    auto& settings = m_controller->get_settings();
    std::optional<std::string> stored;
    const auto found = settings.find(library_version_key);
    if (found != settings.end()) {
        // The pointer form of `any_cast` gives null for a value of another type, where the
        // reference form would throw.
        if (const auto* text = boost::any_cast<std::string>(&found->second))
            stored = *text;
        else
            stored = std::string(); // a value of another kind is no version: update
    }
    // Writes the entry but leaves `stored` empty, so the early return below cannot be taken and
    // the update runs. If it is then interrupted, the "0.0.0" left in the settings makes the next
    // panel try again.
    if (!stored)
        settings[library_version_key] = std::string("0.0.0");
    if (stored && *stored == library_version_text)
        return;
    panel_update_host_t host(*m_controller);
    std::string result;
    {
        // The inner block limits the edit scope to the update itself, so it is closed before the
        // new version is recorded.
        const edit_scope_t edit{m_controller->get_core()};
        result = check_library_version(stored ? stored : std::optional<std::string>("0.0.0"), to_path(m_standardLibrary),
                                       to_path(m_userLibraries), host, m_controller->log());
    }
    // The version is recorded only when the update reports having reached the current one. Any
    // other result leaves the old entry, and the check is repeated when a panel is next
    // constructed.
    if (result == library_version_text)
        settings[library_version_key] = result;
}

// Gathers the interface sets of both libraries into the one map `m_folderInterfaces`, reading each
// file through the lambda, which needs the object factory.
void LibraryPanel::scan_libraries()
{
    const auto factory = m_controller->get_object_factory();
    const auto read = [&factory](const fs::path& path, std::vector<iface::guid_set>& sets) {
        read_library_interface_sets(factory, path.string(), sets);
    };
    for (const wxString& root : {m_standardLibrary, m_userLibraries}) {
        std::error_code error;
        // The error-code overload reports a missing or unreadable root as false instead of
        // throwing, so a missing library is logged and the other one is still scanned.
        if (!fs::is_directory(to_path(root), error))
            m_controller->log() << "Library folder missing, listed empty: \"" << utf8(root) << "\"\n";
        scan_folder_interfaces(to_path(root), m_folderInterfaces, read);
    }
}

// --- queries

bool LibraryPanel::is_selection_read_only() const
{
    // No tree yet, no selection, or an item without data all count as read-only, so a caller that
    // asks here first changes nothing when there is no target folder.
    const LibraryTreeItemData* data = m_tree ? m_tree->data_of(m_tree->GetSelection()) : nullptr;
    return !data || data->m_readOnly;
}

const wxString& LibraryPanel::get_selected_folder() const
{
    // A reference is returned, so the empty answer needs an object that outlives the call. In the
    // other case the reference points into the tree item's data and is valid only as long as that
    // item.
    static const wxString none;
    const LibraryTreeItemData* data = m_tree ? m_tree->data_of(m_tree->GetSelection()) : nullptr;
    return data ? data->m_path : none;
}

void LibraryPanel::show_read_only_error()
{
    show_message(utf8(wxGetTranslation("The Standard Library cannot be modified, only user libraries can be.")),
                 utf8(wxGetTranslation("Error")), message_ok | message_centre);
}

int LibraryPanel::hit_test_item(const wxPoint& point) const
{
    int n = -1;
    // The point is in the list's own coordinates. The index set by the hit test is used only when
    // it reports a hit; otherwise the answer is -1.
    return m_list->HitTest(point, n) ? n : -1;
}

// The pointer is borrowed from the list. `refresh_items` replaces the items, so it should not be
// kept across a refresh.
wxThumbnailItem* LibraryPanel::get_item(int n) const { return m_list->GetItem(n).get(); }

// --- list filling

void LibraryPanel::refresh_items()
{
    wxBusyCursor busy;
    // Cleared before the selection is tested, so losing the selection leaves an empty list and not
    // the former folder's items.
    m_list->Clear();
    if (!m_tree->GetSelection().IsOk())
        return;
    // Repainting is held back while the items are added one by one. The early return above lies
    // before this call, so each Freeze meets its Thaw.
    m_list->Freeze();
    for (const fs::path& file : listed_library_files(to_path(get_selected_folder()))) {
        std::error_code error;
        // A listed file that no longer exists on disk is passed over instead of being shown as an
        // item.
        if (!fs::exists(file, error))
            continue;
        m_list->Append(wxQVNThumbnailItem::for_file(file));
    }
    m_list->Thaw();
    m_list->GetParent()->Layout();
}

void LibraryPanel::on_folder_selected(wxDataViewEvent& event)
{
    // An invalid item means that the selection was cleared: there is nothing to expand, but the
    // list must still be refreshed to become empty.
    if (event.GetItem().IsOk())
        m_tree->Expand(event.GetItem());
    refresh_items();
}

// Rebuilds the selected folder's branch from disk. Only directories become tree items, as the
// files are shown by the list, and the new items take over the folder's read-only state.
void LibraryPanel::rescan_selected_folder()
{
    const wxDataViewItem current = m_tree->GetSelection();
    const LibraryTreeItemData* data = m_tree->data_of(current);
    if (!data)
        return;
    // Both values are copied out first, so nothing below depends on the item's data while the
    // branch is being changed.
    const bool read_only = data->m_readOnly;
    const wxString path = data->m_path;
    m_tree->DeleteChildren(current);
    for (const auto& entry : fs::directory_iterator(to_path(path))) {
        std::error_code error;
        if (entry.is_directory(error))
            m_tree->add_folder(current, wxString::FromUTF8(entry.path().string()), read_only);
    }
    m_tree->Expand(current);
}

// --- tools

void LibraryPanel::on_new_user_library(wxCommandEvent&)
{
    // The folder is created on disk before it enters the tree, so a tree item is not made for a
    // folder that could not be created. The invalid item given as the parent puts the library at
    // the top level.
    const fs::path path = unique_folder_path(to_path(m_userLibraries), utf8(wxGetTranslation("UserLibrary")));
    fs::create_directory(path);
    m_tree->add_folder(wxDataViewItem(), wxString::FromUTF8(path.string()), false);
}

void LibraryPanel::on_new_folder(wxCommandEvent&)
{
    const wxDataViewItem current = m_tree->GetSelection();
    // Tested before the read-only question, which also answers yes when nothing is selected and
    // would then bring up the Standard Library message for no reason.
    if (!current.IsOk())
        return;
    if (is_selection_read_only()) {
        show_read_only_error();
        return;
    }
    const fs::path path = unique_folder_path(to_path(get_selected_folder()), utf8(wxGetTranslation("New Folder")));
    fs::create_directory(path);
    m_tree->add_folder(current, wxString::FromUTF8(path.string()), false);
    m_tree->Expand(current);
}

void LibraryPanel::on_delete_folder(wxCommandEvent&)
{
    const wxDataViewItem current = m_tree->GetSelection();
    if (!current.IsOk())
        return;
    if (is_selection_read_only()) {
        show_read_only_error();
        return;
    }
    if (show_message(utf8(wxGetTranslation("Are you sure you want to permanently delete this folder and all its content?")),
                     utf8(wxGetTranslation("Delete Folder")), message_yes_no) != message_yes)
        return;
    // The order matters: the path comes from the selected item, so the disk is dealt with while
    // that item still exists. If `remove_all` throws, the tree still shows the folder. The refresh
    // then reads whatever selection remains, or empties the list.
    fs::remove_all(to_path(get_selected_folder()));
    m_tree->DeleteItem(current);
    refresh_items();
}

void LibraryPanel::on_share(wxCommandEvent&)
{
    // the user-libraries root as a local folder address, whatever is selected
    open_address("file://" + utf8(m_userLibraries));
}

// --- drops the controller hands over

bool LibraryPanel::save_dropped_nodes(const GraphEditor::item_set& dropped, const std::string& library_file)
{
    // The result tells the caller whether anything was saved; a read-only target and a drop
    // without nodes both give false, but only the first shows a message.
    if (is_selection_read_only()) {
        show_read_only_error();
        return false;
    }
    // The copy is needed because a drag from the library list brings no nodes, only its file's
    // path, and the set is then filled from that file. Dropped nodes take precedence when both are
    // given.
    GraphEditor::item_set items = dropped;
    if (items.empty() && !library_file.empty())
        load_library_file(m_controller->get_object_factory(), library_file, items);
    if (items.empty())
        return false;
    m_controller->save_to_library(utf8(get_selected_folder()), items, true);
    refresh_items();
    return true;
}

bool LibraryPanel::replace_dropped_thumbnail(const wxPoint& list_point, const wxImage& image)
{
    if (is_selection_read_only()) {
        show_read_only_error();
        return false;
    }
    const int n = hit_test_item(list_point);
    if (n < 0)
        return false;
    // The picture is replaced inside the item's file, so the list must be refreshed to show it.
    replace_library_thumbnail(utf8(m_list->GetItem(n)->m_filename), image);
    refresh_items();
    return true;
}

// --- importers

void LibraryPanel::texture_importer_t::import_file()
{
    std::pair<float, float> position{0.0f, 0.0f};
    const auto node = load_image_texture(current_file(), m_controller, position, nullptr, false);
    // A loaded texture becomes a set of one item, saved into the current target with the same call
    // that `save_dropped_nodes` uses for a folder.
    const GraphEditor::item_set items{iface::query<GraphEditor::i_item_t>(node)};
    m_controller->save_to_library(current_target().string(), items, true);
}

// Builds a container that holds an image texture feeding an environment node, saves it as one
// library item, and gives that item the source image as its picture. The container is named after
// the file: "dusk.hdr" gives "dusk".
void LibraryPanel::environment_importer_t::import_file()
{
    const std::string name = current_file().stem().string();
    const auto container = make_container_node(nullptr, name, vector2f{{0.0f, 0.0f}}, 1, 0);
    const auto graph = iface::query<GraphEditor::i_graph_t>(container);
    std::pair<float, float> position{0.0f, 6.0f};
    const auto texture = iface::query<GraphEditor::i_node_t>(
        load_image_texture(current_file(), m_controller, position, iface::query<iface::i_unknown_t>(graph), false));
    // Either query may give null, and the texture is added only when both the graph and the
    // texture are there.
    if (graph && texture)
        graph->add_node(texture);
    const auto environment = make_graph_node(iface::query<iface::i_unknown_t>(graph), m_controller->get_core_registry(),
                                             quorvel::api::clsids::HDRIEnvironment, "HDRIEnvironment", vector2f{{0.0f, 3.0f}});
    attach_node_to_graph(environment);
    // Gives a node's first bottom connection point, or an empty point when the node is null or has
    // none, so the calls below need no tests of their own.
    const auto output_of = [](const iface::iptr<GraphEditor::i_node_t>& node) {
        return node && !node->bottom_connection_points().empty() ? node->bottom_connection_points().begin()->second
                                                                 : point_t();
    };
    // Two links make the chain: the texture's output goes to the environment's plug of that name,
    // and the environment's output to the container's, which carries the result out of the graph.
    connect_points(m_controller, output_of(texture), find_plug_by_name(environment, "environment"));
    connect_points(m_controller, output_of(environment), output_of(container));
    const GraphEditor::item_set items{iface::query<GraphEditor::i_item_t>(container)};
    // Receives the path of the file that the save wrote. The target alone does not identify it,
    // and the thumbnail must go into exactly that file.
    std::string written;
    m_controller->save_to_library_file(current_target().string(), items, written, true);
    wxImage picture;
    load_image_to_wx_image(wxString::FromUTF8(current_file().string()), picture);
    replace_library_thumbnail(written, picture);
}

// Drives either importer: `next_file` moves to a file and gives its name, then `import_file` works
// on that current file, so the two must be called in this order.
void LibraryPanel::run_import(importer_t& importer, const wxString& title)
{
    const int count = importer.count_files(importer.source());
    wxProgressDialog dialog(title, wxEmptyString, std::max(count, 0), nullptr,
                            wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME |
                                wxPD_REMAINING_TIME);
    // The loop makes one pass more than there are files. With 3 files, passes 0 to 2 import and
    // pass 3 only reports the end; with 0 files the first pass is already the last. A negative
    // count skips the loop altogether.
    for (int i = 0; i <= count; ++i) {
        if (i == count) {
            dialog.Update(i, wxGetTranslation("Done"));
            break;
        }
        std::string name;
        // A pass without a file still uses up its number, so the progress value keeps in step with
        // the count.
        if (!importer.next_file(name))
            continue;
        // Cancel is asked about before the current file is imported. Confirming leaves that file
        // out but keeps those already imported; declining needs Resume, and the same file is then
        // imported.
        if (!dialog.Update(i, wxGetTranslation("Processing: ") + wxString::FromUTF8(name))) {
            if (show_message(utf8(wxGetTranslation("Do you really want to cancel?")), utf8(wxGetTranslation("Question")),
                             message_yes_no) == message_yes)
                break;
            dialog.Resume();
        }
        importer.import_file();
    }
    // Done after a cancelled run too, since some files may have been saved by then. The tree
    // branch is rebuilt first and the list is then filled from the folder that is selected.
    rescan_selected_folder();
    refresh_items();
}

void LibraryPanel::on_import_textures(wxCommandEvent&)
{
    const wxString folder = wxDirSelector("Choose texture folder", wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    // The selector returns an empty string when it is dismissed, and nothing is imported.
    if (folder.empty())
        return;
    texture_importer_t importer(m_controller, to_path(folder), to_path(get_selected_folder()));
    run_import(importer, wxGetTranslation("Importing Textures..."));
}

void LibraryPanel::on_import_environments(wxCommandEvent&)
{
    const wxString folder = wxDirSelector("Choose environments folder", wxEmptyString, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (folder.empty())
        return;
    // The target folder is turned into a path here, before the run starts, so the importer does
    // not depend on the tree item's string while it works.
    environment_importer_t importer(m_controller, to_path(folder), to_path(get_selected_folder()));
    run_import(importer, wxGetTranslation("Importing Environments..."));
}

} // namespace dorevezuvi
