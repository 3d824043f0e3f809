// The main window: its layout's menu and tool tables, the commands bound to the controller, the save
// question through the message-box and file-dialog seams, recent files, the undo guard, the plain
// shortcuts in text fields, the menu shortcuts in a floating pane, the host-link form, help, About, closing
// and the order of destruction.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <functional>
#include <map>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/html/htmlcell.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/GraphEditor/graph.h"
#include "app/application/controller_testing.h"
#include "app/application/message_box.h"
#include "app/application/page_links.h"
#include "app/application/panels.h"
#include "app/application/popups.h"
#include "app/application/project_file.h"
#include "app/application/settings.h"
#include "app/application/test_folder.h"
#include "app/commands/graph_commands.h"
#include "app/commands/node_helpers.h"
#include "app/application/web_logger.h"
#include "app/integration/integration_event.h"
#include "integration/scene_description.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/preferences_dialog.h"
#include "app/main_window/layout_testing.h"
#include "app/main_window/plain_keys.h"
#include "app/main_window/window_ids.h"
#include "core/api/ids.h"
#include "widgets/ostra_scroll_bar.h"

namespace dorevezuvi {
namespace {

namespace fs = std::filesystem;
namespace ids = window_ids;
using iface::iptr;
using testing::controller_holder_t;
using testing::describe;
using testing::pump_events;
using testing::move_mouse_to;
using testing::pump_until;
using testing::temp_folder_t;

// --- the layout alone

class recording_layout_t final : public MainFrameGUI {
public:
    // Has no parent, so it is a top-level frame with the default size and style of MainFrameGUI;
    // no controller is involved.
    recording_layout_t() : MainFrameGUI(nullptr, wxID_ANY, "layout") {}
    wxMenuBar* menu_bar() const { return m_menubar; }
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    wxAuiManager& manager() { return m_mgr; }
    wxMenu* recent() const { return m_recentFilesMenu; }
    // Handler names in the order the events arrived.
    std::vector<std::string> calls;

private:
    // None of the six overrides skips its event, so it counts as handled and goes no further,
    // unlike with the base class handlers.
    void OnLeftDown(wxMouseEvent&) override { calls.push_back("OnLeftDown"); }
    void OnLeftUp(wxMouseEvent&) override { calls.push_back("OnLeftUp"); }
    void OnMotion(wxMouseEvent&) override { calls.push_back("OnMotion"); }
    void OnNewAttributeEditor(wxCommandEvent&) override { calls.push_back("OnNewAttributeEditor"); }
    void OnNewGraphView(wxCommandEvent&) override { calls.push_back("OnNewGraphView"); }
    void OnNewRenderView(wxCommandEvent&) override { calls.push_back("OnNewRenderView"); }
};

// Sends the command at once, without a queue, and returns whether a handler took it; a handler
// that skips counts as not taking it. No menu item with that id has to exist, which lets tests
// send ids of menu entries that are absent.
bool menu_command(wxWindow* frame, int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame);
    return frame->GetEventHandler()->ProcessEvent(command);
}

// Compares the built menus with a written-out copy of the tables, ids included. A change to a row,
// its order or the numbering in window_ids has to be repeated here.
TEST(MainWindowLayout, MenuTable)
{
    auto* layout = new recording_layout_t;
    wxMenuBar* bar = layout->menu_bar();
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    const std::vector<std::string> titles = {"File", "Edit", "Select", "Window", "Help"};
    // Each entry reads id, label, a tab and the accelerator if there is one, then the help after
    // the bar, which stays even when the help is empty.
    const std::vector<std::vector<std::string>> menus = {
        {"1000 New\tCtrl+N | Create a new project", "1001 Open\tCtrl+O | Open an existing project",
         "1002 Save\tCtrl+S | Save this project", "1003 Save As... | ", "separator", "1004 Import | ", "separator",
         "submenu Recent Files (0 items)", "separator", "1005 Exit | "},
        {"1006 Undo\tCtrl+Z | Undo last action", "1007 Redo\tCtrl+Y | Redo last action", "separator",
         "1008 Hide\tCtrl+H | Hide selected", "1009 Unhide All\tCtrl+Shift+H | Unhide all hidden", "separator",
         "1010 Parent\tP | Parent Selected", "separator", "1011 Preferences | "},
        {"1012 None | Select None", "separator", "1013 Geometry\tG | Select geometry node",
         "1014 Instance\tI | Select instance node", "1015 Transform\tT | Select transform node", "separator",
         // GTK takes no arrow without a modifier as a menu shortcut: the window handles Up and Down itself
         "1016 Parent | Select parent transform", "1017 Child | Select child transform"},
        {"1018 New Attribute Editor | ", "1019 New Graph View | ", "1020 New Render View | ", "1021 New Library View | ",
         "1022 New Outliner | ", "1023 New Browser | "},
        {"1024 View Help | ", "1025 Getting Started | ", "1026 Tutorial Videos | ", "1027 Forums | ", "separator",
         "1028 Download Addons | ", "separator", "1029 Report a bug/request a feature | ", "separator",
         "1030 About Quorvel RT... | "},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(bar->GetMenuLabelText(i), titles[i]);
        EXPECT_EQ(describe(*bar->GetMenu(i)), menus[i]) << titles[i];
    }
    // Position 7 follows New, Open, Save, Save As, a separator, Import and a separator, which take
    // 0 to 6. The pointer kept by the layout must be that very submenu, since the recent files are
    // later listed through it.
    EXPECT_EQ(bar->GetMenu(0)->FindItemByPosition(7)->GetSubMenu(), layout->recent());
    EXPECT_EQ(layout->GetName(), "frame");
    EXPECT_EQ(layout->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    delete layout;
}

// Checks the tool table as built, then the pane settings the layout gave the bar. The "separator"
// entries come from the last field of the tool rows, so the list also ends in one.
TEST(MainWindowLayout, ToolBarTableAndPane)
{
    auto* layout = new recording_layout_t;
    const std::vector<std::string> tools = {
        "1000 normal New | New | ", "1001 normal Open | Open | ", "1002 normal Save | Save | ", "separator",
        "1018 normal NewAttributeEditor | New Attribute Editor | ", "1019 normal NewGraphView | New Graph View | ",
        "1020 normal NewRenderView | New Render View | ", "separator", "1006 normal Undo | Undo last action | ",
        "1007 normal Redo | Redo last action | ", "separator", "1026 normal Tutorial Videos | Show tutorial videos | ",
        "separator"};
    EXPECT_EQ(describe(*layout->tool_bar()), tools);
    // An empty list means that an icon was found for each tool.
    EXPECT_EQ(testing::tools_without_icon(*layout->tool_bar()), std::vector<int>{});
    EXPECT_EQ(layout->tool_bar()->GetToolPacking(), 4);
    EXPECT_EQ(layout->tool_bar()->GetWindowStyleFlag() & (wxAUI_TB_TEXT | wxAUI_TB_GRIPPER | wxAUI_TB_OVERFLOW), 0);

    // The layout docks the tool bar and nothing else; panels come later.
    ASSERT_EQ(layout->manager().GetAllPanes().size(), 1u);
    const wxAuiPaneInfo& pane = layout->manager().GetPane(layout->tool_bar());
    // GetPane answers with an empty pane object, not a null pointer, for a window it does not
    // know, so this check has to come before the settings are read.
    ASSERT_TRUE(pane.IsOk());
    EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP);
    EXPECT_TRUE(pane.IsDocked());
    EXPECT_FALSE(pane.HasCaption());
    EXPECT_FALSE(pane.HasCloseButton());
    EXPECT_FALSE(pane.HasBorder());
    EXPECT_FALSE(pane.IsMovable());
    EXPECT_FALSE(pane.IsFloatable());
    EXPECT_TRUE(pane.IsResizable());
    EXPECT_EQ(pane.dock_layer, 0);
    EXPECT_EQ(pane.dock_row, 0);
    delete layout;
}

// Runs the whole id range twice: on the plain class, whose handlers skip, no command is taken; on
// the recording class exactly three are. The loop needs the ids to be contiguous from new_project
// to about, 1000 to 1030.
TEST(MainWindowLayout, OnlyTheWindowCommandsAndMouseReachTheHandlers)
{
    auto* plain = new MainFrameGUI(nullptr, wxID_ANY, "plain");
    for (int id = ids::new_project; id <= ids::about; ++id)
        EXPECT_FALSE(menu_command(plain, id)) << id; // skipped or unbound: nobody takes it
    delete plain;

    auto* layout = new recording_layout_t;
    for (int id = ids::new_project; id <= ids::about; ++id)
        menu_command(layout, id);
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION}) {
        wxMouseEvent mouse(type);
        mouse.SetEventObject(layout);
        layout->wxEvtHandler::ProcessEvent(mouse); // the frame's own bindings, past the docking manager's
    }
    // The commands come first because their loop ran first, in id order 1018, 1019, 1020. The
    // other 28 ids leave no trace.
    EXPECT_EQ(layout->calls, (std::vector<std::string>{"OnNewAttributeEditor", "OnNewGraphView", "OnNewRenderView",
                                                        "OnLeftDown", "OnLeftUp", "OnMotion"}));
    delete layout;
}

// --- the main window over a controller bound to the core build

