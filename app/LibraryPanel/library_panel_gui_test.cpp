// The library panel over a controller bound to the AVX build, on library folders of a temporary folder:
// the update at construction, the folder tree, the item list, the tools, drops and the importers.
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "app/LibraryPanel/Browser.h"
#include "app/LibraryPanel/DataViewTreeStore.h"
#include "app/LibraryPanel/LibraryPanel.h"
#include "app/GraphEditor/queries.h"
#include "app/LibraryPanel/wxThumbnailCtrl/thumbnail_testing.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/project_file.h"
#include "app/application/test_folder.h"
#include "app/commands/connections.h"
#include "app/commands/core_wiring_testing.h"
#include "app/graph_editing/node_drop.h"
#include "app/graph_editing/render_drop_testing.h"
#include "app/import/default_scene.h"
#include "app/graph_editing/interaction_states.h"
#include "app/library/library_node_file.h"
#include "app/library/library_thumbnail.h"
#include "app/main_window/window_ids.h"
#include "core/api/ids.h"
#include "core/api/image_texture.h"
#include "object_model/any_map.h"

namespace fs = std::filesystem;

namespace dorevezuvi {
namespace {

using namespace testing;

// Gives "(none)" for an absent key. The cast throws when the stored value is no std::string, so
// use it for text settings only.
std::string setting(app_manager_t* c, const char* key)
{
    const auto found = c->get_settings().find(key);
    if (found == c->get_settings().end())
        return "(none)";
    return boost::any_cast<std::string>(found->second);
}

// A Radiance picture of 4 x 4 flat scan lines.
void write_hdr(const fs::path& path)
{
    std::ofstream file(path, std::ios::binary);
    // The empty line ends the header, and the size line after it announces 4 rows of 4 pixels.
    file << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4 +X 4\n";
    // 16 pixels of four bytes each, three colour values and their shared exponent, written without
    // run-length packing.
    for (int i = 0; i < 16; ++i)
        file.write("\x80\x40\x20\x81", 4);
}

// Prepares a controller and library folders but no panel. A test first puts its files and the
// stored version in place and then calls make(), because the panel checks the version and reads
// the folders while it is constructed.
struct library_panel_test : ::testing::Test {
    library_panel_test()
    {
        c->find_app_folder(QUORVEL_CORE_DIR);
        // Only kept here, since the ASSERT macros cannot be used in a constructor; the tests check
        // it first.
        bound = c->bind_render_core(11);
        c->new_project();
        fs::create_directories(standard / "Materials");
        fs::create_directories(standard / "Textures");
        // This folder and loose.txt below are what the tree has to leave out: a hidden folder and
        // a plain file beside the user libraries.
        fs::create_directories(standard / ".svn" / "Materials");
        fs::create_directories(user / "Mine" / "Sub" / "Deep");
        std::ofstream(user / "loose.txt") << "x";
    }
    ~library_panel_test() override
    {
        // Still null when a test ended before make().
        if (frame)
            frame->Destroy();
        // wxWidgets puts off the deletion of a top-level window, so the events are run here, while
        // the controller member that the panel uses is still alive.
        pump_events();
    }
    void make()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "library", wxPoint(100, 100), wxSize(700, 500));
        panel = new LibraryPanel(frame, c.controller, c.controller, wxString::FromUTF8(standard.string()),
                                 wxString::FromUTF8(user.string()), false);
        frame->Show();
        // A failure here returns from make() only; the test that called it goes on.
        ASSERT_TRUE(pump_until([&] { return panel->IsShownOnScreen(); }));
    }
    // Saves one node of a core class into a folder; returns the file's path.
    fs::path save_node(const fs::path& folder, const iface::guid_t& core_class, const char* name)
    {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(), core_class,
                                    name, GraphEditor::vector2f{{0, 0}});
        // The node joins the root graph before it is saved and stays there afterwards, so each
        // call also adds a node to the open project.
        attach_node_to_graph(node);
        std::string written;
        // The call reports the path it wrote through the third argument, and that path is what the
        // tests work with.
        c->save_to_library_file(folder.string(), {iface::query<GraphEditor::i_item_t>(node)}, written, true);
        return written;
    }
    // The first child with this label, or an invalid item when there is none, so callers check
    // IsOk(). A default-constructed parent is the invisible root, which makes the search run over
    // the top level.
    wxDataViewItem child_named(const wxDataViewItem& parent, const wxString& label)
    {
        LibraryTreeCtrl* tree = panel->tree();
        for (int i = 0; i < tree->GetChildCount(parent); ++i)
            if (tree->GetItemText(tree->GetNthChild(parent, unsigned(i))) == label)
                return tree->GetNthChild(parent, unsigned(i));
        return {};
    }
    void select(const wxDataViewItem& item)
    {
        panel->tree()->Select(item);
        // Called directly, so the list is up to date on return whether or not a selection event
        // has been handled.
        panel->refresh_items();
    }
    void command(int id)
    {
        // The event is processed within this call, so its effect on folders and tree can be
        // checked on the next line.
        wxCommandEvent event(wxEVT_TOOL, id);
        panel->ProcessWindowEvent(event);
    }
    std::vector<std::string> labels()
    {
        std::vector<std::string> found;
        for (int i = 0; i < panel->list()->GetCount(); ++i)
            found.push_back(panel->list()->GetItem(i)->m_label.utf8_string());
        return found;
    }

    controller_holder_t c;
    temp_folder_t folder;
    fs::path standard = folder.path / "StandardLibrary", user = folder.path / "UserLibraries";
    // Answers Yes and records the texts. A test that needs No puts a second recorder into an inner
    // scope.
    message_recorder_t messages{message_yes};
    bool bound = false;
    // The frame is the panel's parent and destroys it, so neither pointer is deleted here.
    wxFrame* frame = nullptr;
    LibraryPanel* panel = nullptr;
};

TEST_F(library_panel_test, ConstructionUpdatesOnceAndShowsTheMaterials)
{
    ASSERT_TRUE(bound);
    const fs::path brick = save_node(standard / "Materials", quorvel::api::clsids::GenericMaterial, "brick");
    // Has the library extension but no valid header, so the update meets it and cannot read it;
    // the version must be stored all the same.
    std::ofstream(standard / "Materials" / "damaged.qvn") << "not a library file at all, 36 bytes or more of it";
    // With no stored version the panel's constructor has to run the update.
    c->get_settings().erase("library-version");
    make();
    EXPECT_EQ(setting(c.controller, "library-version"), "1.2.4");
    LibraryTreeCtrl* tree = panel->tree();
    const LibraryTreeItemData* selected = tree->data_of(tree->GetSelection());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->m_path.utf8_string(), (standard / "Materials").string());
    EXPECT_TRUE(selected->m_readOnly);
    EXPECT_TRUE(panel->is_selection_read_only());
    // the standard library, then one item per user library; no ".svn", no files
    wxDataViewItemArray top;
    tree->GetStore()->GetChildren(wxDataViewItem(), top);
    // The standard library and "Mine"; loose.txt gets no item.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(tree->GetItemText(top[1]), "Mine");
    EXPECT_FALSE(child_named(top[0], ".svn").IsOk());
    // the rows the tree's own scroll bar counts, top to bottom as the control shows them: the expanded
    // standard library with its two folders in listing order, then "Mine"
    ASSERT_TRUE(panel->tree_rows());
    const std::vector<wxDataViewItem> rows = panel->tree_rows()->rows();
    // The standard library, Materials, Textures and Mine. "Mine" is collapsed, so its subfolder
    // Sub adds no row.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front(), top[0]);
    EXPECT_EQ(rows.back(), top[1]);
    // Rows get their places while events are handled, so the comparison waits until the last one
    // lies below the top edge.
    ASSERT_TRUE(pump_until([&] { return tree->GetItemRect(rows.back()).y > 0; }));
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_GT(tree->GetItemRect(rows[i]).y, tree->GetItemRect(rows[i - 1]).y) << tree->GetItemText(rows[i]);
    // brick.qvn makes this a material folder although damaged.qvn beside it adds no ids. The
    // library root keeps the plain folder icon in spite of the material below it, and Textures
    // holds nothing.
    EXPECT_EQ(tree->get_folder_icon(wxString::FromUTF8((standard / "Materials").string())), 7);
    EXPECT_EQ(tree->get_folder_icon(wxString::FromUTF8(standard.string())), 17);
    EXPECT_EQ(tree->get_folder_icon(wxString::FromUTF8((standard / "Textures").string())), 17);
    // the damaged file is listed, without a picture, beside the good one
    EXPECT_EQ(labels().size(), 2u);
    for (int i = 0; i < panel->list()->GetCount(); ++i) {
        auto* item = dynamic_cast<wxQVNThumbnailItem*>(panel->list()->GetItem(i).get());
        ASSERT_TRUE(item);
        // One comparison covers both files: brick must have a picture and damaged must not.
        EXPECT_EQ(item->has_picture(), item->m_label == "brick") << item->m_label;
    }
}

TEST_F(library_panel_test, TheUpdateRewritesOlderFilesKeepingTheirPictureAndLeavesTheRestByteForByte)
{
    ASSERT_TRUE(bound);
    // a file of version 1.2.3 with a picture of its own
    const fs::path old_file = save_node(user / "Mine", quorvel::api::clsids::GenericMaterial, "old");
    wxImage own(128, 128);
    // One flat colour over the whole picture can be told from a newly made one, so finding it
    // again later proves that the old thumbnail was put back.
    own.SetRGB(wxRect(0, 0, 128, 128), 200, 10, 30);
    replace_library_thumbnail(old_file.string(), own);
    {
        // Opened for reading and writing, because output mode alone would empty the file.
        std::fstream file(old_file, std::ios::in | std::ios::out | std::ios::binary);
        const std::uint32_t patch = 3;
        // Byte 12 follows the magic, the major and the minor, three words of four bytes; writing 3
        // there turns 1.2.4 into 1.2.3.
        file.seekp(12);
        file.write(reinterpret_cast<const char*>(&patch), sizeof patch);
    }
    // a current file, and an older one whose extension is no library file's
    const fs::path current = save_node(user / "Mine", quorvel::api::clsids::GenericMaterial, "current");
    const fs::path upper = user / "Mine" / "x.QVN";
    // Copied after the patch word was changed, so the copy is outdated as well and only its
    // extension keeps the update away.
    fs::copy_file(old_file, upper);
    // Read before make(), since the update runs inside it.
    const std::string current_bytes = file_bytes(current), upper_bytes = file_bytes(upper);
    c->get_settings().erase("library-version");
    make();
    EXPECT_EQ(setting(c.controller, "library-version"), "1.2.4");

    library_node_header header;
    read_library_header(old_file.string(), header);
    EXPECT_EQ(header.version(), library_stream_version);
    wxImage kept;
    read_library_thumbnail(old_file.string(), kept);
    ASSERT_TRUE(kept.IsOk());
    // Two opposite corners and the middle are enough for a picture of one colour.
    for (const wxPoint at : {wxPoint(0, 0), wxPoint(64, 64), wxPoint(127, 127)})
        EXPECT_EQ(wxColour(kept.GetRed(at.x, at.y), kept.GetGreen(at.x, at.y), kept.GetBlue(at.x, at.y)), wxColour(200, 10, 30));
    GraphEditor::item_set items;
    // The rewritten file must still load, so a correct header in front of damaged items would not
    // pass.
    load_library_file(c->get_object_factory(), old_file.string(), items);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(file_bytes(current), current_bytes);
    EXPECT_EQ(file_bytes(upper), upper_bytes);
}