// Every box, dialog and address the window opens, in order, answered as the test says.
struct seams_t {
    // Puts the three replacements in place and keeps the functions they displace. The lambdas
    // capture `this`, so the object has to stay where it is for as long as they are installed.
    seams_t()
    {
        previous_box = set_message_box([this](const std::string& text, const std::string& caption, long) {
            log.push_back("box " + caption + ": " + text);
            return answer;
        });
        previous_dialog = set_file_dialog([this](const std::string& title, const std::string& wildcard, bool save) {
            log.push_back("dialog " + title + " | " + wildcard + " | " + (save ? "save" : "open"));
            return chosen;
        });
        previous_launcher = set_address_launcher([this](const std::string& address) {
            log.push_back("address " + address);
            // True stands for a page that a browser opened; tests for the failing case install a
            // launcher of their own that answers false.
            return true;
        });
    }
    // Gives back the earlier functions, which also removes any launcher a test installed over this
    // one. Without it the program would go on calling lambdas that refer to a destroyed object.
    ~seams_t()
    {
        set_message_box(previous_box);
        set_file_dialog(previous_dialog);
        set_address_launcher(previous_launcher);
    }
    // Hands over the log and leaves it empty, so each check sees only what happened since the last
    // one. Tests also call it just to drop what their preparation logged.
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
    // One answer serves each box until a test changes it.
    long answer = message_ok;
    // The path given back by each file dialog; left empty, the dialog counts as cancelled and the
    // command stops there.
    std::string chosen;
    message_box_function previous_box;
    file_dialog_function previous_dialog;
    address_launcher_function previous_launcher;
};

// A window that walks its own items with the arrow keys, as the library's grids do; it records the arrows
// that reach it.
struct walking_grid_t : wxWindow, arrow_keys_list_t {
    // The arrow_keys_list_t base is what marks the window as one that keeps its arrows, and
    // wxWANTS_CHARS lets them arrive as key events rather than move the focus.
    explicit walking_grid_t(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxWANTS_CHARS)
    {
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& key) {
            if (key.GetKeyCode() == WXK_UP || key.GetKeyCode() == WXK_DOWN)
                arrows.push_back(key.GetKeyCode());
            // Skipped after recording, so the grid notes the key without stopping whatever else
            // handles it.
            key.Skip();
        });
    }
    std::vector<int> arrows;
};

// A controller bound to the core, an untitled project and a shown main window. The members are
// destroyed in reverse order, so the seams are given back and the folder goes while the controller
// still exists.
struct main_frame_test : ::testing::Test {
    main_frame_test()
    {
        // The application folder is set before the core is bound, and the project is made before
        // the window, whose first title already shows it.
        c->find_app_folder(QUORVEL_CORE_DIR);
        // Kept for SetUp to check: a fatal GoogleTest assertion cannot be used in a constructor,
        // and failing in SetUp keeps the test body from running.
        bound = c->bind_render_core(11);
        c->new_project();
        c->set_start_folder(folder.path);
        frame = new MainFrame(c.controller, main_frame_style(false));
        // The controller learns of the window only here; tests later ask main_frame() whether the
        // window is gone, since the `frame` pointer of the fixture is not reset.
        c->set_main_frame(frame);
        frame->Show();
        pump_events();
    }
    void SetUp() override { ASSERT_TRUE(bound); }

    // Marks the project as modified by sending the controller an event, with no undo step and no
    // change to the graph. The iptr takes charge of the new object.
    void modify() { c->handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new file_new_event_t))); }
    std::string title() const { return wx_to_utf8(frame->GetTitle()); }
    std::string file_name() const { return wx_to_utf8(c->file_name()); }
    // A saved project file holding one node of that name.
    std::string project_file(const std::string& name)
    {
        // Builds a graph of its own and writes it straight to disk, so the project open in the
        // controller stays as it is; the controller only lends its object factory. For "recent"
        // the result is the path of recent.qvt in the temporary folder.
        iptr<GraphEditor::i_graph_t> root;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, root.slot());
        attach_node_to_graph(make_graph_node(iface::query<iface::i_unknown_t>(root), c->get_object_factory(),
                                             quorvel::api::clsids::SRTTransform, name, GraphEditor::vector2f{{0, 0}}));
        const fs::path path = folder.path / (name + ".qvt");
        write_project_file(path, false, iface::query<iface::i_unknown_t>(root));
        return path.string();
    }
    // Destroying a frame only schedules its deletion, so a closed window still exists until events
    // are pumped. This looks at the schedule and must be asked before then, while the pointer is
    // valid.
    bool closing() const { return wxTheApp->IsScheduledForDestruction(frame); }

    controller_holder_t c;
    temp_folder_t folder;
    seams_t seams;
    MainFrame* frame = nullptr;
    bool bound = false;
};

// Checks the title, colour and art of a new window, then reads the tool icons pixel by pixel,
// since the recolouring shows nowhere else.
TEST_F(main_frame_test, LookAtStart)
{
    EXPECT_EQ(title(), "Quorvel RT - untitled");
    EXPECT_EQ(frame->GetBackgroundColour(), wxColour(20, 20, 20));
    EXPECT_NE(dynamic_cast<AuiDockArt*>(frame->docking_manager().GetArtProvider()), nullptr);
    EXPECT_NE(dynamic_cast<AuiToolBarArt*>(frame->tool_bar()->GetArtProvider()), nullptr);
    EXPECT_EQ(OstrandWidgets::OstraScrollBar::thumb_corner_radius, 1.5);
    // every tool recoloured: its opaque inner pixels (240, 240, 240), its disabled image (247, 247, 247)
    for (int i = 0; i < int(frame->tool_bar()->GetToolCount()); ++i) {
        wxAuiToolBarItem* tool = frame->tool_bar()->FindToolByIndex(i);
        // Separators carry no icon to look at.
        if (tool->GetKind() == wxITEM_SEPARATOR)
            continue;
        const wxImage normal = tool->GetBitmapBundle().GetBitmap(wxDefaultSize).ConvertToImage();
        ASSERT_TRUE(normal.IsOk() && normal.HasAlpha()) << tool->GetId();
        int inner = 0;
        // Starts at 1 and stops one short of the last pixel, so the three by three block around
        // each pixel stays inside the image: in a 24 pixel icon that is 1 to 22.
        for (int y = 1; y + 1 < normal.GetHeight(); ++y)
            for (int x = 1; x + 1 < normal.GetWidth(); ++x) {
                // Holds when neither the pixel nor any of its eight neighbours is fully
                // transparent; pixels at the rim of the shape are left out of the colour check.
                bool surrounded = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        surrounded = surrounded && normal.GetAlpha(x + dx, y + dy) != 0;
                if (!surrounded)
                    continue;
                ++inner;
                EXPECT_EQ(normal.GetRed(x, y), 240) << tool->GetId() << " at " << x << "," << y;
                EXPECT_EQ(normal.GetBlue(x, y), 240) << tool->GetId() << " at " << x << "," << y;
            }
        // Without this, an icon with no inner pixel would pass without a single colour having been
        // compared.
        EXPECT_GT(inner, 0) << tool->GetId();
        // the disabled image has the normal one's shape, in the lighter grey
        const wxBitmapBundle& disabled = tool->GetDisabledBitmapBundle();
        ASSERT_TRUE(disabled.IsOk()) << tool->GetId();
        const wxImage image = disabled.GetBitmap(wxDefaultSize).ConvertToImage();
        ASSERT_TRUE(image.IsOk() && image.HasAlpha()) << tool->GetId();
        // Fatal, because the loop below uses the same coordinates in both images.
        ASSERT_EQ(image.GetSize(), normal.GetSize()) << tool->GetId();
        int opaque = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                EXPECT_EQ(image.GetAlpha(x, y), normal.GetAlpha(x, y)) << tool->GetId() << " at " << x << "," << y;
                // A fully transparent pixel shows no colour, so only its alpha is compared.
                if (image.GetAlpha(x, y) == 0)
                    continue;
                ++opaque;
                EXPECT_EQ(image.GetRed(x, y), 247) << tool->GetId() << " at " << x << "," << y;
            }
        EXPECT_GT(opaque, 0) << tool->GetId();
    }
}