TEST_F(library_panel_test, APressOnAnItemDragsItsFileAndADropOnAnotherListCopiesIt)
{
    ASSERT_TRUE(bound);
    // With the current version stored, construction skips the update, so the files prepared by the
    // test are not touched.
    c->get_settings()["library-version"] = std::string("1.2.4");
    fs::create_directories(user / "Target");
    // a folder name that is not ASCII works as any other
    const char* const names[] = {"Mine", "Mat\xC3\xA9riaux"};
    std::vector<fs::path> files;
    for (const char* name : names) {
        fs::create_directories(user / fs::u8path(name));
        files.push_back(save_node(user / fs::u8path(name), quorvel::api::clsids::GenericMaterial, "dragged"));
    }
    const auto copies = [&] {
        // A default-constructed iterator is the end, so the distance is the number of entries in
        // the folder.
        return std::distance(fs::directory_iterator(user / "Target"), fs::directory_iterator());
    };
    // a second panel over the same folders, its list showing the folder "Target"
    make();
    auto* other = new LibraryPanel(frame, c.controller, c.controller, wxString::FromUTF8(standard.string()),
                                   wxString::FromUTF8(user.string()), false);
    // The sizer gives both panels a share of the frame; the frame owns the sizer from here on.
    frame->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    frame->GetSizer()->Add(panel, 1, wxEXPAND);
    frame->GetSizer()->Add(other, 1, wxEXPAND);
    frame->Layout();
    // child_named searches the first panel's tree, and items belong to the tree they came from, so
    // the second tree is searched here.
    const auto target_item = [&] {
        for (int i = 0; i < other->tree()->GetChildCount(wxDataViewItem()); ++i) {
            const wxDataViewItem item = other->tree()->GetNthChild(wxDataViewItem(), unsigned(i));
            if (other->tree()->GetItemText(item) == "Target")
                return item;
        }
        return wxDataViewItem();
    }();
    ASSERT_TRUE(target_item.IsOk());
    other->tree()->Select(target_item);
    other->refresh_items();

    for (std::size_t n = 0; n < files.size(); ++n) {
        const char* name = names[n];
        const fs::path& file = files[n];
        SCOPED_TRACE(name);
        select(child_named(wxDataViewItem(), wxString::FromUTF8(name)));
        LibraryListCtrl* list = panel->list();
        ASSERT_EQ(list->GetCount(), 1);
        // Index -1 is a press beside the items, which must not start a drag.
        send_thumbnail_event(*list, wxEVT_THUMB_LEFT_DOWN, -1);
        EXPECT_FALSE(std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status()));
        send_thumbnail_event(*list, wxEVT_THUMB_LEFT_DOWN, 0);
        const auto drag = std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status());
        ASSERT_TRUE(drag);
        // the controller reads the nodes at the drop
        EXPECT_EQ(drag->library_file, wxString::FromUTF8(file.string()).ToStdWstring());
        EXPECT_TRUE(drag->nodes.empty());
        EXPECT_EQ(drag->source_window, list);

        // back onto its own list nothing happens; onto the other list the file is copied into its folder
        const auto before = copies();
        c->drop_library_items(list);
        EXPECT_EQ(copies(), before);
        // The drop onto its own list ended the first drag, so the item is pressed again.
        send_thumbnail_event(*list, wxEVT_THUMB_LEFT_DOWN, 0);
        c->drop_library_items(other->list());
        // The text after << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
        EXPECT_EQ(copies(), before + 1);
        EXPECT_EQ(other->list()->GetCount(), int(before) + 1);
        // The controller is back in its idle state, ready for the next drag.
        EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));
        // Leaves "Mine" empty again, so that the file saved after the loop is item 0 of its list.
        fs::remove(file);
    }

    // a dragged file that cannot be read any more is reported, and nothing is written
    const fs::path file = save_node(user / "Mine", quorvel::api::clsids::GenericMaterial, "gone");
    select(child_named(wxDataViewItem(), "Mine"));
    send_thumbnail_event(*panel->list(), wxEVT_THUMB_LEFT_DOWN, 0);
    ASSERT_TRUE(std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status()));
    // Overwritten after the drag began: the file is read at the drop, so the failure shows there
    // and not at the press.
    std::ofstream(file, std::ios::trunc) << "not a library file";
    const auto before = copies();
    c->drop_library_items(other->list());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Can't open file!");
    // The refused drop adds no entry to the target folder, not even a partial one.
    EXPECT_EQ(copies(), before);
    EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));
}

TEST_F(library_panel_test, AnAbsentStandardLibraryIsListedEmpty)
{
    ASSERT_TRUE(bound);
    // Removed before make(), so the panel finds no standard library to list; the selection must
    // still count as read-only.
    fs::remove_all(standard);
    c->get_settings()["library-version"] = std::string("1.2.4");
    make();
    EXPECT_EQ(panel->list()->GetCount(), 0);
    EXPECT_TRUE(panel->is_selection_read_only());
}

TEST_F(library_panel_test, ToolsMakeNamedFoldersAndRefuseTheStandardLibrary)
{
    ASSERT_TRUE(bound);
    c->get_settings()["library-version"] = std::string("1.2.4");
    make();
    command(window_ids::new_library_folder); // the standard library is selected
    // Exactly one message, so the refused command does not go on to a second step that would
    // report again.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "The Standard Library cannot be modified, only user libraries can be.");
    command(window_ids::new_user_library);
    // Run twice on purpose: the second folder must get the next free name instead of failing or
    // reusing the first.
    command(window_ids::new_user_library);
    EXPECT_TRUE(fs::is_directory(user / "UserLibrary"));
    EXPECT_TRUE(fs::is_directory(user / "UserLibrary-1"));

    const wxDataViewItem mine = child_named(wxDataViewItem(), "Mine");
    ASSERT_TRUE(mine.IsOk());
    select(mine);
    command(window_ids::new_library_folder);
    command(window_ids::new_library_folder);
    EXPECT_TRUE(fs::is_directory(user / "Mine" / "New Folder"));
    EXPECT_TRUE(fs::is_directory(user / "Mine" / "New Folder-1"));
    // The tree shows the new folder at once, without a new panel.
    EXPECT_TRUE(child_named(mine, "New Folder-1").IsOk());
}

TEST_F(library_panel_test, TheFolderMenuOffersTheFolderCommandsOnUserFoldersOnly)
{
    ASSERT_TRUE(bound);
    c->get_settings()["library-version"] = std::string("1.2.4");
    make();
    LibraryTreeCtrl* tree = panel->tree();
    wxMenu on_standard;
    tree->fill_context_menu(on_standard); // "Materials" is selected
    // Folders of the standard library are read-only, so the menu stays empty instead of showing
    // disabled entries.
    EXPECT_EQ(on_standard.GetMenuItemCount(), 0u);

    const wxDataViewItem mine = child_named(wxDataViewItem(), "Mine");
    select(mine);
    wxMenu menu;
    tree->fill_context_menu(menu);
    // The expected entries in menu order; the position is checked as well as the id and the text.
    const struct {
        int id;
        const char* text;
    } entries[] = {{window_ids::new_library_folder, "New Folder"},
                   {window_ids::delete_library_folder, "Delete Folder"},
                   {wxID_SEPARATOR, ""},
                   {id_import_textures(), "Import Image Textures"},
                   {id_import_environments(), "Import Environments"}};
    ASSERT_EQ(menu.GetMenuItemCount(), std::size(entries));
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        const wxMenuItem* item = menu.FindItemByPosition(i);
        // A separator is compared by its kind, so its row in the table carries wxID_SEPARATOR.
        EXPECT_EQ(item->IsSeparator() ? wxID_SEPARATOR : item->GetId(), entries[i].id) << i;
        EXPECT_EQ(item->GetItemLabelText(), entries[i].text) << i;
        EXPECT_TRUE(item->IsEnabled()) << i;
        EXPECT_TRUE(item->GetHelp().empty()) << i;
    }

    // a chosen entry reaches the panel from the tree, as the popup's command does
    const auto choose = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(tree);
        // Command events travel up from a window to its parents when it does not handle them
        // itself, which is how an event sent to the tree can reach the panel.
        tree->ProcessWindowEvent(event);
    };
    choose(window_ids::new_library_folder);
    EXPECT_TRUE(fs::is_directory(user / "Mine" / "New Folder"));
    EXPECT_TRUE(child_named(mine, "New Folder").IsOk());
    // Making a folder leaves the selection on the parent, so a second choice would act on "Mine"
    // again.
    EXPECT_EQ(tree->GetSelection(), mine);

    select(child_named(mine, "Sub"));
    {
        // Takes over the answers while it lives; once the scope closes, the fixture's recorder
        // answers Yes again.
        message_recorder_t answer_no(message_no);
        choose(window_ids::delete_library_folder);
        ASSERT_EQ(answer_no.messages.size(), 1u);
        EXPECT_EQ(answer_no.messages[0].text, "Are you sure you want to permanently delete this folder and all its content?");
        EXPECT_EQ(answer_no.messages[0].caption, "Delete Folder");
    }
    // After No the folder is still there with its content, which the next deletion then removes as
    // a whole.
    EXPECT_TRUE(fs::is_directory(user / "Mine" / "Sub" / "Deep"));
    choose(window_ids::delete_library_folder); // answered Yes
    EXPECT_FALSE(fs::exists(user / "Mine" / "Sub"));
    EXPECT_FALSE(child_named(mine, "Sub").IsOk());
    // The sibling made earlier survives, so the deletion went no further than the selected folder.
    EXPECT_TRUE(fs::is_directory(user / "Mine" / "New Folder"));
}

TEST_F(library_panel_test, RenamedFoldersCarryTheirSubfoldersAlong)
{
    ASSERT_TRUE(bound);
    c->get_settings()["library-version"] = std::string("1.2.4");
    fs::create_directories(user / "Mine" / "Other");
    make();
    LibraryTreeCtrl* tree = panel->tree();
    const wxDataViewItem mine = child_named(wxDataViewItem(), "Mine");
    const wxDataViewItem sub = child_named(mine, "Sub");
    ASSERT_TRUE(sub.IsOk());
    // "..", "a/b" and "" are names that cannot be used, while "Other" is a usable one that is
    // already taken. Each must give one message and leave both the tree and the disk unchanged.
    for (const char* refused : {"..", "a/b", "Other", ""}) {
        // Emptied in each round, so the count below belongs to this name alone.
        messages.messages.clear();
        tree->rename_folder(sub, refused);
        EXPECT_EQ(messages.messages.size(), 1u) << refused;
        EXPECT_EQ(tree->GetItemText(sub), "Sub") << refused;
        EXPECT_TRUE(fs::is_directory(user / "Mine" / "Sub")) << refused;
    }
    tree->rename_folder(sub, "Renamed");
    EXPECT_TRUE(fs::is_directory(user / "Mine" / "Renamed" / "Deep"));
    // The item sub is still valid after the rename, and its child must carry the new path: a
    // stored path still naming "Sub" would make later commands act on a folder that is gone.
    const wxDataViewItem deep = child_named(sub, "Deep");
    EXPECT_EQ(tree->data_of(deep)->m_path.utf8_string(), (user / "Mine" / "Renamed" / "Deep").string());

    // deleting the moved folder removes that folder, not another tree
    select(deep);
    command(window_ids::delete_library_folder);
    EXPECT_FALSE(fs::exists(user / "Mine" / "Renamed" / "Deep"));
    EXPECT_TRUE(fs::is_directory(user / "Mine" / "Renamed"));
    EXPECT_TRUE(fs::is_directory(user / "Mine" / "Other"));
}

TEST_F(library_panel_test, ItemsAreRenamedDeletedAndDroppedInto)
{
    ASSERT_TRUE(bound);
    c->get_settings()["library-version"] = std::string("1.2.4");
    save_node(user / "Mine", quorvel::api::clsids::GenericMaterial, "b");
    save_node(user / "Mine", quorvel::api::clsids::GenericMaterial, "a");
    make();
    select(child_named(wxDataViewItem(), "Mine"));
    LibraryListCtrl* list = panel->list();
    ASSERT_EQ(list->GetCount(), 2);
    wxMenu on_item, on_space;
    list->SetFocusItem(0);
    list->fill_context_menu(on_item, 0);
    list->fill_context_menu(on_space, -1);
    // A press on an item offers four entries and one on free space a single entry; -1 means no
    // item.
    EXPECT_EQ(on_item.GetMenuItemCount(), 4u);
    EXPECT_EQ(on_space.GetMenuItemCount(), 1u);

    // Looked up by label, so the steps below do not depend on how the list was ordered when it was
    // filled.
    const int a = list->GetItem(0)->m_label == "a" ? 0 : 1;
    list->rename_item(a, "b"); // taken
    EXPECT_EQ(messages.messages.back().text, "Can't rename, a file with the same name already exists");
    // The separator would lead out of "Mine" into the user root, which is where the next line
    // looks for the file.
    list->rename_item(a, "../escape");
    EXPECT_FALSE(fs::exists(user / "escape.qvn"));
    // Differs from the old name in letter case alone and is accepted.
    list->rename_item(a, "A");
    EXPECT_TRUE(fs::exists(user / "Mine" / "A.qvn"));
    EXPECT_EQ(labels(), (std::vector<std::string>{"A", "b"})); // sorted

    // nodes dropped on the list become a new file of the folder
    auto node = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(),
                                quorvel::api::clsids::GenericMaterial, "dropped", GraphEditor::vector2f{{0, 0}});
    // The node is attached to the project's graph first, as a node dragged out of the graph would
    // be.
    attach_node_to_graph(node);
    EXPECT_TRUE(panel->save_dropped_nodes({iface::query<GraphEditor::i_item_t>(node)}));
    EXPECT_TRUE(fs::exists(user / "Mine" / "dropped.qvn"));
    // A, b and the new file: the list was refreshed by the save itself.
    EXPECT_EQ(list->GetCount(), 3);

    // Index 0 is "A", as the labels compared above show, and the command acts on the focused item.
    list->SetFocusItem(0);
    wxCommandEvent remove(wxEVT_MENU, LibraryListCtrl::id_delete_item());
    list->ProcessWindowEvent(remove);
    EXPECT_FALSE(fs::exists(user / "Mine" / "A.qvn"));
    EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(library_panel_test, ImportsMakeTexturesAndEnvironmentsInMirroredFolders)
{
    ASSERT_TRUE(bound);
    c->get_settings()["library-version"] = std::string("1.2.4");
    const fs::path source = folder.path / "images";
    fs::create_directories(source / "wood");
    wxImage oak(8, 8);
    oak.SetRGB(wxRect(0, 0, 8, 8), 0, 200, 0);
    ASSERT_TRUE(oak.SaveFile(wxString::FromUTF8((source / "wood" / "oak.png").string()), wxBITMAP_TYPE_PNG));
    // The walk does not accept this extension, so the file must produce no library item.
    std::ofstream(source / "x.tga") << "not imported";
    make();
    // Shows the folder that the importers below write into, so the tree is looking at it when the
    // mirrored folder appears.
    select(child_named(wxDataViewItem(), "Mine"));
    // Source and target are given here; the subfolder wood is to appear below the target with the
    // same name.
    LibraryPanel::texture_importer_t textures(c.controller, source, user / "Mine");
    panel->run_import(textures, "Importing Textures...");
    // one texture item in the mirrored folder, named after its node; the .tga file is skipped
    EXPECT_EQ(listed_library_files(user / "Mine" / "wood").size(), 1u);
    // The picture lay in a subfolder, so nothing may be written into "Mine" itself.
    EXPECT_TRUE(listed_library_files(user / "Mine").empty());
    EXPECT_TRUE(child_named(child_named(wxDataViewItem(), "Mine"), "wood").IsOk());

    const fs::path skies = folder.path / "skies";
    fs::create_directories(skies);
    write_hdr(skies / "sky.hdr");
    LibraryPanel::environment_importer_t environments(c.controller, skies, user / "Mine");
    panel->run_import(environments, "Importing Environments...");
    // Stops here when no file was written, before it is loaded.
    ASSERT_TRUE(fs::exists(user / "Mine" / "sky.qvn"));
    GraphEditor::item_set items;
    load_library_file(c->get_object_factory(), (user / "Mine" / "sky.qvn").string(), items);
    ASSERT_EQ(items.size(), 1u);
    const auto container = iface::query<GraphEditor::i_graph_t>(*items.begin());
    ASSERT_TRUE(container);
    // The file holds one item, a container, and the two nodes lie inside it.
    EXPECT_EQ(container->nodes().size(), 2u); // the texture and the environment
    wxImage thumbnail;
    read_library_thumbnail((user / "Mine" / "sky.qvn").string(), thumbnail);
    ASSERT_TRUE(thumbnail.IsOk());
}