// Sends the commands one after another to one window and compares the boxes, panes, selection and
// undo steps each leaves behind. The rows share one project, so their order matters.
TEST_F(main_frame_test, CommandsReachTheController)
{
    // a small project: an instance with its geometry under a chain of two transforms
    const auto registry = c->get_object_factory();
    const auto root = iface::query<iface::i_unknown_t>(c->root_graph());
    // Makes a node of the given kind and adds it to the open project's root graph.
    const auto node = [&](const iface::guid_t& kind, const char* name) {
        auto made = make_graph_node(root, registry, kind, name, GraphEditor::vector2f{{0, 0}});
        attach_node_to_graph(made);
        return made;
    };
    namespace clsids = quorvel::api::clsids;
    auto geometry = node(clsids::SphereSurface, "sphere"), instance = node(clsids::SurfaceInstance, "instance");
    auto own = node(clsids::SRTTransform, "own"), parent = node(clsids::SRTTransform, "parent");
    // Sphere feeds the geometry plug of the instance, "own" its transform plug, and "parent" the
    // parent plug of "own". Selecting the parent transform from "own" thus gives "parent", and
    // selecting the child leads back.
    ASSERT_TRUE(connect_points(nullptr, geometry->bottom_connection_points().at(0), find_plug_by_name(instance, "geometry")));
    ASSERT_TRUE(connect_points(nullptr, own->bottom_connection_points().at(0), find_plug_by_name(instance, "transform")));
    ASSERT_TRUE(connect_points(nullptr, parent->bottom_connection_points().at(0), find_plug_by_name(own, "parent")));
    using items = std::vector<iptr<GraphEditor::i_node_t>>;
    // The selection is compared as a set, so the order in which a command selects nodes does not
    // matter.
    const auto as_set = [](const items& nodes) {
        GraphEditor::item_set set;
        for (const auto& n : nodes)
            set.insert(iface::query<GraphEditor::i_item_t>(n));
        return set;
    };

    const std::string about =
        "box Quorvel RT: Quorvel RT 1.2.4\n\nQuorvel RT uses the following Open Source "
        "libraries: \nIntel Embree, Dreamworks OpenVDB, Assimp\n\nEmbree is licensed under the Apache 2.0 Licence:\n"
        "https://www.apache.org/licenses/LICENSE-2.0\n\nOpenVDB is licensed under the Mozilla Licence:\n"
        "https://www.mozilla.org/en-US/MPL/2.0/\n\nAssimp is licensed under the BSD Licence:\n"
        "https://github.com/assimp/assimp/blob/master/LICENSE\n";
    const std::string import_dialog =
        "dialog Import model | All Model Files (*.fbx;*.obj;*.skp;*.3dm;*.dae;*.stl;*.3ds;*.ase;*.ply;*.x)|*.fbx;*.obj;"
        "*.skp;*.3dm;*.stl;*.dae;*.3ds;*.ase;*.ply;*.x|FBX files (*.fbx)|*.fbx|Wavefront OBJ files (*.obj)|*.obj|SketchUp "
        "files (*.skp)|*.skp|Rhino OpenNURBS files (*.3dm)|*.3dm|STereoLithography (*.stl)|*.stl|Collada files "
        "(*.dae)|*.dae|3D Studio files (*.3ds;*.ase)|*.3ds;*.ase|Standford files (*.ply)|*.ply|DirectX files (*.x)|*.x|"
        "All files (*)|* | open";
    struct row_t {
        int id;
        items selected;                // the selection before the command
        std::vector<std::string> seen; // boxes, dialogs and addresses
        std::string pane;              // a pane the command opens
        items selected_after;          // the selection after it, where the command selects
        int undo_steps;                // steps it adds to the undo stack
    };
    // Commands that only show something: no selection, no pane and no undo step.
    const auto shows = [](int id, std::string seen) { return row_t{id, {}, {std::move(seen)}, "", {}, 0}; };
    const auto opens = [](int id, std::string pane) { return row_t{id, {}, {}, std::move(pane), {}, 0}; };
    // Commands that add exactly one undo step and open nothing. Hide, Unhide All and Parent are
    // sent with an empty selection and are still expected to add theirs.
    const auto steps_from = [](int id, items before, items after) { return row_t{id, std::move(before), {}, "", std::move(after), 1}; };
    // The dialogs are cancelled, as no path is chosen, so nothing is loaded or saved. Open and
    // Import stand before the rows that add undo steps: on a modified project the save question
    // would come ahead of their dialogs. The panes end in 0 because each is the first of its kind.
    const row_t rows[] = {
        shows(ids::open, "dialog Open project | *.qvt | open"),
        shows(ids::save, "dialog Save project as... | *.qvt | save"),
        shows(ids::save_as, "dialog Save project as... | *.qvt | save"),
        shows(ids::import_model, import_dialog),
        shows(ids::download_addons, "address file:doc/En_US/addons.html"),
        shows(ids::report_bug, "address file:doc/En_US/report_bug.html"),
        shows(ids::tutorial_videos, "address file:doc/En_US/tutorials.html"),
        shows(ids::forums, "address file:doc/En_US/forums.html"),
        shows(ids::about, about),
        opens(ids::getting_started, "GettingStarted 0"),
        opens(ids::new_attribute_editor, "AttributeEditor2 0"),
        opens(ids::new_graph_view, "GraphView 0"),
        opens(ids::new_render_view, "RenderView 0"),
        opens(ids::new_library_view, "Library 0"),
        opens(ids::new_outliner, "Outliner 0"),
        opens(ids::new_browser, "Browser 0"),
        steps_from(ids::hide, {}, {}),
        steps_from(ids::unhide_all, {}, {}),
        steps_from(ids::parent_selected, {}, {}),
        steps_from(ids::select_none, {instance}, {}),
        steps_from(ids::select_geometry, {instance}, {geometry}),
        steps_from(ids::select_instance, {instance, own}, {instance}),
        steps_from(ids::select_transform, {own, geometry}, {own}),
        steps_from(ids::select_parent, {instance, own}, {instance, parent}),
        steps_from(ids::select_child, {instance, parent}, {instance, own}),
    };
    for (const auto& row : rows) {
        c->set_selection(as_set(row.selected));
        // Counted after the selection is set, so that a step made by setting it could not be
        // mistaken for one made by the command.
        const std::size_t steps = c->command_manager().undo_stack().size();
        menu_command(frame, row.id);
        EXPECT_EQ(seams.take(), row.seen) << row.id;
        if (!row.pane.empty()) {
            EXPECT_TRUE(frame->docking_manager().GetPane(row.pane).IsOk()) << row.id;
        }
        EXPECT_EQ(c->command_manager().undo_stack().size(), steps + row.undo_steps) << row.id;
        // Relies on the ids from select_none to select_child being contiguous, 1012 to 1017. Other
        // commands are not checked for their effect on the selection.
        if (row.id >= ids::select_none && row.id <= ids::select_child) {
            EXPECT_EQ(c->selection(), as_set(row.selected_after)) << row.id;
        }
    }

    // undo and redo move the last step between the stacks; New forgets both
    const std::size_t steps = c->command_manager().undo_stack().size();
    menu_command(frame, ids::undo);
    // With n steps before, Undo leaves n - 1 here and one on the redo stack; Redo then brings back
    // n.
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps - 1);
    EXPECT_EQ(c->command_manager().redo_stack().size(), 1u);
    menu_command(frame, ids::redo);
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps);
    seams.answer = message_no; // the steps above modified the project
    menu_command(frame, ids::new_project);
    EXPECT_EQ(seams.take(), std::vector<std::string>{"box Quorvel RT: Project modified, save changes?"});
    EXPECT_TRUE(c->command_manager().undo_stack().empty());
}