TEST_F(library_panel_test, TheTreeColoursBySelectionAndEditsBesideTheIcon)
{
    ASSERT_TRUE(bound);
    make();
    LibraryTreeCtrl* tree = panel->tree();
    wxDataViewItemArray top;
    tree->GetStore()->GetChildren(wxDataViewItem(), top);
    ASSERT_EQ(top.size(), 2u);
    // The selection made by the panel's construction is Materials, so it serves as the selected
    // row and "Mine" as an unselected one.
    const wxDataViewItem materials = tree->GetSelection(), mine = top[1];
    ASSERT_TRUE(materials.IsOk());
    struct row_t {
        wxDataViewItem item;
        wxColour text;
    } rows[] = {{materials, wxColour(33, 33, 33)}, {mine, wxColour(200, 200, 200)}};
    for (const auto& row : rows) {
        wxDataViewItemAttr attr;
        // Set beforehand to show that GetAttr changes the colour and leaves the other attributes
        // alone.
        attr.SetBold(true);
        EXPECT_TRUE(tree->GetModel()->GetAttr(row.item, 0, attr));
        EXPECT_EQ(attr.GetColour(), row.text);
        EXPECT_TRUE(attr.GetBold()); // left as it was
    }

    auto* renderer = dynamic_cast<DataViewRenderer*>(tree->GetColumn(0)->GetRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetVariantType(), "wxDataViewIconText");
    // The class is registered with the wxWidgets run-time type information under this name.
    EXPECT_TRUE(wxClassInfo::FindClass("DataViewRenderer"));
    wxVariant value;
    tree->GetModel()->GetValue(value, mine, 0);
    renderer->SetValue(value);
    EXPECT_EQ(renderer->value().GetText(), "Mine");
    ASSERT_TRUE(renderer->value().GetIcon().IsOk());
    const int icon = renderer->value().GetIcon().GetWidth();
    // A variant of another type leaves the earlier value in place, so the row still has its text.
    renderer->SetValue(wxVariant(3L)); // another kind of value changes nothing
    EXPECT_EQ(renderer->value().GetText(), "Mine");
    const wxSize with_icon = renderer->GetSize();
    wxVariant bare;
    bare << wxDataViewIconText("Mine");
    renderer->SetValue(bare);
    // The same text with and without an icon differs by the icon's width and a gap of 4 pixels.
    EXPECT_EQ(with_icon.x, renderer->GetSize().x + icon + 4);
    renderer->SetValue(value);

    // the editor covers the text only; its value keeps the folder's icon
    wxWindow* editor = renderer->CreateEditorCtrl(tree, wxRect(10, 0, 200, 20), value);
    ASSERT_NE(editor, nullptr);
    // The editor starts where the text does: with an icon 16 pixels wide, x is 10 + 16 + 4 = 30
    // and the width 200 - 16 - 4 = 180.
    EXPECT_EQ(editor->GetPosition().x, 10 + icon + 4);
    EXPECT_EQ(editor->GetSize().x, 200 - icon - 4);
    EXPECT_EQ(static_cast<wxTextCtrl*>(editor)->GetValue(), "Mine");
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    static_cast<wxTextCtrl*>(editor)->ChangeValue("Ours");
    wxVariant edited;
    // Filled from the editor's text; the result is again an icon-and-text pair, which is the type
    // that the column works with.
    ASSERT_TRUE(renderer->GetValueFromEditorCtrl(editor, edited));
    wxDataViewIconText pair;
    pair << edited;
    EXPECT_EQ(pair.GetText(), "Ours");
    // The test created the editor itself, outside the control's own editing, so it also removes
    // it.
    editor->Destroy();

    wxVariant empty;
    empty << wxDataViewIconText("", renderer->value().GetIcon());
    renderer->SetValue(empty);
    // With no text to measure, the renderer falls back to a fixed size, although an icon is
    // present.
    EXPECT_EQ(renderer->GetSize(), wxSize(80, 20));
}