// Covers the two parts of About and the web pages that the command table does not: a product site
// from the settings, and a launcher that fails.
TEST_F(main_frame_test, AboutAndWebPagesWithoutABrowser)
{
    // a site the user set is shown under the version; the help book's own page is not
    c->get_settings()[address_keys::product_site] = std::string("https://example.org/quorvel");
    menu_command(frame, ids::about);
    const auto about = seams.take();
    ASSERT_EQ(about.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // box begins with that text; the licence part after it is left to the command table.
    EXPECT_EQ(about[0].rfind("box Quorvel RT: Quorvel RT 1.2.4\n\nhttps://example.org/quorvel\n\nQuorvel RT uses ", 0), 0u)
        << about[0];

    // a page of the book that no browser opens: the box names the file to open by hand
    set_address_launcher([this](const std::string& address) {
        seams.log.push_back("address " + address);
        // The address is logged even though opening fails, which shows that the launcher was tried
        // before the box appeared.
        return false;
    });
    menu_command(frame, ids::report_bug);
    // The address is relative to the working directory, while the box names the full path; the
    // test therefore has to run in the folder that holds `doc`.
    const std::string file = (fs::current_path() / "doc/En_US/report_bug.html").lexically_normal().string();
    EXPECT_EQ(seams.take(), (std::vector<std::string>{
                                "address file:doc/En_US/report_bug.html",
                                "box Message: No web browser could be started. Open this file in a browser:\n" + file}));
    EXPECT_TRUE(fs::is_regular_file(file));
}

// The first cell of each link of a page, by the link's target, in the page's order.
void collect_links(wxHtmlCell* cell, std::vector<std::pair<std::string, wxHtmlCell*>>& links)
{
    // Walks the siblings at one level and goes down into each cell's children. A null cell ends
    // the loop at once, so leaves need no check of their own.
    for (; cell; cell = cell->GetNext()) {
        if (const wxHtmlLinkInfo* link = cell->GetLink()) {
            const std::string href = wx_to_utf8(link->GetHref());
            // A link of several words can be laid out as several cells with one target; only the
            // first is kept, so each link is clicked once.
            if (std::none_of(links.begin(), links.end(), [&](const auto& known) { return known.first == href; }))
                links.emplace_back(href, cell);
        }
        collect_links(cell->GetFirstChild(), links);
    }
}

// Clicks the links of the page with the real pointer, so the path from the HTML window through the
// panel to the launcher is run as a user would run it.
TEST_F(main_frame_test, GettingStartedLinksOpenTheBooksOwnFiles)
{
    // The launcher captures this by reference, so setting it to false later changes the answer
    // without installing another launcher.
    bool browser = true;
    set_address_launcher([&](const std::string& address) {
        seams.log.push_back("address " + address);
        return browser;
    });
    menu_command(frame, ids::getting_started);
    auto* page = dynamic_cast<HtmlPanel*>(frame->docking_manager().GetPane("GettingStarted 0").window);
    ASSERT_NE(page, nullptr);
    wxHtmlWindow* html = page->html_window();
    // The cells have positions worth clicking only once the page is parsed and the window is on
    // the screen.
    ASSERT_TRUE(pump_until([&] { return html->IsShownOnScreen() && html->GetInternalRepresentation(); }));
    std::vector<std::pair<std::string, wxHtmlCell*>> links;
    collect_links(html->GetInternalRepresentation(), links);
    ASSERT_FALSE(links.empty());

    // Clicks on each link, as a user does, and answers what the panel handed on.
    const auto click = [&](wxHtmlCell* cell) {
        // Each click starts from the top of the page, whatever the one before did to the scroll
        // position.
        html->Scroll(0, 0);
        pump_events();
        const wxPoint at = cell->GetAbsPos() + wxPoint(cell->GetWidth() / 2, cell->GetHeight() / 2);
        // The cell's centre is a position in the page; CalcScrolledPosition turns it into one in
        // the window, which is what the pointer needs.
        if (!move_mouse_to(html, html->CalcScrolledPosition(at)))
            return std::vector<std::string>{"the pointer did not get there"};
        wxUIActionSimulator mouse;
        mouse.MouseClick();
        // the launcher and the box both run in the click's handler
        pump_until([&] { return !seams.log.empty(); });
        // Because both run in one handler, waiting for the first log entry is enough to find the
        // box here as well.
        return seams.take();
    };
    std::set<std::string> opened;
    for (const auto& [href, cell] : links) {
        const auto seen = click(cell);
        // One entry means that the address was opened and no box followed.
        ASSERT_EQ(seen.size(), 1u) << href;
        ASSERT_EQ(seen[0].rfind("address file:///", 0), 0u) << seen[0];
        // "address " is eight characters long, so the rest is the file address itself, from which
        // the local path is taken.
        const fs::path file = local_file_of(seen[0].substr(8));
        EXPECT_TRUE(fs::is_regular_file(file)) << href << " opened " << seen[0];
        EXPECT_EQ(file.parent_path().filename(), "En_US") << seen[0];
        opened.insert(file.filename().string());
    }
    EXPECT_EQ(opened.count("shortcuts.html"), 1u);

    // no browser: the box says which file to open
    browser = false;
    const auto shortcuts = std::find_if(links.begin(), links.end(), [](const auto& l) { return l.first.find("shortcuts") != std::string::npos; });
    ASSERT_NE(shortcuts, links.end());
    const std::string file = (fs::current_path() / "doc/En_US/shortcuts.html").lexically_normal().string();
    const auto seen = click(shortcuts->second);
    // First the address that was tried, then the box.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "box Message: No web browser could be started. Open this file in a browser:\n" + file);
}

// A single book with its title read back shows that the help window has loaded the reference, not
// merely that it opened.
TEST_F(main_frame_test, HelpShowsTheBookContents)
{
    menu_command(frame, ids::view_help);
    pump_events();
    wxHtmlHelpController* help = frame->help_controller();
    ASSERT_NE(help->GetFrame(), nullptr);
    EXPECT_TRUE(help->GetFrame()->IsShown());
    EXPECT_EQ(help->GetHelpWindow()->GetData()->GetBookRecArray().size(), 1u);
    EXPECT_EQ(help->GetHelpWindow()->GetData()->GetBookRecArray()[0].GetTitle(), "Quorvel RT Reference");
}

// Runs query_save_changes through its outcomes: go on without asking, stay on Cancel, go on after
// No, and after Yes go on only if the project really was saved.
TEST_F(main_frame_test, SaveQuestion)
{
    const std::string named = (folder.path / "named.qvt").string();
    // Its folder does not exist when the question is asked, which is what makes the save fail.
    const std::string unwritable = (folder.path / "missing" / "named.qvt").string();
    struct case_t {
        const char* name;
        bool modified;
        std::string file;   // the project's name before: "" untitled
        long answer;
        std::string chosen; // what the save dialog answers
        bool go_on;
        std::vector<std::string> seen;
        std::string saved;  // the file that now exists, if any
    };
    const std::string question = "box Quorvel RT: Project modified, save changes?";
    const std::string dialog = "dialog Save project as... | *.qvt | save";
    const case_t cases[] = {
        {"unmodified", false, "", message_cancel, "", true, {}, ""},
        {"cancel", true, "", message_cancel, "", false, {question}, ""},
        {"no", true, "", message_no, "", true, {question}, ""},
        {"untitled, dialog cancelled", true, "", message_yes, "", false, {question, dialog}, ""},
        {"untitled, saved as", true, "", message_yes, named, true, {question, dialog}, named},
        {"named", true, named, message_yes, "", true, {question}, named},
        {"the save fails: stay", true, unwritable, message_yes, "", false, {question, "box Message: Can't save file!"}, ""},
    };
    // Each case gets a new project and a folder without named.qvt, so that a file found afterwards
    // can only come from the answer to the question.
    for (const auto& c_ : cases) {
        c->new_project();
        std::error_code ignored;
        fs::remove(named, ignored);
        // A project gets its name by being saved, so it is saved once and the file is deleted
        // again. For the failing case the folder "missing" exists just long enough for that first
        // save.
        if (!c_.file.empty()) {
            seams.answer = message_ok;
            fs::create_directories(folder.path / "missing", ignored);
            c->save_project(wxString::FromUTF8(c_.file));
            fs::remove_all(folder.path / "missing", ignored);
            fs::remove(named, ignored);
        }
        // Comes after the preparatory save, which would clear the modified state again.
        if (c_.modified)
            modify();
        // Drops whatever the preparation logged, so that only the question's own boxes and dialogs
        // are compared.
        seams.take();
        seams.answer = c_.answer;
        seams.chosen = c_.chosen;
        EXPECT_EQ(frame->query_save_changes(), c_.go_on) << c_.name;
        EXPECT_EQ(seams.take(), c_.seen) << c_.name;
        if (!c_.saved.empty()) {
            EXPECT_TRUE(fs::exists(c_.saved)) << c_.name;
            EXPECT_FALSE(c->modified()) << c_.name;
        } else {
            EXPECT_FALSE(fs::exists(named)) << c_.name;
            // Where nothing was saved the modified state stays as it was; even after No the
            // project still counts as modified, and it is for the caller to replace it.
            EXPECT_EQ(c->modified(), c_.modified) << c_.name;
        }
    }
}

// Each of the four commands that replace the project is tried with Cancel, which must leave it
// alone, and with No, which must let the command carry on.
TEST_F(main_frame_test, EveryReplacingCommandAsksFirst)
{
    // Gives wxID_FILE1, the first recent entry, a real project to open.
    c->file_history().AddFileToHistory(wxString::FromUTF8(project_file("recent")));
    struct case_t {
        const char* name;
        int id;
        std::string after_no; // what follows a No
    };
    // "recent" has to stay last: the title checked at the end belongs to the project opened by the
    // last command.
    const case_t cases[] = {
        {"new", ids::new_project, ""},
        {"open", ids::open, "dialog Open project | *.qvt | open"},
        {"import", ids::import_model, "dialog Import model"},
        {"recent", wxID_FILE1, ""},
    };
    for (const auto& c_ : cases) {
        // Cancel comes first and ends its round early; the rest of the loop body is about No.
        for (long answer : {message_cancel, message_no}) {
            c->new_project();
            modify();
            seams.answer = answer;
            menu_command(frame, c_.id);
            const auto seen = seams.take();
            ASSERT_FALSE(seen.empty()) << c_.name;
            EXPECT_EQ(seen[0], "box Quorvel RT: Project modified, save changes?") << c_.name;
            if (answer == message_cancel) {
                EXPECT_EQ(seen.size(), 1u) << c_.name;
                EXPECT_TRUE(c->modified()) << c_.name; // nothing replaced
                continue;
            }
            if (!c_.after_no.empty()) {
                ASSERT_EQ(seen.size(), 2u) << c_.name;
                // Only the beginning is compared, as the full import wildcard is already checked
                // in the command table.
                EXPECT_EQ(seen[1].substr(0, c_.after_no.size()), c_.after_no) << c_.name;
            }
        }
    }
    // the recent file was opened after its No
    EXPECT_EQ(title(), "Quorvel RT - " + (folder.path / "recent.qvt").string());
}

// File > Recent Files lists every entry in one form, by its file name, whatever folder it is in (the
// first entry's, another, or relative to the launch folder), with the whole path as its help text.
TEST_F(main_frame_test, RecentFilesListEveryEntryByItsNameWithItsPathAsHelp)
{
    fs::create_directories(folder.path / "other");
    const struct {
        std::string added; // as the history is given it
        const char* name;
        fs::path path;
    } entries[] = {
        {(folder.path / "other" / "elsewhere.qvt").string(), "elsewhere.qvt", folder.path / "other" / "elsewhere.qvt"},
        {"relative.qvt", "relative.qvt", folder.path / "relative.qvt"},
        {(folder.path / "first.qvt").string(), "first.qvt", folder.path / "first.qvt"},
    };
    wxFileHistory& history = c->file_history();
    // The history may hold entries from elsewhere; they are removed so the numbers in the labels
    // are known.
    while (history.GetCount())
        history.RemoveFileFromHistory(0);
    history.UseMenu(frame->recent_files_menu());
    history.AddFilesToMenu();
    for (const auto& entry : entries) // the last one added ends up the first
        history.AddFileToHistory(wxString::FromUTF8(entry.added));
    ASSERT_EQ(history.GetCount(), std::size(entries));
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        // The newest entry is listed first, so item i is entry 2 - i: item 0 is first.qvt, item 1
        // relative.qvt and item 2 elsewhere.qvt.
        const auto& entry = entries[std::size(entries) - 1 - i];
        const wxMenuItem* item = frame->recent_files_menu()->FindItem(wxID_FILE1 + int(i));
        ASSERT_NE(item, nullptr) << entry.name << " is not in the menu";
        // The label is the number counted from 1 and the name, such as "1 first.qvt".
        EXPECT_EQ(item->GetItemLabelText().utf8_string(), std::to_string(i + 1) + " " + entry.name) << "listed in another form";
        EXPECT_EQ(item->GetHelp().utf8_string(), entry.path.string()) << entry.name;
    }
    // taken out of the list, the next entries move up and keep their form
    history.RemoveFileFromHistory(0);
    const wxMenuItem* moved = frame->recent_files_menu()->FindItem(wxID_FILE1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetItemLabelText().utf8_string(), "1 relative.qvt");
    // The relative entry resolves against the start folder, which the fixture set to the temporary
    // folder.
    EXPECT_EQ(moved->GetHelp().utf8_string(), (folder.path / "relative.qvt").string());
    // Detaches the menu so that the history keeps no pointer to it once the window is gone.
    history.RemoveMenu(frame->recent_files_menu());
}