// A project as a user opens it, with the browser beside the library panel: every item of the browser,
// and an object and a light dragged out of the graph, dropped on a user library, on a folder of one and on
// the standard library. The project wires some of its nodes in the core alone, as projects made without
// the editor do.
TEST_F(library_panel_test, EveryDraggedItemDroppedOnALibraryListIsSavedOrRefused)
{
    ASSERT_TRUE(bound);
    c->get_settings()["library-version"] = std::string("1.2.4");
    const fs::path project = folder.path / "project.qvt";
    {
        // The project is built, written and replaced by a new one within this block, so the node
        // references held here are released before the file is opened again.
        const auto root = c->root_graph();
        const auto scene = create_default_scene(*c.controller, root);
        const auto add = [&](const iface::guid_t& core_class, const char* name, const iface::iptr<GraphEditor::i_graph_t>& graph) {
            auto node = make_graph_node(iface::query<iface::i_unknown_t>(graph), c->get_object_factory(), core_class, name,
                                        GraphEditor::vector2f{{0, 0}});
            attach_node_to_graph(node);
            return node;
        };
        // fed by a scattering and used by an object in the core alone
        const auto painted = add(quorvel::api::clsids::GenericMaterial, "Painted", root);
        const auto box = add(quorvel::api::clsids::SurfaceInstance, "Box", root);
        // feed_in_core makes the connection in the core alone, without an edge of the graph
        // editor, so these items can be saved only if such wiring is coped with.
        feed_in_core(add(quorvel::api::clsids::ObjScattering, "Coat", root), painted, "scattering");
        feed_in_core(painted, box, "material");
        feed_in_core(box, scene.scene, "instances");
        // a checker feeding a scattering feeding a material, through the editor
        const auto wired = add(quorvel::api::clsids::GenericMaterial, "Wired", root);
        const auto coat = add(quorvel::api::clsids::ObjScattering, "Wired Coat", root);
        // The counterpart of the block above: this chain is joined through the editor's connection
        // points.
        connect_to_plug(add(quorvel::api::clsids::Checker2DTexture, "Squares", root), coat, "diffuse");
        connect_to_plug(coat, wired, "scattering");
        // a material feeding the container it lies in
        const auto paint_box = make_container_node(root, "Paint Box", GraphEditor::vector2f{{0, 0}}, 1, 0);
        attach_node_to_graph(paint_box);
        const auto boxed = add(quorvel::api::clsids::GenericMaterial, "Boxed", iface::query<GraphEditor::i_graph_t>(paint_box));
        // Joins the inner material's output to the output of its own container, which makes the
        // container put out a material.
        ASSERT_TRUE(connect_points(nullptr, first_output(boxed), first_output(paint_box)));
        // Feeds nothing and is fed by nothing. Its name is a marker searched for in every file
        // written later, to show that the rest of the project was not saved along.
        add(quorvel::api::clsids::Float3, "unrelated-node", root);
        write_project_file(project, false, iface::query<iface::i_unknown_t>(root));
        c->new_project();
    }
    make();
    auto* browser = new Browser(frame, c.controller, c.controller, false);
    frame->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    frame->GetSizer()->Add(browser, 1, wxEXPAND);
    frame->GetSizer()->Add(panel, 1, wxEXPAND);
    frame->Layout();
    // Opened after browser and panel exist, so their contents have to follow the change of
    // project.
    c->open_project(wxString::FromUTF8(project.string()));
    ASSERT_TRUE(messages.messages.empty()) << messages.messages.front().text;

    // what is dragged: each browser item as the browser's list starts its drag, and nodes of the graph
    struct source_t {
        std::string what;
        std::function<void()> start;
    };
    std::vector<source_t> sources;
    for (std::size_t page = 0; page < 2; ++page) {
        BrowserListCtrl* list = browser->page(page)->list();
        // Each entry captures the list and the index by value, as it runs long after both loops
        // have moved on.
        for (int n = 0; n < list->GetCount(); ++n)
            sources.push_back({list->GetItem(n)->m_label.utf8_string(), [list, n] {
                                   send_thumbnail_event(*list, wxEVT_THUMB_LEFT_DOWN, n);
                                   // The pointer leaves the browser's list after the press, as it
                                   // does in a real drag to another window, and the drag has to
                                   // outlive that.
                                   wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
                                   leave.SetEventObject(list);
                                   list->ProcessWindowEvent(leave);
                               }});
    }
    ASSERT_EQ(sources.size(), 4u); // three materials and the checker
    // Graph nodes take another way than browser items: the drag event is handed to the controller
    // directly. The name is compared with the node's display name.
    for (const char* name : {"Box", "Environment"})
        for (const auto& node : c->root_graph()->nodes())
            if (get_node_display_name(iface::query<iface::i_unknown_t>(node)) == name)
                sources.push_back({name, [this, node] {
                                       const iface::iptr<iface::i_event_t> drag(static_cast<iface::i_event_t*>(
                                           new GraphEditor::drag_nodes_event_t(frame, c->root_graph(),
                                                                               {iface::query<GraphEditor::i_item_t>(node)})));
                                       c->handle(drag);
                                   }});
    // A name that is not found adds nothing without an error, so the total proves that both nodes
    // were there.
    ASSERT_EQ(sources.size(), 6u);

    const wxDataViewItem standard_root = panel->tree()->GetNthChild(wxDataViewItem(), 0);
    // Two writable folders at different depths and one folder of the standard library, where each
    // drop must be refused.
    const struct {
        wxDataViewItem folder;
        fs::path path;
        bool writable;
    } targets[] = {{child_named(wxDataViewItem(), "Mine"), user / "Mine", true},
                   {child_named(child_named(wxDataViewItem(), "Mine"), "Sub"), user / "Mine" / "Sub", true},
                   {child_named(standard_root, "Materials"), standard / "Materials", false}};
    const auto listed = [](const fs::path& path) {
        // Turned into a set, so the states before and after a drop can be compared regardless of
        // listing order.
        const auto files = listed_library_files(path);
        return std::set<fs::path>(files.begin(), files.end());
    };
    // Lies beside the libraries, so the second save below does not change the counts of the folder
    // under check.
    const fs::path copies = folder.path / "copies";
    fs::create_directories(copies);
    for (const auto& target : targets) {
        ASSERT_TRUE(target.folder.IsOk()) << target.path;
        select(target.folder);
        for (const auto& source : sources) {
            SCOPED_TRACE(source.what + " onto " + target.path.string());
            const std::set<fs::path> before = listed(target.path);
            messages.messages.clear();
            source.start();
            // The drag must really have begun; otherwise a drop that does nothing would look like
            // a refusal on the read-only folder.
            ASSERT_TRUE(std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status()));
            c->drop_library_items(panel->list());
            EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));
            const std::set<fs::path> after = listed(target.path);
            // One message and an unchanged folder; there is no file to read back, so the rest of
            // the round is skipped.
            if (!target.writable) {
                ASSERT_EQ(messages.messages.size(), 1u);
                EXPECT_EQ(messages.messages[0].text, "The Standard Library cannot be modified, only user libraries can be.");
                EXPECT_EQ(after, before);
                continue;
            }
            EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
            // Stops here unless exactly one file is new, so the search below finds one path and
            // not an empty one.
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(panel->list()->GetCount(), int(after.size()));
            fs::path written;
            for (const auto& file : after)
                if (!before.count(file))
                    written = file;
            // the item alone, without the rest of the project; read back, it is written again as it is
            EXPECT_EQ(file_bytes(written).find("unrelated-node"), std::string::npos);
            GraphEditor::item_set items;
            load_library_file(c->get_object_factory(), written.string(), items);
            EXPECT_FALSE(items.empty());
            std::string again;
            // Saves what was just loaded, so a file that can be read but not written again is
            // noticed.
            c->save_to_library_file(copies.string(), items, again, true);
            EXPECT_TRUE(fs::exists(again));
        }
    }
    // Searches everything below the temporary folder, including the refused target, for temporary
    // files left behind by a save.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// The standard library as the build writes it, item by item through the panel: its picture, its wiring