// Two projects of one name in two folders are listed with the fewest folders that tell them apart, an
// entry of a name of its own by the name alone; each entry's whole path is its help text and its tooltip,
// which the menu shows where the window has no status bar for the help. Taken out, an entry leaves the
// other one its name alone.
TEST_F(main_frame_test, RecentFilesTellProjectsOfOneNameApartAndShowTheirPaths)
{
    for (const char* sub : {"one/x", "two/x"})
        fs::create_directories(folder.path / sub);
    // Both a.qvt lie in a folder named x, so one folder is not enough to tell them apart and the
    // labels need two: one/x and two/x.
    const fs::path first = folder.path / "one/x/a.qvt", other = folder.path / "b.qvt", second = folder.path / "two/x/a.qvt";
    wxFileHistory& history = c->file_history();
    while (history.GetCount())
        history.RemoveFileFromHistory(0);
    history.UseMenu(frame->recent_files_menu());
    history.AddFilesToMenu();
    for (const fs::path& path : {first, other, second}) // the last one added ends up the first
        history.AddFileToHistory(wxString::FromUTF8(path.string()));
    // Gives each entry as label, help and tooltip in one string. A missing item or tooltip gets a
    // text of its own, so it shows up in the comparison and does not stop the test.
    const auto listed = [&] {
        std::vector<std::string> entries;
        for (std::size_t i = 0; i < history.GetCount(); ++i) {
            const wxMenuItem* item = frame->recent_files_menu()->FindItem(wxID_FILE1 + int(i));
            if (!item) {
                entries.push_back("(no item)");
                continue;
            }
            // GTK returns a newly allocated copy of the tooltip, or null if there is none. The
            // caller frees it, and g_free accepts null.
            gchar* tip = item->GetMenuItem() ? gtk_widget_get_tooltip_text(item->GetMenuItem()) : nullptr;
            entries.push_back(item->GetItemLabelText().utf8_string() + " | " + item->GetHelp().utf8_string() + " | " +
                              (tip ? tip : "(no tooltip)"));
            g_free(tip);
        }
        return entries;
    };
    const auto entry = [](const std::string& label, const fs::path& path) {
        return label + " | " + path.string() + " | " + path.string();
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{entry("1 two/x/a.qvt", second), entry("2 b.qvt", other),
                                                  entry("3 one/x/a.qvt", first)}));
    history.RemoveFileFromHistory(0);
    // With two/x/a.qvt gone, a.qvt is unique again and loses its folders, and both entries move up
    // by one.
    EXPECT_EQ(listed(), (std::vector<std::string>{entry("1 b.qvt", other), entry("2 a.qvt", first)}));
    history.RemoveMenu(frame->recent_files_menu());
}

// Tries both ends of the nine entries, ids 5051 and 5059, because a range bound one off would lose
// one of them.
TEST_F(main_frame_test, RecentFilesFirstAndNinth)
{
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i)
        files.push_back(project_file("project" + std::to_string(i)));
    for (const int id : {5051, 5059}) {
        // Filled again for each id, so the positions are known whatever opening the first project
        // did to the list.
        while (c->file_history().GetCount())
            c->file_history().RemoveFileFromHistory(0);
        for (auto it = files.rbegin(); it != files.rend(); ++it) // the first file ends up the most recent
            c->file_history().AddFileToHistory(wxString::FromUTF8(*it));
        ASSERT_EQ(c->file_history().GetCount(), 9u);
        menu_command(frame, id);
        // The id less 5051 is the index: 5051 gives files[0] and 5059 gives files[8].
        EXPECT_EQ(file_name(), files[id - 5051]) << id;
    }
    // an empty entry opens nothing
    while (c->file_history().GetCount())
        c->file_history().RemoveFileFromHistory(0);
    c->new_project();
    // The fifth entry, with the history empty: the command arrives although no item exists, and
    // the project must stay untitled with no box shown.
    menu_command(frame, 5055);
    EXPECT_EQ(file_name(), "untitled");
    EXPECT_TRUE(seams.take().empty());
}

// Follows one window from a refused close to a real one, through both the Exit command and the
// close box.
TEST_F(main_frame_test, ExitWithCancelKeepsTheWindow)
{
    modify();
    seams.answer = message_cancel;
    menu_command(frame, ids::exit);
    EXPECT_EQ(seams.take(), std::vector<std::string>{"box Quorvel RT: Project modified, save changes?"});
    EXPECT_FALSE(closing());
    // False means the close is not forced, so the handler may veto it; Close then reports false.
    EXPECT_FALSE(frame->Close(false)); // the close box: vetoed too
    EXPECT_FALSE(closing());
    seams.answer = message_no;
    menu_command(frame, ids::exit);
    EXPECT_TRUE(closing());
    // Runs the pending deletion. From here on `frame` points to a destroyed window, so the checks
    // go through the controller.
    pump_events();
    EXPECT_EQ(c->main_frame(), nullptr);
    EXPECT_FALSE(c->get_core()); // the engine went with the window
}

// Undo is blocked by the popup being active, not by its being open; the test tries both states
// with the same key.
TEST_F(main_frame_test, UndoWaitsForAnActivePickerPopup)
{
    ASSERT_TRUE(testing::move_mouse_to(frame, wxPoint(300, 300)));
    // A command made of no others: it adds a step to the undo stack while changing nothing in the
    // project.
    const auto one_step = [this] {
        c->execute_and_push(make_app_command<multi_command_t>(c.controller, std::vector<iptr<iface::i_command_t>>{}));
    };
    auto* popup = new RGBPopupWindow(frame);
    popup->SetPosition(wxPoint(700, 500));

    // open but not active: Ctrl+Z undoes
    one_step();
    popup->Show();
    frame->Raise();
    frame->SetFocus();
    // The window manager changes the active window in its own time, so the key is sent only once
    // the state is seen to hold.
    ASSERT_TRUE(pump_until([&] { return frame->IsActive() && !popup->IsActive(); }));
    wxUIActionSimulator keys;
    keys.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return c->command_manager().undo_stack().empty(); }));
    EXPECT_EQ(c->command_manager().redo_stack().size(), 1u);

    // active: Undo and Redo, by key or menu, leave the stacks alone
    popup->Raise();
    popup->SetFocus();
    ASSERT_TRUE(pump_until([&] { return popup->IsActive(); }));
    // Gives Undo something to take back; pushing it also empties the redo stack that the first
    // half filled. If one of the commands below got through, the counts of 1 and 0 would not hold.
    one_step();
    keys.Char('z', wxMOD_CONTROL);
    pump_events();
    menu_command(frame, ids::undo);
    menu_command(frame, ids::redo);
    EXPECT_EQ(c->command_manager().undo_stack().size(), 1u);
    EXPECT_TRUE(c->command_manager().redo_stack().empty());
    popup->Destroy();
    pump_events();
}