// (inside a container every node feeds another or the container's output, which is fed), and a drop on an
// object of the render view, which attaches it to the project as the plain "Generic" material is attached.
TEST_F(library_panel_test, EveryStandardLibraryItemShowsWhatItsNameSaysIsWiredAndDropsOnAnObject)
{
    ASSERT_TRUE(bound);
    // Also keeps the update from running over the build's own library files.
    c->get_settings()["library-version"] = std::string("1.2.4");
    // Replaces the fixture's folder and has to come before make(), which passes this path to the
    // panel.
    standard = fs::path(QUORVEL_CORE_DIR) / "StandardLibrary";
    // the render set-up and an object painted with a material whose scattering is a node of the graph
    const auto scene = create_default_scene(*c.controller, c->root_graph());
    const auto add = [&](const iface::guid_t& core_class, const char* name) {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(), core_class,
                                    name, GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(node);
        return node;
    };
    const auto object = add(quorvel::api::clsids::SurfaceInstance, "Object");
    // The drops start from an object that already has a material, whose scattering in turn is a
    // node, so each kind of item finds a plug to feed.
    const auto paint = add(quorvel::api::clsids::GenericMaterial, "Paint");
    const auto paint_scattering = add(quorvel::api::clsids::ObjScattering, "Paint Scattering");
    connect_to_plug(paint_scattering, paint, "scattering");
    connect_to_plug(paint, object, "material");
    connect_to_plug(object, scene.scene, "instances");
    testing::fake_render_view_t view;
    view.renderer = scene.renderer;
    // The pick is fixed: whatever the drop asks, the pointer lies on this object, at the part that
    // its material plug's index names.
    view.pick.object = iface::query<iface::i_unknown_t>(object);
    view.pick.part = find_plug_by_name(object, "material")->index();

    // what the drop of each item feeds, and with which of its nodes (a plug of any name when none is given)
    struct expected_t {
        const char* file;
        const char* source;
        iface::iptr<GraphEditor::i_node_t> target;
        const char* plug;
        bool pattern; // the name says a pattern: the picture is no plain material's
    };
    // Materials go to the picked object, textures to the scattering of its present material, media
    // to that material, and lights and environments to the scene. Each expected source differs in
    // name from the nodes already wired, so finding it proves that the drop did it.
    const expected_t expected[] = {
        {"Materials/Generic", "Generic", object, "material", false},
        {"Materials/Checkered Material", "Checkered", object, "material", true},
        {"Textures/Checker", "Checker", paint_scattering, nullptr, true},
        {"Textures/FBm Noise", "FBm Noise", paint_scattering, nullptr, true},
        {"Textures/Turbulence", "Turbulence", paint_scattering, nullptr, true},
        {"Textures/Windy", "Windy", paint_scattering, nullptr, true},
        {"Textures/Terracotta Tiles", "Terracotta Tiles", paint_scattering, nullptr, true},
        {"Textures/Slate Tiles", "Slate Tiles", paint_scattering, nullptr, true},
        {"Media/Heterogeneous Medium", "Heterogeneous Medium", paint, "medium", false},
        {"Lights/Sun", "Sun", scene.scene, "environment", false},
        {"Lights/Sun and Sky", "Sun and Sky", scene.scene, "environment", false},
        {"Environments/Clear Day", "Clear Day", scene.scene, "environment", false},
        {"Environments/Dusk", "Dusk", scene.scene, "environment", false},
    };
    const auto name_of = [](const auto& node) { return get_node_display_name(iface::query<iface::i_unknown_t>(node)); };
    // Looks at the core plug behind each top connection point of the target and searches its
    // connections for a node with the given display name. With a plug name given, other plugs are
    // passed over; with null, any plug will do.
    const auto fed_by = [&](const iface::iptr<GraphEditor::i_node_t>& target, const char* plug, const char* source) {
        for (const auto& [index, point] : target->top_connection_points()) {
            const auto core_plug = iface::query<quorvel::api::i_node1_t>(target)->plugs().at(index);
            if (plug && core_plug->name() != plug)
                continue;
            for (const auto& fed : core_plug->connections())
                if (name_of(fed) == source)
                    return true;
        }
        return false;
    };
    const auto pixels = [](const std::string& file) {
        wxImage picture;
        read_library_thumbnail(file, picture);
        // Three bytes per pixel, row after row, copied because the picture is gone on return. A
        // file without a picture gives an empty vector.
        return picture.IsOk() ? std::vector<unsigned char>(picture.GetData(), picture.GetData() + picture.GetWidth() * picture.GetHeight() * 3)
                              : std::vector<unsigned char>();
    };
    const auto mean_difference = [](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        // Sums the absolute differences byte by byte: if half of the bytes differ by 20 and the
        // rest agree, the mean is 10.
        double sum = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
        // Empty pictures or pictures of different sizes give 0, which fails the check for a
        // visible pattern instead of passing it.
        return a.empty() || a.size() != b.size() ? 0.0 : sum / double(a.size());
    };
    const std::vector<unsigned char> plain = pixels((standard / "Materials" / "Generic.qvn").string());

    make();
    // Each item must be in the table and each is noted here, so the count at the end also shows
    // that no table entry was left out.
    std::set<std::string> seen;
    std::vector<int> menu_ids;
    // Handed out by the cursor below and never reset, so the ids stay distinct over all the drops.
    int fresh_id = 1;
    const wxDataViewItem root = panel->tree()->GetNthChild(wxDataViewItem(), 0);
    for (int f = 0; f < panel->tree()->GetChildCount(root); ++f) {
        const wxDataViewItem category = panel->tree()->GetNthChild(root, unsigned(f));
        select(category);
        for (int n = 0; n < panel->list()->GetCount(); ++n) {
            const auto listed = panel->list()->GetItem(n);
            // The folder label and the item label form the key of the table, such as
            // "Textures/Checker".
            const std::string file = (panel->tree()->GetItemText(category) + "/" + listed->m_label).utf8_string();
            SCOPED_TRACE(file);
            seen.insert(file);
            const auto* want = std::find_if(std::begin(expected), std::end(expected),
                                            [&](const expected_t& e) { return file == e.file; });
            // Unknown items end the test here, because want is dereferenced from now on.
            ASSERT_NE(want, std::end(expected)) << "an item this test does not know";

            // dragged out of the list, its nodes are what the drop reads from its file
            send_thumbnail_event(*panel->list(), wxEVT_THUMB_LEFT_DOWN, n);
            const auto drag = std::dynamic_pointer_cast<app_dragging_nodes_t>(c->status());
            ASSERT_TRUE(drag);
            const GraphEditor::item_set items = dropped_items(c->get_object_factory(), *drag);
            ASSERT_EQ(items.size(), 1u);

            // the picture: never black; a material's or a texture's shows it, not the icon of a file without one
            const std::vector<unsigned char> picture = pixels(listed->m_filename.utf8_string());
            // 128 x 128 pixels of three bytes; no picture at all would give a size of 0 and stop
            // before max_element is dereferenced.
            ASSERT_EQ(picture.size(), 128u * 128u * 3u);
            EXPECT_GT(*std::max_element(picture.begin(), picture.end()), 100);
            node_set nodes{GraphEditor::to_node(*items.begin())};
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            const bool shown = std::string(want->file).rfind("Materials/", 0) == 0 || std::string(want->file).rfind("Textures/", 0) == 0;
            if (shown) {
                // The comparison picture is made from the same nodes with an empty second
                // argument, so equality means that the file shows the plain icon.
                EXPECT_TRUE(picture != make_library_thumbnail(nodes, {}, 128, 128)) << "the icon of a file without a picture";
            }
            // a plain white material pictures as "Generic" does, but for the render's noise
            if (want->pattern) {
                // The threshold is in steps of 0 to 255 per byte. Noise may make two pictures of a
                // plain material differ slightly, and a pattern has to stand out beyond that.
                EXPECT_GT(mean_difference(picture, plain), 8.0) << "pictured as a plain material";
            }

            // the wiring: what a container holds feeds what it puts out
            for (const auto& item : items)
                if (const auto container = iface::query<GraphEditor::i_graph_t>(item)) {
                    // The bottom points are the outputs, and their inner edges come from nodes
                    // inside the container.
                    for (const auto& [index, out] : GraphEditor::to_node(item)->bottom_connection_points())
                        EXPECT_FALSE(out->inner_edges().empty()) << "an output fed by nothing";
                    // laid out: no two of its nodes on one spot, where one would hide the other
                    std::set<std::pair<float, float>> spots;
                    for (const auto& inner : container->nodes()) {
                        const auto at = GraphEditor::shape_position(inner);
                        // emplace reports false when the position is already in the set.
                        EXPECT_TRUE(spots.emplace(at[0], at[1]).second) << name_of(inner) << " on another node";
                    }
                    for (const auto& inner : container->nodes()) {
                        // True once an edge leads from this node to the container itself; the
                        // first part keeps an earlier hit from being lost.
                        bool feeds_out = false;
                        for (const auto& [index, point] : inner->bottom_connection_points())
                            for (const auto& edge : point->outer_edges())
                                feeds_out = feeds_out || GraphEditor::to_item(GraphEditor::owner_node_of(edge->to_point())) == item;
                        const auto core = iface::query<quorvel::api::i_node1_t>(inner);
                        // A node that feeds another inner node passes through its core dependents,
                        // one that feeds the output through feeds_out.
                        EXPECT_TRUE(feeds_out || (core && !core->dependents().empty())) << name_of(inner) << ": No Connection";
                    }
                }

            // an environment's sky stands upright: the map's last row, which the environment reads at the
            // zenith (a texture's rows run from the picture's bottom up), is bluer than its first, the ground
            if (std::string(want->file).rfind("Environments/", 0) == 0) {
                // Counted so that the checks further in cannot be passed over unnoticed when no
                // image texture is found.
                int maps = 0;
                for (const auto& item : items)
                    if (const auto container = iface::query<GraphEditor::i_graph_t>(item))
                        for (const auto& inner : container->nodes())
                            if (const auto map = iface::query<quorvel::api::i_image_texture_t>(inner)) {
                                ++maps;
                                const std::size_t width = map->get_width(), height = map->get_height();
                                // With a single row, the first and the last would be the same and
                                // the comparison would mean nothing.
                                ASSERT_GT(height, 1u);
                                std::vector<float> rgb(width * height * 3);
                                map->get_float_rgb(rgb.data());
                                const auto blueness = [&](std::size_t row) {
                                    // Blue minus red of the row's first pixel. For a width of 4,
                                    // row 1 starts at float 12, so red is 12 and blue is 14.
                                    return rgb[row * width * 3 + 2] - rgb[row * width * 3];
                                };
                                // The margin asks for a clear difference, as rows of nearly the
                                // same colour would not show which way is up.
                                EXPECT_GT(blueness(height - 1), blueness(0) + 0.2f) << "the sky is upside down";
                            }
                EXPECT_EQ(maps, 1);
            }

            // the drop: one undo step that feeds the expected plug with the item's node
            const std::size_t steps = c->command_manager().undo_stack().size();
            menu_id_cursor_t cursor(menu_ids, [&fresh_id] { return fresh_id++; });
            drop_on_render_view(*c.controller, *drag, items, view, false, cursor);
            // The drop function is called directly, so the dragging state is ended here before the
            // next item is pressed.
            c->set_state(std::make_shared<app_idle_t>());
            ASSERT_EQ(c->command_manager().undo_stack().size(), steps + 1) << "the drop did nothing";
            EXPECT_TRUE(fed_by(want->target, want->plug, want->source));
            // Brings back the wiring from before the drop, so the next item meets the same object,
            // material and scene.
            c->command_manager().undo();
            // The one undo has to take back the whole drop, including the connection it made.
            EXPECT_FALSE(fed_by(want->target, want->plug, want->source));
        }
    }
    // Each name seen was found in the table, so equal sizes mean that the library and the table
    // hold the same items.
    EXPECT_EQ(seen.size(), std::size(expected));
}

} // namespace
} // namespace dorevezuvi