// Plain letters and arrows are menu shortcuts, yet must type and move the cursor in a text field.
// The same keys are sent with the focus in a field, on a button, in a drawn window and in a grid.
TEST_F(main_frame_test, PlainShortcutsStayInAFocusedField)
{
    // a field in a docked pane of the window
    auto* field = new wxTextCtrl(frame, wxID_ANY);
    frame->docking_manager().AddPane(field, wxAuiPaneInfo().Name("field").Left());
    frame->docking_manager().Update();
    // Filled by handlers bound after the window's own, which therefore run first; they skip the
    // event so the real commands still run.
    std::vector<int> ran;
    for (int id : {int(ids::parent_selected), int(ids::select_geometry), int(ids::select_instance),
                   int(ids::select_transform), int(ids::select_parent), int(ids::select_child)})
        frame->Bind(wxEVT_MENU, [&ran](wxCommandEvent& e) { ran.push_back(e.GetId()); e.Skip(); }, id);
    ASSERT_TRUE(testing::move_mouse_to(field, wxPoint(5, 5)));
    frame->Raise();
    field->SetFocus();
    // The focus arrives with later events, and keys sent before that would go to another window.
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == field; }));
    wxUIActionSimulator keys;
    keys.Text("gipt");
    keys.Char(WXK_UP);
    keys.Char(WXK_DOWN);
    keys.Char('x'); // typed after the arrows: once it shows, they have been handled
    ASSERT_TRUE(pump_until([&] { return field->GetValue() == "giptx"; })) << field->GetValue();
    pump_events();
    // The value after the arrows is evaluated only if the check fails, when the list has a first
    // element.
    EXPECT_TRUE(ran.empty()) << ran.front();

    // the same keys outside a field run their commands: from a native control, and from a window the
    // program draws itself, as the render and graph canvases are (the toolkit's input method takes the
    // letters there before any menu shortcut is tried)
    auto* button = new wxButton(frame, wxID_ANY, "button");
    auto* drawn = new wxWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxWANTS_CHARS);
    frame->docking_manager().AddPane(button, wxAuiPaneInfo().Name("button").Right());
    frame->docking_manager().AddPane(drawn, wxAuiPaneInfo().Name("drawn").Bottom());
    frame->docking_manager().Update();
    // In the order of the keys typed below: p, g, i, t, Up, Down.
    const std::vector<int> every{ids::parent_selected, ids::select_geometry, ids::select_instance,
                                 ids::select_transform, ids::select_parent, ids::select_child};
    for (wxWindow* holder : {static_cast<wxWindow*>(button), drawn}) {
        ran.clear();
        holder->SetFocus();
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == holder; }));
        keys.Text("pgit");
        keys.Char(WXK_UP);
        keys.Char(WXK_DOWN);
        // Waits for at least six commands and then pumps once more, so a key that ran its command
        // twice is caught by the exact comparison.
        ASSERT_TRUE(pump_until([&] { return ran.size() >= every.size(); }))
            << holder->GetClassInfo()->GetClassName() << ": " << ran.size() << " commands";
        pump_events();
        EXPECT_EQ(ran, every) << holder->GetClassInfo()->GetClassName();
    }
    // with a modifier they are no shortcuts
    ran.clear();
    // Shift+G and Alt+T must not be taken for G and T.
    keys.Char('g', wxMOD_SHIFT);
    keys.Char('t', wxMOD_ALT);
    pump_events();
    EXPECT_TRUE(ran.empty()) << ran.front();

    // a grid that walks its items with the arrows keeps Up and Down, and the letters still run their commands
    auto* grid = new walking_grid_t(frame);
    frame->docking_manager().AddPane(grid, wxAuiPaneInfo().Name("grid").Top());
    frame->docking_manager().Update();
    ran.clear();
    grid->SetFocus();
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == grid; }));
    keys.Char(WXK_UP);
    keys.Char(WXK_DOWN);
    keys.Text("pgit");
    ASSERT_TRUE(pump_until([&] { return ran.size() >= 4; })) << ran.size() << " commands";
    pump_events();
    // Four commands for four letters: the two arrows, sent first, ran none and are found in the
    // grid's own record instead.
    EXPECT_EQ(ran, (std::vector<int>{ids::parent_selected, ids::select_geometry, ids::select_instance, ids::select_transform}));
    EXPECT_EQ(grid->arrows, (std::vector<int>{WXK_UP, WXK_DOWN}));
}

// A floating pane is a frame without the menu bar, so the main window has to handle the menu keys
// for it. The same keys are sent to windows in the pane and to a docked tree, and each must run
// its command exactly once.
TEST_F(main_frame_test, MenuShortcutsActInAFloatingPaneAsInTheWindow)
{
    // A floating pane, a window of its own, holding a field, a window the program draws itself, a tree and
    // one with an accelerator of its own for Ctrl+Z; and a tree docked in the main window.
    auto* panel = new wxPanel(frame);
    auto* field = new wxTextCtrl(panel, wxID_ANY);
    auto* drawn = new wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(100, 40), wxWANTS_CHARS);
    const auto new_tree = [](wxWindow* parent) {
        auto* tree = new wxDataViewListCtrl(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 80));
        tree->AppendTextColumn("name");
        for (const char* name : {"one", "two", "three"}) {
            wxVector<wxVariant> row;
            row.push_back(wxVariant(name));
            tree->AppendItem(row);
        }
        return tree;
    };
    auto* tree = new_tree(panel);
    auto* undoing = new wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(100, 40), wxWANTS_CHARS);
    const int own_undo = wxWindow::NewControlId();
    wxAcceleratorEntry own_key(wxACCEL_CTRL, 'Z', own_undo);
    // Ctrl+Z in this window sends the window's own command id, which is bound to a counter and not
    // to the menu's Undo.
    undoing->SetAcceleratorTable(wxAcceleratorTable(1, &own_key));
    int own_undos = 0;
    undoing->Bind(wxEVT_MENU, [&own_undos](wxCommandEvent&) { ++own_undos; }, own_undo);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* window : {static_cast<wxWindow*>(field), drawn, static_cast<wxWindow*>(tree), undoing})
        sizer->Add(window, 0, wxEXPAND);
    panel->SetSizer(sizer);
    auto* docked_tree = new_tree(frame);
    frame->docking_manager().AddPane(docked_tree, wxAuiPaneInfo().Name("docked").Left());
    frame->docking_manager().AddPane(
        panel, wxAuiPaneInfo().Name("floating").Float().FloatingPosition(frame->GetPosition() + wxPoint(200, 200)).FloatingSize(300, 300));
    frame->docking_manager().Update();
    // A floating pane has a frame of its own, while a docked one has none, so the pointer also
    // shows that the pane really floats.
    auto* floating = dynamic_cast<wxFrame*>(frame->docking_manager().GetPane(panel).frame);
    ASSERT_NE(floating, nullptr);
    ASSERT_NE(floating, frame);

    // the shortcuts with a modifier, in the menus' order; their commands are recorded, and not run: New and
    // Open would ask and show their dialogs
    struct shortcut_t {
        char key;
        int modifiers, command;
    };
    const shortcut_t shortcuts[] = {
        {'n', wxMOD_CONTROL, ids::new_project}, {'o', wxMOD_CONTROL, ids::open},      {'s', wxMOD_CONTROL, ids::save},
        {'z', wxMOD_CONTROL, ids::undo},        {'y', wxMOD_CONTROL, ids::redo},      {'h', wxMOD_CONTROL, ids::hide},
        {'h', wxMOD_CONTROL | wxMOD_SHIFT, ids::unhide_all},
    };
    std::vector<int> ran, every;
    // Does not skip, and being bound last it runs before the window's own handlers, so New, Open
    // and the others are noted and go no further.
    const auto record = [&ran](wxCommandEvent& e) { ran.push_back(e.GetId()); };
    for (const shortcut_t& shortcut : shortcuts) {
        every.push_back(shortcut.command);
        frame->Bind(wxEVT_MENU, record, shortcut.command);
    }
    for (int id : {int(ids::parent_selected), int(ids::select_geometry), int(ids::select_instance), int(ids::select_transform)})
        frame->Bind(wxEVT_MENU, record, id);
    // the keys that pass through the floating pane's window on their way to the focused window, modifiers
    // left out
    int through_floating = 0;
    floating->Bind(wxEVT_CHAR_HOOK, [&through_floating](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        through_floating += key != WXK_CONTROL && key != WXK_SHIFT && key != WXK_ALT ? 1 : 0;
        event.Skip();
    });
    wxUIActionSimulator keys;
    const auto give_keyboard = [&](wxWindow* window) {
        ran.clear();
        through_floating = 0;
        // The docked tree is a child of the main frame; the other windows are children of the
        // panel, so it is the floating frame that must be raised for them.
        wxFrame* holder = window->GetParent() == frame ? static_cast<wxFrame*>(frame) : floating;
        holder->Raise();
        window->SetFocus();
        // Both conditions are needed: the right window can have the focus within a frame that is
        // not the active one.
        return pump_until([&] { return wxWindow::FindFocus() == window && holder->IsActive(); });
    };
    const auto name = [panel](wxWindow* window) {
        return wx_to_utf8(window->GetClassInfo()->GetClassName()) +
               (window->IsTopLevel() ? "" : window->GetParent() == panel ? " in the floating pane" : " in the window");
    };
    // the tree's own Ctrl+N moves its cursor: the menu's has it first
    for (wxWindow* window : {static_cast<wxWindow*>(field), drawn, static_cast<wxWindow*>(tree), static_cast<wxWindow*>(docked_tree)}) {
        ASSERT_TRUE(give_keyboard(window)) << name(window);
        for (const shortcut_t& shortcut : shortcuts)
            keys.Char(shortcut.key, shortcut.modifiers);
        ASSERT_TRUE(pump_until([&] { return ran.size() >= every.size(); })) << name(window) << ": " << ran.size() << " commands";
        pump_events();
        EXPECT_EQ(ran, every) << name(window);
        // Seven shortcuts, so seven keys are counted for a window in the pane and none for the
        // docked tree. Modifier keys were left out of the count for this comparison.
        EXPECT_EQ(through_floating, window->GetParent() == panel ? int(std::size(shortcuts)) : 0)
            << name(window) << ": keys through the floating pane's window";
    }

    // the field keeps the letters of the plain shortcuts, which the main window takes elsewhere
    ASSERT_TRUE(give_keyboard(field));
    field->Clear();
    keys.Text("pgit");
    ASSERT_TRUE(pump_until([&] { return field->GetValue() == "pgit"; })) << field->GetValue();
    pump_events();
    EXPECT_TRUE(ran.empty()) << ran.front();

    // a window's own accelerator has its key first: the menu's Undo does not run
    ASSERT_TRUE(give_keyboard(undoing));
    keys.Char('z', wxMOD_CONTROL);
    // Sent after Ctrl+Z as a marker: once Redo has arrived, the key before it has been dealt with,
    // and an Undo would already be in the list.
    keys.Char('y', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return !ran.empty(); }));
    pump_events();
    EXPECT_EQ(own_undos, 1);
    EXPECT_EQ(ran, std::vector<int>{ids::redo});

    // linked to a host, the window's New, Open and Save are gone with their menu items, their keys too, in
    // the window and in the floating pane
    frame->adapt_for_integration();
    for (wxWindow* window : {static_cast<wxWindow*>(docked_tree), static_cast<wxWindow*>(tree)}) {
        ASSERT_TRUE(give_keyboard(window)) << name(window);
        // Ctrl+Z comes last because Undo still exists in this form: when it runs, the three keys
        // before it have had their chance and must have run nothing.
        for (const char key : {'n', 'o', 's', 'z'})
            keys.Char(key, wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return !ran.empty(); })) << name(window);
        pump_events();
        EXPECT_EQ(ran, std::vector<int>{ids::undo}) << name(window);
        // Four keys were sent, and they still pass through the pane's frame when they run no
        // command.
        EXPECT_EQ(through_floating, window == tree ? 4 : 0) << name(window) << ": keys through the floating pane's window";
    }
}

// Asks plain_shortcut_kept_by_focus directly, with events made by hand, for each kind of focused
// window.
TEST_F(main_frame_test, PlainShortcutRule)
{
    // the rule the window's keys and the linked mode's key translation both ask
    auto* field = new wxTextCtrl(frame, wxID_ANY);
    auto* button = new wxButton(frame, wxID_ANY, "button");
    auto* tree = new wxDataViewTreeCtrl(frame, wxID_ANY);
    auto* grid = new walking_grid_t(frame);
    frame->docking_manager().AddPane(field, wxAuiPaneInfo().Name("field").Left());
    frame->docking_manager().AddPane(button, wxAuiPaneInfo().Name("button").Right());
    frame->docking_manager().AddPane(tree, wxAuiPaneInfo().Name("tree").Bottom());
    frame->docking_manager().AddPane(grid, wxAuiPaneInfo().Name("grid").Top());
    frame->docking_manager().Update();
    ASSERT_TRUE(testing::move_mouse_to(frame, wxPoint(300, 300)));
    struct case_t {
        int key;
        int modifiers;
        bool in_field; // the answer while the field holds the keyboard
        // The letters are not kept by a list, so they still run their commands there; Up and Down
        // without a modifier are.
        bool in_list;  // while the tree or the grid holds it; while the button does, always false
    } cases[] = {
        {'G', wxMOD_NONE, true, false},     {'g', wxMOD_NONE, true, false},     {'I', wxMOD_NONE, true, false},
        {'P', wxMOD_NONE, true, false},     {'T', wxMOD_NONE, true, false},     {WXK_UP, wxMOD_NONE, true, true},
        {WXK_DOWN, wxMOD_NONE, true, true}, {'Z', wxMOD_CONTROL, false, false}, {'H', wxMOD_CONTROL, false, false},
        {'G', wxMOD_CONTROL, false, false}, {'X', wxMOD_NONE, false, false},    {WXK_LEFT, wxMOD_NONE, false, false},
        {WXK_UP, wxMOD_CONTROL, false, false},
    };
    for (wxWindow* holder : {static_cast<wxWindow*>(field), static_cast<wxWindow*>(button), static_cast<wxWindow*>(tree),
                             static_cast<wxWindow*>(grid)}) {
        holder->SetFocus();
        // Focusing a composite control such as the tree may put the focus on a window inside it,
        // so the parents of the focused window are searched for the holder.
        ASSERT_TRUE(pump_until([&] {
            for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
                if (w == holder)
                    return true;
            return false;
        })) << holder->GetClassInfo()->GetClassName();
        for (const auto& c_ : cases) {
            wxKeyEvent key(wxEVT_KEY_DOWN);
            key.m_keyCode = c_.key;
            // Control is the only modifier the cases use, so only its state is set.
            key.SetControlDown(c_.modifiers & wxMOD_CONTROL);
            // The field takes its own column, the button expects false, and the tree and grid
            // share the list column.
            const bool expected = holder == field ? c_.in_field : holder != button && c_.in_list;
            EXPECT_EQ(plain_shortcut_kept_by_focus(key), expected)
                << holder->GetClassInfo()->GetClassName() << " " << c_.key << " " << c_.modifiers;
        }
    }
}

// Host-link mode cuts the File menu and tool bar of a finished window rather than building
// another.
TEST_F(main_frame_test, HostLinkForm)
{
    // Names the project first; otherwise a save dialog below would prove nothing, since an
    // untitled project asks for a name anyway.
    c->save_project(wxString::FromUTF8((folder.path / "named.qvt").string()));
    seams.take();
    frame->adapt_for_integration();
    EXPECT_EQ(describe(*frame->GetMenuBar()->GetMenu(0)), (std::vector<std::string>{"1003 Save As... | ", "separator", "1005 Exit | "}));
    // The pointer has to be cleared along with the submenu it pointed to.
    EXPECT_EQ(frame->recent_files_menu(), nullptr);
    EXPECT_EQ(frame->tool_bar()->FindTool(ids::new_project), nullptr);
    EXPECT_EQ(frame->tool_bar()->FindTool(ids::open), nullptr);
    ASSERT_NE(frame->tool_bar()->FindTool(ids::save), nullptr);
    // the Save tool asks for a name though the project has one
    testing::host_frame_t::click(frame->tool_bar(), ids::save);
    EXPECT_EQ(seams.take(), std::vector<std::string>{"dialog Save project as... | *.qvt | save"});
}

// The host link's events as its listener thread sends them: queued to the window from another thread.
struct host_events_test : main_frame_test {
    host_events_test()
    {
        // the order the window receives them in, before its own handlers run
        for (const auto* type : {&wxEVT_INTEGRATION_PROJECT, &wxEVT_INTEGRATION_SCENE, &wxEVT_INTEGRATION_ZOOM,
                                 &wxEVT_INTEGRATION_CLOSE})
            frame->Bind(*type, [this](wxIntegrationEvent& event) {
                // Bound after the window's own handlers and so run before them; the skip below
                // hands the event on, without which the window would not act on it.
                arrived.push_back(event.GetEventType());
                event.Skip();
            });
    }
    // The caller owns the event until wxQueueEvent takes it over. A null root makes the event that
    // arrives without its object.
    static wxIntegrationEvent* project(const iptr<GraphEditor::i_graph_t>& root)
    {
        auto* event = new wxIntegrationEvent(wxEVT_INTEGRATION_PROJECT);
        event->project_root = root;
        return event;
    }
    static wxIntegrationEvent* scene(bool with_model)
    {
        auto* event = new wxIntegrationEvent(wxEVT_INTEGRATION_SCENE);
        if (with_model)
            event->model_object = QuorvelIntegration::make<QuorvelIntegration::scene_t, QuorvelIntegration::i_model_object_t>();
        return event;
    }
    static iptr<GraphEditor::i_graph_t> graph()
    {
        iptr<GraphEditor::i_graph_t> made;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, made.slot());
        return made;
    }
    void one_step()
    {
        c->execute_and_push(make_app_command<multi_command_t>(c.controller, std::vector<iptr<iface::i_command_t>>{}));
    }
    std::vector<wxEventType> arrived;
};

// Five events queued from another thread must arrive in the order they were sent, though they are
// of different types.
TEST_F(host_events_test, EventsQueuedFromAThreadArriveInOrder)
{
    const auto first = graph(), second = graph();
    // wxQueueEvent may be called from any thread and takes ownership of the event; the handlers
    // run later, on the main thread, when events are pumped.
    std::thread listener([&] {
        wxQueueEvent(frame, project(first));
        wxQueueEvent(frame, new wxIntegrationEvent(wxEVT_INTEGRATION_ZOOM));
        wxQueueEvent(frame, scene(true));
        wxQueueEvent(frame, project(second));
        wxQueueEvent(frame, new wxIntegrationEvent(wxEVT_INTEGRATION_ZOOM));
    });
    // The thread has ended before the first event is handled, since the main thread pumps events
    // only after this.
    listener.join();
    ASSERT_TRUE(pump_until([&] { return arrived.size() == 5; }));
    EXPECT_EQ(arrived, (std::vector<wxEventType>{wxEVT_INTEGRATION_PROJECT, wxEVT_INTEGRATION_ZOOM, wxEVT_INTEGRATION_SCENE,
                                                 wxEVT_INTEGRATION_PROJECT, wxEVT_INTEGRATION_ZOOM}));
    EXPECT_EQ(c->root_graph().get(), second.get()); // the later project replaced the earlier one
    EXPECT_FALSE(closing());
}

TEST_F(host_events_test, EventsWithoutTheirObjectsAreLoggedAndLeftAside)
{
    c->set_user_folders(folder.path);
    // The log file goes into this folder, so it has to exist before the log is opened.
    fs::create_directories(c->tmp_folder());
    ASSERT_TRUE(c->open_log());
    const auto root = c->root_graph();
    // A step to lose: if the event without a root had replaced the project, the undo stack would
    // no longer hold exactly this one.
    one_step();
    wxQueueEvent(frame, project(nullptr));
    wxQueueEvent(frame, scene(false));
    ASSERT_TRUE(pump_until([&] { return arrived.size() == 2; }));
    EXPECT_EQ(c->root_graph().get(), root.get());
    EXPECT_EQ(c->command_manager().undo_stack().size(), 1u);
    std::ifstream file(c->tmp_folder() / "quorvelrt.log");
    std::stringstream log;
    log << file.rdbuf();
    EXPECT_EQ(log.str(), "A project from the host arrived without its root graph and was left aside\n"
                         "A scene from the host arrived without its model and was left aside\n");
}

// A scene the project does not take is vetoed, so that the plug-in hears of it, and the user is told why
// once the handler has returned.
TEST_F(host_events_test, AScenePassedOverTellsTheUserAndVetoes)
{
    const struct {
        const char* what;
        bool with_model;
        std::string box;
    } cases[] = {
        {"no model", false, "box Quorvel RT: The scene sent by the host was not taken into the project:\n"
                            "the scene arrived without its model"},
        {"no host link to merge it", true, "box Quorvel RT: The scene sent by the host was not taken into the project:\n"
                                           "the program has no host link"},
    };
    // Here `c` is the case and hides the fixture's controller for the length of the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Handed to the window directly, not queued, so the event still belongs to the test and
        // its veto can be read after the handler returns.
        std::unique_ptr<wxIntegrationEvent> event(scene(c.with_model));
        frame->GetEventHandler()->ProcessEvent(*event);
        EXPECT_FALSE(event->IsAllowed());
        EXPECT_TRUE(seams.take().empty()) << "no box before the handler has returned";
        // The box comes from a later event, so the sender has its answer before the user is asked
        // to close anything.
        ASSERT_TRUE(pump_until([&] { return !seams.log.empty(); }));
        EXPECT_EQ(seams.take(), std::vector<std::string>{c.box});
    }
}

// Cancel is the prepared answer for a modified project: were the question asked, the window would
// stay. It goes, and no box is logged.
TEST_F(host_events_test, TheHostsCloseRequestAsksNothing)
{
    modify();
    seams.answer = message_cancel;
    wxQueueEvent(frame, new wxIntegrationEvent(wxEVT_INTEGRATION_CLOSE));
    ASSERT_TRUE(pump_until([&] { return c->main_frame() == nullptr; }));
    EXPECT_TRUE(seams.take().empty());
}

// The help book is looked up from the working directory, so the window is built in a folder with
// no book and in one with a broken book, and Help must survive both.
TEST(MainWindowHelp, AMissingOrTruncatedBookOpensNothingAndBreaksNothing)
{
    temp_folder_t folder;
    fs::create_directories(folder.path / "truncated" / "doc" / "En_US");
    {
        std::ifstream whole("doc/En_US/reference.hhp");
        std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        ASSERT_GT(text.size(), 60u);
        // The first 60 characters of the real project file, cut off in the middle; the stream is a
        // temporary, so the file is closed and written by the end of the statement.
        std::ofstream(folder.path / "truncated" / "doc" / "En_US" / "reference.hhp") << text.substr(0, 60);
        std::ofstream(folder.path / "truncated" / "doc" / "En_US" / "reference.hhc") << "<HTML><BODY><UL><LI> <OBJECT type";
    }
    const wxString application_folder = wxGetCwd();
    for (const char* where : {"", "truncated"}) {
        // For the empty name this is the temporary folder itself, which has no `doc` folder.
        ASSERT_TRUE(wxSetWorkingDirectory((folder.path / where).string()));
        controller_holder_t c;
        auto* frame = new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE);
        c->set_main_frame(frame);
        // Restored once the window is built, so that the rest of the program finds its own files
        // again.
        wxSetWorkingDirectory(application_folder);
        frame->Show();
        menu_command(frame, ids::view_help);
        pump_events();
        wxHtmlHelpWindow* window = frame->help_controller()->GetHelpWindow();
        // No help window may have been made at all, which counts as no books.
        const std::size_t books = window ? window->GetData()->GetBookRecArray().size() : 0;
        // A cut-off book may be listed or not, so up to one is accepted there.
        EXPECT_LE(books, *where ? 1u : 0u) << where; // none where there is no book
    }
}

// A usage reporter that keeps what it was given.
struct recording_logger_t final : web_logger_t {
    // Writes the id, a space and the text, so event 3 with an empty text is recorded as "3 ".
    void log(std::int32_t id, const std::string& text) override { events.push_back(std::to_string(id) + " " + text); }
    std::vector<std::string> events;
};

// Runs the dialog with each mix of old value, new tick and button. OK stores the tick and tells
// the user to restart, even when nothing changed; Cancel does neither.
TEST_F(main_frame_test, PreferencesStoreTheBoxOnOkOnly)
{
    auto logger = std::make_shared<recording_logger_t>();
    // Replaces the logger through the reference the controller returns; the test keeps a share of
    // it to read the events.
    c->get_web_logger() = logger;
    struct case_t {
        const char* name;
        bool notify;   // before
        bool tick;     // the box as the user leaves it
        bool ok;
        bool after;    // "notify" afterwards
        // Event 3 is expected whenever OK is pressed with the box clear, also where it was clear
        // before, and with no other combination.
        std::vector<std::string> events;
    } cases[] = {
        {"ticked, OK", true, true, true, true, {}},
        {"ticked, cleared, OK", true, false, true, false, {"3 "}},
        {"clear, ticked, OK", false, true, true, true, {}},
        {"clear, OK", false, false, true, false, {"3 "}},
        {"ticked, cleared, Cancel", true, false, false, true, {}},
    };
    for (const auto& c_ : cases) {
        c->get_settings()["notify"] = c_.notify;
        logger->events.clear();
        // Starts as the opposite of the expected value, so the check below fails if the dialog was
        // not found.
        bool shown_ticked = !c_.notify;
        // acts on the dialog once its modal loop runs
        wxTheApp->CallAfter([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<PrefDlg*>(window)) {
                    shown_ticked = dialog->m_notifyCheck->GetValue();
                    dialog->m_notifyCheck->SetValue(c_.tick);
                    // Ends the modal loop, which lets menu_command return; the box on OK is shown
                    // after that.
                    dialog->EndModal(c_.ok ? wxID_OK : wxID_CANCEL);
                }
        });
        // Blocks while the dialog is open, and its modal loop is what runs the function queued
        // above. The references captured there therefore still refer to live variables.
        menu_command(frame, ids::preferences);
        EXPECT_EQ(shown_ticked, c_.notify) << c_.name;
        EXPECT_EQ(any_map_get<bool>(c->get_settings(), "notify"), c_.after) << c_.name;
        EXPECT_EQ(seams.take(), c_.ok ? std::vector<std::string>{"box Preferences changed: Please restart Quorvel RT for the "
                                                                  "changes to take effect."}
                                      : std::vector<std::string>{})
            << c_.name;
        EXPECT_EQ(logger->events, c_.events) << c_.name;
    }
}

// A panel that notes, as it goes, whether the engine is still there.
class witness_panel_t final : public wxPanel {
public:
    // The log is held by reference, so it has to outlive the window the panel is in.
    witness_panel_t(wxWindow* parent, app_manager_t* controller, std::vector<std::string>& log)
        : wxPanel(parent), controller_(controller), log_(log)
    {
    }
    // Runs as the window takes its panels down; a core that is already gone at this point would
    // mean the wrong order.
    ~witness_panel_t() override { log_.push_back(controller_->get_core() ? "panel before the engine" : "panel after the engine"); }

private:
    app_manager_t* controller_;
    std::vector<std::string>& log_;
};

// Destroys a window full of docked, floating and help windows, and checks that the panels go while
// the engine they may use still exists.
TEST_F(main_frame_test, DestructionTakesThePanelsFirstAndTouchesNoDestroyedPane)
{
    std::vector<std::string> log;
    auto& docking = frame->docking_manager();
    docking.AddPane(new witness_panel_t(frame, c.controller, log), wxAuiPaneInfo().Name("docked").Left());
    docking.AddPane(new witness_panel_t(frame, c.controller, log), wxAuiPaneInfo().Name("floating").Float());
    c->new_graph_view(); // floating, as the Window menu opens them
    c->new_outliner();
    docking.Update();
    menu_command(frame, ids::view_help);
    pump_events();
    ASSERT_FALSE(c->panels().empty());
    // Deleted directly rather than through Destroy, so the whole teardown has run by the next
    // line, without the save question.
    delete frame;
    // Two witnesses, one docked and one floating: both must find the engine still there.
    EXPECT_EQ(log, (std::vector<std::string>{"panel before the engine", "panel before the engine"}));
    EXPECT_TRUE(c->panels().empty());
    EXPECT_EQ(c->main_frame(), nullptr);
    EXPECT_FALSE(c->get_core());
    // Handles whatever the teardown left in the event queue; an event that still reached a
    // destroyed pane would show itself here.
    pump_events();
}

} // namespace
} // namespace dorevezuvi
