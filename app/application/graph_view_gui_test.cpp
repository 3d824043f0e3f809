// The graph view in the running controller: what the controller's broadcasts make it show, its tools and
// breadcrumb, the node-type icons it draws with, and nodes dropped on its canvas.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/icon_list.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/view_math.h"
#include "app/LibraryPanel/Browser.h"
#include "app/application/app_manager.h"
#include "app/application/controller_testing.h"
#include "app/application/gui_testing.h"
#include "app/application/panels.h"
#include "app/application/test_folder.h"
#include "app/commands/connections.h"
#include "app/commands/node_helpers.h"
#include "app/graph_editing/graph_operations.h"
#include "app/graph_editing/node_icons.h"
#include "app/graph_editing/node_placement.h"
#include "app/main_window/main_frame.h"
#include "core/api/ids.h"

namespace dorevezuvi {
namespace {

using iface::iptr;
using testing::controller_holder_t;
using testing::pump_events;

iptr<iface::i_event_t> as_event(iface::i_event_t* event) { return iptr<iface::i_event_t>(event); }

struct graph_view_gui_test : ::testing::Test {
    graph_view_gui_test()
    {
        c->set_main_frame(new MainFrame(c.controller, wxDEFAULT_FRAME_STYLE));
        c->find_app_folder(QUORVEL_CORE_DIR);
        bound = c->bind_render_core(11);
        c->new_project();
        frame = new wxFrame(c->main_frame(), wxID_ANY, "views", wxDefaultPosition, wxSize(800, 600));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        c->main_frame()->Show();
        // a drag captures the mouse in the main window, which takes it only once the window is on the screen
        EXPECT_TRUE(testing::wait_until_laid_out(c->main_frame()));
    }
    GraphView* add_view(bool title_bar = false)
    {
        auto* view = new GraphView(frame, c.controller, c.controller, 0, title_bar);
        frame->GetSizer()->Add(view, 1, wxEXPAND);
        frame->Layout();
        frame->Show();
        pump_events();
        return view;
    }
    iptr<GraphEditor::i_node_t> add(const char* name, const iptr<GraphEditor::i_graph_t>& graph,
                                    GraphEditor::vector2f at = {{0, 0}})
    {
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(graph), c->get_object_factory(),
                                    quorvel::api::clsids::SRTTransform, name, at);
        attach_node_to_graph(node);
        return node;
    }
    iptr<GraphEditor::i_graph_t> add_container(const char* name, const iptr<GraphEditor::i_graph_t>& parent = nullptr)
    {
        auto container = make_container_node(parent ? parent : c->root_graph(), name, GraphEditor::vector2f{{30, 0}}, 1, 0);
        attach_node_to_graph(container);
        return iface::query<GraphEditor::i_graph_t>(container);
    }
    static GraphEditor::item_set items_of(const iptr<GraphEditor::i_node_t>& node)
    {
        return GraphEditor::item_set{iface::query<GraphEditor::i_item_t>(node)};
    }
    std::string label(GraphView* view) { return std::string(view->path_label()->GetLabel().utf8_str()); }
    // Builds the menu a right click on the canvas builds (for `picked`, or the empty canvas under the pointer)
    // and chooses its entry `label` as one action; false when the menu has no such entry.
    bool choose(GraphView* view, const iptr<GraphEditor::i_pickable_t>& picked, const char* label)
    {
        wxMenu menu;
        c->fill_context_menu(view, &menu, view->canvas()->graph(), picked);
        const int id = menu.FindItem(label);
        if (id == wxNOT_FOUND)
            return false;
        GraphEditor::post_event<GraphEditor::begin_action_event_t>(c.controller);
        wxCommandEvent chosen(wxEVT_MENU, id);
        view->ProcessWindowEvent(chosen);
        GraphEditor::post_event<GraphEditor::end_action_event_t>(c.controller);
        return true;
    }
    // The one node of `graph` that is not among `before`.
    static iptr<GraphEditor::i_node_t> new_node(const iptr<GraphEditor::i_graph_t>& graph, const GraphEditor::node_set& before)
    {
        iptr<GraphEditor::i_node_t> found;
        for (const auto& node : graph->nodes())
            if (!before.count(node)) {
                if (found)
                    return nullptr;
                found = node;
            }
        return found;
    }
    static GraphEditor::box2f bounds(const iptr<GraphEditor::i_node_t>& node)
    {
        return iface::query<GraphEditor::i_shape_t>(node)->bounds();
    }
    // Whether `node` keeps the gap between placed nodes from each of `others`; the failure names the one it
    // comes near.
    static ::testing::AssertionResult clear_of(const iptr<GraphEditor::i_node_t>& node,
                                               const std::vector<iptr<GraphEditor::i_node_t>>& others)
    {
        const GraphEditor::box2f own = bounds(node);
        for (const auto& other : others) {
            const GraphEditor::box2f b = bounds(other);
            if (!keeps_gap(own, b))
                return ::testing::AssertionFailure()
                       << get_node_display_name(iface::query<iface::i_unknown_t>(node)) << " at (" << own.min_x << ", "
                       << own.min_y << ")-(" << own.max_x << ", " << own.max_y << ") lies on or against "
                       << get_node_display_name(iface::query<iface::i_unknown_t>(other)) << " at (" << b.min_x << ", "
                       << b.min_y << ")-(" << b.max_x << ", " << b.max_y << ")";
        }
        return ::testing::AssertionSuccess();
    }

    controller_holder_t c;
    bool bound = false;
    wxFrame* frame = nullptr;
};

TEST_F(graph_view_gui_test, FollowsNewProjectsAndFocusUnlessLocked)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    EXPECT_EQ(view->main_panel_data(), c->root_graph());
    EXPECT_EQ(label(view), "/Project/");
    EXPECT_TRUE(c->panels().count(view));

    auto lights = add_container("Lights");
    auto lamp = add("lamp", lights);
    c->handle(as_event(new GraphEditor::focus_event_t(items_of(lamp))));
    EXPECT_EQ(view->main_panel_data(), lights);
    EXPECT_EQ(label(view), "/Project/Lights/");

    // locked: the view stays where it is
    wxAuiToolBar* bar = view->tool_bar();
    bar->ToggleTool(GraphEditor::MainPanelGUI::lock_view_tool, true);
    c->handle(as_event(new GraphEditor::focus_event_t(items_of(add("top", c->root_graph())))));
    EXPECT_EQ(view->main_panel_data(), lights);
    bar->ToggleTool(GraphEditor::MainPanelGUI::lock_view_tool, false);

    // a new project shows its root graph, whatever was shown
    const auto old_root = c->root_graph();
    c->new_project();
    EXPECT_NE(c->root_graph(), old_root);
    EXPECT_EQ(view->main_panel_data(), c->root_graph());
    EXPECT_EQ(label(view), "/Project/");

    view->Destroy();
    pump_events();
    EXPECT_FALSE(c->panels().count(view));
}

// The path label's place on the tool bar follows the path shown: a long one widens it, a short one after
// it narrows it again to what the short one took at first.
TEST_F(graph_view_gui_test, ThePathLabelsPlaceFollowsThePathShown)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    ASSERT_TRUE(testing::wait_until_laid_out(view->tool_bar()));
    wxAuiToolBar* bar = view->tool_bar();
    // what the label takes: its own width, its place among the tools, and the bar's least width
    const auto widths = [&] {
        return std::make_tuple(view->path_label()->GetSize().x, bar->GetToolRect(view->path_label()->GetId()).width,
                               bar->GetMinSize().x);
    };
    ASSERT_EQ(label(view), "/Project/");
    const auto short_path = widths();

    auto deep = add_container("A container whose name is far longer than the project's");
    c->handle(as_event(new GraphEditor::focus_event_t(items_of(add("lamp", deep)))));
    ASSERT_EQ(label(view), "/Project/A container whose name is far longer than the project's/");
    const auto long_path = widths();
    EXPECT_GT(std::get<0>(long_path), std::get<0>(short_path) + 100);
    EXPECT_GT(std::get<1>(long_path), std::get<1>(short_path) + 100);

    c->new_project();
    ASSERT_EQ(label(view), "/Project/");
    EXPECT_EQ(widths(), short_path) << "the label, its tool and the bar keep the long path's width";
}

// The path is made again when a graph on it is renamed, by the rename itself and by its undo and redo; a
// rename elsewhere leaves it, and a view showing another graph keeps its own path.
TEST_F(graph_view_gui_test, ThePathFollowsTheRenamesOfTheGraphsOnIt)
{
    ASSERT_TRUE(bound);
    auto* inside = add_view();
    auto* top = add_view();
    auto outer = add_container("Outer");
    auto inner = add_container("Inner", outer);
    auto sibling = add_container("Sibling");
    auto lamp = add("lamp", inner);
    top->tool_bar()->ToggleTool(GraphEditor::MainPanelGUI::lock_view_tool, true); // stays at the top
    c->handle(as_event(new GraphEditor::focus_event_t(items_of(lamp))));
    ASSERT_EQ(label(inside), "/Project/Outer/Inner/");
    ASSERT_EQ(label(top), "/Project/");

    struct rename_t {
        const char* what;
        iptr<iface::i_unknown_map_t> item;
        const char* name;
        const char* path; // the inner view's after the rename
    };
    const auto map_of = [](const auto& item) { return iface::query<iface::i_unknown_map_t>(item); };
    const rename_t renames[] = {
        {"the shown graph", map_of(inner), "Lamps", "/Project/Outer/Lamps/"},
        {"a graph that holds it", map_of(outer), "Rooms", "/Project/Rooms/Lamps/"},
        {"a graph beside the path", map_of(sibling), "Elsewhere", "/Project/Rooms/Lamps/"},
        {"a node of the shown graph", map_of(lamp), "bulb", "/Project/Rooms/Lamps/"},
    };
    std::vector<std::string> paths{"/Project/Outer/Inner/"}; // before each rename and after the last
    for (const rename_t& rename : renames) {
        SCOPED_TRACE(rename.what);
        // one undo step, as the menu's Rename makes it
        GraphEditor::post_event<GraphEditor::begin_action_event_t>(c.controller);
        rename_node(*c.controller, rename.item, rename.name);
        GraphEditor::post_event<GraphEditor::end_action_event_t>(c.controller);
        EXPECT_EQ(label(inside), rename.path);
        EXPECT_EQ(label(top), "/Project/");
        paths.push_back(rename.path);
    }
    for (std::size_t step = std::size(renames); step > 0; --step) {
        SCOPED_TRACE(std::string("undo of the rename of ") + renames[step - 1].what);
        c->undo();
        EXPECT_EQ(label(inside), paths[step - 1]);
    }
    for (std::size_t step = 1; step <= std::size(renames); ++step) {
        SCOPED_TRACE(std::string("redo of the rename of ") + renames[step - 1].what);
        c->redo();
        EXPECT_EQ(label(inside), paths[step]);
    }
    EXPECT_EQ(label(top), "/Project/");
}

// A locked view's path follows the moves of the graphs on it into other graphs, as the graph view's drop
// makes them, their undos and redos; a move elsewhere leaves it.
TEST_F(graph_view_gui_test, ALockedViewsPathFollowsTheMovesOfTheGraphsOnIt)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    auto outer = add_container("Outer");
    auto rooms = add_container("Rooms");
    auto container = add_container("Container");
    auto sibling = add_container("Sibling");
    c->handle(as_event(new GraphEditor::focus_event_t(items_of(add("lamp", container)))));
    view->tool_bar()->ToggleTool(GraphEditor::MainPanelGUI::lock_view_tool, true);
    ASSERT_EQ(label(view), "/Project/Container/");

    const auto item_of = [](const auto& graph) { return GraphEditor::item_set{GraphEditor::to_item(graph)}; };
    const struct {
        const char* what;
        GraphEditor::item_set moved;
        iptr<GraphEditor::i_graph_t> into;
        const char* path; // after the move
    } moves[] = {
        {"the shown graph", item_of(container), outer, "/Project/Outer/Container/"},
        {"a graph that holds it", item_of(outer), rooms, "/Project/Rooms/Outer/Container/"},
        {"a graph beside the path", item_of(sibling), outer, "/Project/Rooms/Outer/Container/"},
    };
    std::vector<std::string> paths{"/Project/Container/"}; // before each move and after the last
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        GraphEditor::post_event<GraphEditor::begin_action_event_t>(c.controller);
        c->handle(as_event(new GraphEditor::drop_nodes_on_graph_event_t(move.moved, move.into)));
        GraphEditor::post_event<GraphEditor::end_action_event_t>(c.controller);
        ASSERT_EQ(GraphEditor::to_item((*move.moved.begin())->owner()), GraphEditor::to_item(move.into)) << "not moved";
        EXPECT_EQ(view->main_panel_data(), container);
        EXPECT_EQ(label(view), move.path);
        paths.push_back(move.path);
    }
    for (std::size_t step = std::size(moves); step > 0; --step) {
        SCOPED_TRACE(std::string("undo of the move of ") + moves[step - 1].what);
        c->undo();
        EXPECT_EQ(label(view), paths[step - 1]);
    }
    for (std::size_t step = 1; step <= std::size(moves); ++step) {
        SCOPED_TRACE(std::string("redo of the move of ") + moves[step - 1].what);
        c->redo();
        EXPECT_EQ(label(view), paths[step]);
    }
}

TEST_F(graph_view_gui_test, ToolsOfADockedViewAndOfAViewInItsOwnFrame)
{
    auto* docked = add_view(false);
    auto* floating = add_view(true);
    const int add = GraphView::add_tool_id();
    for (auto* view : {docked, floating}) {
        wxAuiToolBarItem* tool = view->tool_bar()->FindTool(add);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetLabel(), "Add...");
        EXPECT_TRUE(tool->GetBitmapBundle().IsOk());
        EXPECT_EQ(view->path_label()->GetName(), "staticText");
        EXPECT_EQ(view->GetBackgroundColour(), wxColour(20, 20, 20));
    }
    for (int id : {GraphView::minimize_tool_id(), GraphView::maximize_tool_id(), GraphView::close_tool_id()}) {
        EXPECT_EQ(docked->tool_bar()->FindTool(id), nullptr);
        EXPECT_NE(floating->tool_bar()->FindTool(id), nullptr);
    }
    // the tool icons are recoloured: filled (240) and outlined (200), not the light grey of the file
    const wxImage icon = docked->tool_bar()->FindTool(add)->GetBitmapBundle().GetBitmap(wxSize(16, 16)).ConvertToImage();
    ASSERT_TRUE(icon.HasAlpha());
    // the plus's arms are two pixels wide: each pixel borders the ground and takes part of the outline
    // grey, a pixel with three transparent neighbours three quarters, the tip (five) all of it
    EXPECT_EQ(icon.GetRed(7, 4), 210);
    EXPECT_EQ(icon.GetRed(2, 7), 200);
    EXPECT_EQ(icon.GetAlpha(0, 0), 0);
}

TEST_F(graph_view_gui_test, IconListsAreMadeOncePerSizeAndFollowTheNodeKind)
{
    ASSERT_TRUE(bound);
    auto& large = c->icon_list(64, 64);
    EXPECT_EQ(&large, &c->icon_list(64, 64));
    EXPECT_EQ(c->icon_list(), large.get());
    auto& small = c->icon_list(16, 16);
    ASSERT_NE(small.get(), large.get());
    EXPECT_EQ(small->width, 16);
    for (int id = 0; id < icon_count; ++id) {
        EXPECT_EQ(large->index_by_key.at(id), id);
        EXPECT_EQ(small->index_by_key.at(id), id);
    }
    ASSERT_EQ(large->image_list->GetImageCount(), icon_count);
    // the material's picture is drawn: filled with the icon colour, not transparent throughout
    const wxImage material = large->bitmaps[7]->ConvertToImage();
    bool opaque = false;
    for (int y = 0; y < 64 && !opaque; ++y)
        for (int x = 0; x < 64 && !opaque; ++x)
            opaque = material.GetAlpha(x, y) == 255 && material.GetRed(x, y) == 240;
    EXPECT_TRUE(opaque);

    const auto transform = add("t", c->root_graph());
    auto material_node = make_graph_node(iface::query<iface::i_unknown_t>(c->root_graph()), c->get_object_factory(),
                                         quorvel::api::clsids::GenericMaterial, "m", GraphEditor::vector2f{{0, 0}});
    ASSERT_TRUE(material_node);
    const auto container = iface::query<GraphEditor::i_node_t>(add_container("box"));
    struct row_t {
        iptr<GraphEditor::i_node_t> node;
        int position;
    } rows[] = {{material_node, 7}, {container, 8}, {transform, generic_node_icon}};
    for (const auto& row : rows)
        EXPECT_EQ(c->icon_index(large.get(), iface::query<GraphEditor::i_item_t>(row.node)), row.position);
    EXPECT_EQ(c->icon_index(nullptr, iface::query<GraphEditor::i_item_t>(transform)), -1);
}

TEST_F(graph_view_gui_test, NodesDroppedOnTheCanvasMoveIntoItsGraphAsOneStep)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    auto lights = add_container("Lights");
    auto lamp = add("lamp", c->root_graph(), GraphEditor::vector2f{{5, 5}});
    GraphEditor::GLCanvas* canvas = view->canvas();

    // a drag out of the shown graph dropped back onto it changes nothing
    c->handle(as_event(new GraphEditor::drag_nodes_event_t(canvas, c->root_graph(), items_of(lamp))));
    EXPECT_NE(c->drag_cursor(canvas), c->drag_cursor(frame)); // the canvas takes nodes, the frame does not
    const std::size_t steps = c->command_manager().undo_stack().size();
    c->drop_library_items(canvas);
    EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps);
    EXPECT_EQ(GraphEditor::owner_node_of(lamp), iface::query<GraphEditor::i_node_t>(c->root_graph()));

    // onto a view that shows the container: one step moves it there and selects it, at the pointer (in a
    // corner of the canvas, away from the node there), whose place is read before the drop brings the
    // dropped node into view
    ASSERT_TRUE(testing::wait_until_laid_out(canvas)); // before the focus fits the view to the canvas
    c->handle(as_event(new GraphEditor::focus_event_t(items_of(add("inside", lights)))));
    ASSERT_EQ(view->main_panel_data(), lights);
    ASSERT_TRUE(testing::move_mouse_to(canvas, wxPoint(10, 10)));
    const GraphEditor::vector2f pointer = view->mouse_graph_position();
    c->handle(as_event(new GraphEditor::drag_nodes_event_t(canvas, c->root_graph(), items_of(lamp))));
    c->drop_library_items(canvas);
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps + 1);
    EXPECT_EQ(lights->nodes().count(lamp), 1u);
    EXPECT_EQ(c->root_graph()->nodes().count(lamp), 0u);
    EXPECT_EQ(c->selection(), items_of(lamp));
    const GraphEditor::vector2f at = GraphEditor::shape_position(lamp);
    EXPECT_NEAR(at[0], pointer[0], 1e-3f);
    EXPECT_NEAR(at[1], pointer[1], 1e-3f);

    c->undo();
    EXPECT_EQ(c->root_graph()->nodes().count(lamp), 1u);
    const GraphEditor::vector2f back = GraphEditor::shape_position(lamp);
    EXPECT_FLOAT_EQ(back[0], 5.0f);
    EXPECT_FLOAT_EQ(back[1], 5.0f);
    EXPECT_TRUE(c->selection().empty());
}

TEST_F(graph_view_gui_test, AnEntryOfTheAddMenuIsOneUndoStepAtOnce)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    const auto before = c->root_graph()->nodes();
    const std::size_t steps = c->command_manager().undo_stack().size();
    // the menu is answered as a user does: its first entry, "Container", taken with the keys once it shows
    view->Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& event) {
        event.Skip();
        wxTheApp->CallAfter([] {
            wxUIActionSimulator keys;
            keys.Char(WXK_DOWN);
            keys.Char(WXK_RETURN);
        });
    });
    wxCommandEvent add(wxEVT_MENU, GraphView::add_tool_id());
    view->ProcessWindowEvent(add);

    std::vector<iptr<GraphEditor::i_node_t>> added;
    for (const auto& node : c->root_graph()->nodes())
        if (!before.count(node))
            added.push_back(node);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(iface::query<GraphEditor::i_graph_t>(added[0]));
    EXPECT_EQ(get_node_display_name(iface::query<iface::i_unknown_t>(added[0])), "Container");
    // recorded when the menu closed, not at the next gesture
    EXPECT_EQ(c->command_manager().undo_stack().size(), steps + 1);
    EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));
    c->undo();
    EXPECT_EQ(c->root_graph()->nodes(), before);
    c->redo();
    EXPECT_EQ(c->root_graph()->nodes().count(added[0]), 1u);
}

TEST_F(graph_view_gui_test, LibraryItemsOfAnyFolderNameAreDroppedOnTheCanvas)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    GraphEditor::GLCanvas* canvas = view->canvas();
    testing::temp_folder_t folder;
    testing::message_recorder_t messages{message_ok};
    struct case_t {
        const char* folder; // UTF-8
        const char* contents; // null: the saved library file
        std::size_t added;
    };
    const case_t cases[] = {
        {"Materials", nullptr, 1},
        {"Mat\xC3\xA9riaux", nullptr, 1},
        {"Mat\xC3\xA9riaux", "not a library file", 0},
    };
    for (const case_t& row : cases) {
        SCOPED_TRACE(std::string(row.folder) + (row.contents ? " (unreadable)" : ""));
        const std::filesystem::path where = folder.path / std::filesystem::u8path(row.folder);
        std::filesystem::create_directories(where);
        auto saved = add("lamp", c->root_graph());
        std::string file;
        c->save_to_library_file(where.string(), items_of(saved), file, true);
        if (row.contents)
            std::ofstream(file, std::ios::trunc) << row.contents;
        messages.messages.clear();
        const auto before = c->root_graph()->nodes();
        const std::size_t steps = c->command_manager().undo_stack().size();
        // as the library list drags one of its items: the file's path as UTF-8
        c->handle(as_event(new GraphEditor::drag_nodes_event_t(frame, nullptr, GraphEditor::item_set{}, file)));
        c->drop_library_items(canvas);
        EXPECT_EQ(c->root_graph()->nodes().size(), before.size() + row.added);
        EXPECT_EQ(c->command_manager().undo_stack().size(), steps + row.added);
        if (row.added)
            EXPECT_TRUE(messages.messages.empty()) << messages.messages.front().text;
        else
            EXPECT_EQ(messages.messages.size(), 1u);
        if (!messages.messages.empty()) {
            EXPECT_EQ(messages.messages[0].text, "Can't open file!");
        }
        EXPECT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));
    }
}

TEST_F(graph_view_gui_test, ALibraryItemDroppedIntoAnEmptyProjectShowsWholeAtNoMoreThanTheNormalScale)
{
    ASSERT_TRUE(bound);
    testing::temp_folder_t folder;
    std::string file;
    c->save_to_library_file(folder.path.string(), items_of(add("lamp", c->root_graph())), file, true);
    c->new_project();
    // a new view of an empty graph has the identity view: one graph unit spans the whole canvas
    auto* view = add_view();
    GraphEditor::GLCanvas* canvas = view->canvas();
    ASSERT_TRUE(c->root_graph()->nodes().empty());
    ASSERT_TRUE(testing::wait_until_laid_out(canvas));
    const wxSize size = canvas->GetClientSize();
    ASSERT_TRUE(testing::move_mouse_to(canvas, wxPoint(size.x / 3, size.y / 3)));

    c->handle(as_event(new GraphEditor::drag_nodes_event_t(frame, nullptr, GraphEditor::item_set{}, file)));
    c->drop_library_items(canvas);
    ASSERT_EQ(c->root_graph()->nodes().size(), 1u);
    const auto dropped = *c->root_graph()->nodes().begin();
    const float pixels_per_unit = canvas->view().view(0, 0) * float(size.x);
    EXPECT_LE(canvas->view().view(0, 0), GraphEditor::normal_pixels_per_unit / float(size.x))
        << pixels_per_unit << " pixels per unit";
    const GraphEditor::box2f bounds = iface::query<GraphEditor::i_shape_t>(dropped)->bounds();
    const wxRect client(wxPoint(0, 0), size);
    for (const auto& [x, y] : {std::pair{bounds.min_x, bounds.min_y}, std::pair{bounds.max_x, bounds.max_y}}) {
        const GraphEditor::pixel2i corner = canvas->graph_to_window(GraphEditor::vector2f{{x, y}});
        EXPECT_TRUE(client.Contains(corner[0], corner[1]))
            << "corner (" << x << ", " << y << ") at pixel " << corner[0] << ", " << corner[1] << " of " << size.x << " x "
            << size.y << ", " << pixels_per_unit << " pixels per unit";
    }
}

TEST_F(graph_view_gui_test, AnEdgeEndDroppedOnEmptyCanvasLeavesNoLineBehind)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    GraphEditor::GLCanvas* canvas = view->canvas();
    ASSERT_TRUE(testing::wait_until_laid_out(canvas));
    // the edge runs straight down from the source's output to the parent plug of the node below it, at 40
    // pixels per unit about the graph's origin
    canvas->view().view = GraphEditor::scaling(40.0f / float(canvas->GetClientSize().x));
    const auto source = add("source", c->root_graph(), GraphEditor::vector2f{{0, 0}});
    const auto target = add("target", c->root_graph(), GraphEditor::vector2f{{0, -4}});
    const auto output = source->bottom_connection_points().at(0), input = find_plug_by_name(target, "parent");
    ASSERT_TRUE(input);
    auto traversal = iface::query<GraphEditor::i_traversal_context_t>(canvas->view().make_pick_context());
    const GraphEditor::vector2f from = source->connection_point_position(traversal, output);
    const float shift = from[0] - target->connection_point_position(traversal, input)[0];
    iface::query<GraphEditor::i_shape_t>(target)->set_position(GraphEditor::vector2f{{shift, -4}});
    ASSERT_TRUE(connect_points(c.controller, output, input));
    ASSERT_EQ(c->root_graph()->edges().size(), 1u);
    canvas->Refresh();
    pump_events();
    const GraphEditor::vector2f to = target->connection_point_position(traversal, input);
    const auto pixel = [&](float x, float y) {
        const GraphEditor::pixel2i at = canvas->graph_to_window(GraphEditor::vector2f{{x, y}});
        return wxPoint(at[0], at[1]);
    };
    // the loose end goes right, level with the fixed end, past the source's side: the rubber band crosses
    // the canvas's background there
    const float right = iface::query<GraphEditor::i_shape_t>(source)->bounds().max_x;
    const wxPoint release = pixel(right + 3, from[1]), crossing = pixel(right + 1.5f, from[1]);
    const wxPoint pressed = pixel(to[0], to[1] + 0.25f * (from[1] - to[1])), middle = pixel(to[0], (from[1] + to[1]) / 2);
    const wxRect client(wxPoint(0, 0), canvas->GetClientSize());
    for (const wxPoint& point : {release, crossing, pressed, middle})
        ASSERT_TRUE(client.Contains(point + wxPoint(3, 3)) && client.Contains(point - wxPoint(3, 3)))
            << "pixel " << point.x << ", " << point.y << " lies outside the canvas of " << client.width << " x " << client.height;
    // whether the canvas shows a line (red above 150) within three pixels of a point, across the line: up
    // and down for one that runs sideways, left and right for one that runs down
    const auto line_at = [&](const wxPoint& point, const wxPoint& across) {
        const wxImage shown = testing::grab_screen(wxRect(canvas->ClientToScreen(wxPoint(0, 0)), client.GetSize()));
        for (int step = -3; step <= 3; ++step)
            if (const wxColour found = testing::pixel_at(shown, point + across * step); found.IsOk() && found.Red() > 150)
                return true;
        return false;
    };
    const auto line_shown = [&] { return line_at(crossing, wxPoint(0, 1)); };
    ASSERT_TRUE(testing::pump_until([&] { return line_at(middle, wxPoint(1, 0)); })) << "the edge is not drawn";
    ASSERT_FALSE(line_shown());

    // pressed a quarter of the way up from the plug: the plug's end comes off and follows the pointer
    ASSERT_TRUE(testing::move_mouse_to(canvas, pressed));
    testing::left_button_t button;
    ASSERT_TRUE(testing::pump_until([&] { return dynamic_cast<GraphEditor::moving_edge_t*>(canvas->view().state.get()); }))
        << "the drag did not start";
    ASSERT_TRUE(testing::move_mouse_to(canvas, release));
    ASSERT_TRUE(testing::pump_until(line_shown)) << "the rubber band is not drawn across the background";
    button.release();
    ASSERT_TRUE(testing::pump_until([&] { return dynamic_cast<GraphEditor::idle_t*>(canvas->view().state.get()); }));
    EXPECT_TRUE(c->root_graph()->edges().empty());
    // the pointer stays where it was let go: only the release may take the line away
    EXPECT_TRUE(testing::pump_until([&] { return !line_shown(); }, std::chrono::milliseconds(2000)))
        << "the rubber band is still drawn after the release";
}

TEST_F(graph_view_gui_test, NodesAddedFromTheMenusLandBesideTheNodesThereNotOnThem)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    GraphEditor::GLCanvas* canvas = view->canvas();
    ASSERT_TRUE(testing::wait_until_laid_out(canvas));
    canvas->view().view = GraphEditor::scaling(40.0f / float(canvas->GetClientSize().x)); // 40 pixels per unit
    const auto there = add("there", c->root_graph());
    const auto graph = c->root_graph();

    // Add, from the menu of the empty canvas just above a node: a new node centred at the pointer would
    // cover it
    const GraphEditor::vector2f asked{{0.0f, bounds(there).max_y + 0.4f}};
    const GraphEditor::pixel2i pixel = canvas->graph_to_window(asked);
    ASSERT_TRUE(testing::move_mouse_to(canvas, wxPoint(pixel[0], pixel[1])));
    ASSERT_FALSE(canvas->pick_item(pixel, GraphEditor::pick_filter{GraphEditor::i_node_t::iid, GraphEditor::i_connection_point_t::iid})) << "the pointer is on the node, not beside it";
    auto before = graph->nodes();
    ASSERT_TRUE(choose(view, nullptr, "SRT Transform"));
    const auto added = new_node(graph, before);
    ASSERT_TRUE(added);
    EXPECT_TRUE(clear_of(added, {there}));
    // near the pointer: no farther than the side of the node there
    const GraphEditor::vector2f at = GraphEditor::shape_position(added);
    const float beside = (bounds(there).max_x - bounds(there).min_x + bounds(added).max_x - bounds(added).min_x) / 2 + node_gap;
    EXPECT_LE(std::hypot(at[0] - asked[0], at[1] - asked[1]), beside + 1e-3f) << "at (" << at[0] << ", " << at[1] << ")";

    // Connect to a new..., on two plugs of a node in turn: the first lands where asked, in the row above the
    // node; the second, asked to the same place, beside the first and not on it
    const auto fed = add("fed", graph, GraphEditor::vector2f{{40, 0}});
    const GraphEditor::vector2f above{{40, 3}};
    iptr<GraphEditor::i_node_t> first;
    for (const char* plug : {"scale", "translation"}) {
        SCOPED_TRACE(plug);
        const auto point = find_plug_by_name(fed, plug);
        ASSERT_TRUE(point);
        before = graph->nodes();
        ASSERT_TRUE(choose(view, iface::query<GraphEditor::i_pickable_t>(point), "Real Number x 3"));
        const auto feeding = new_node(graph, before);
        ASSERT_TRUE(feeding);
        ASSERT_EQ(point->outer_edges().size(), 1u);
        EXPECT_EQ(GraphEditor::owner_node_of((*point->outer_edges().begin())->from_point()), feeding);
        const GraphEditor::vector2f landed = GraphEditor::shape_position(feeding);
        if (!first) {
            EXPECT_FLOAT_EQ(landed[0], above[0]);
            EXPECT_FLOAT_EQ(landed[1], above[1]);
            first = feeding;
            continue;
        }
        EXPECT_TRUE(clear_of(feeding, {fed, first, there, added}));
        const float past = (bounds(first).max_x - bounds(first).min_x + bounds(feeding).max_x - bounds(feeding).min_x) / 2 + node_gap;
        EXPECT_LE(std::hypot(landed[0] - above[0], landed[1] - above[1]), past + 1e-3f)
            << "at (" << landed[0] << ", " << landed[1] << ")";
    }
}

TEST_F(graph_view_gui_test, ABrowserThumbnailDroppedIntoTheGraphViewLandsBesideTheMaterialItWasMadeFrom)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    auto* browser = new Browser(frame, c.controller, c.controller, false);
    frame->GetSizer()->Add(browser, 0, wxEXPAND);
    frame->GetSizer()->SetItemMinSize(browser, wxSize(-1, 160));
    frame->Layout();
    GraphEditor::GLCanvas* canvas = view->canvas();
    BrowserListCtrl* list = browser->page(0)->list();
    ASSERT_TRUE(testing::wait_until_laid_out(canvas));
    ASSERT_TRUE(testing::wait_until_laid_out(list));

    // a row of materials as a project has them, each with the node that feeds it in the row above, with no
    // room between the columns
    const auto graph = c->root_graph();
    std::vector<iptr<GraphEditor::i_node_t>> materials, feeders;
    float x = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "m" + std::to_string(i);
        auto material = make_graph_node(iface::query<iface::i_unknown_t>(graph), c->get_object_factory(),
                                        quorvel::api::clsids::GenericMaterial, name, GraphEditor::vector2f{{0, 0}});
        auto visible = make_graph_node(iface::query<iface::i_unknown_t>(graph), c->get_object_factory(),
                                       quorvel::api::clsids::Bool, name + " visible", GraphEditor::vector2f{{0, 3}});
        ASSERT_TRUE(material && visible);
        attach_node_to_graph(material);
        attach_node_to_graph(visible);
        ASSERT_TRUE(connect_points(c.controller, visible->bottom_connection_points().at(0), find_plug_by_name(material, "visible")));
        const float width = std::max(bounds(material).max_x - bounds(material).min_x, bounds(visible).max_x - bounds(visible).min_x);
        for (const auto& node : {material, visible})
            iface::query<GraphEditor::i_shape_t>(node)->set_position(
                GraphEditor::vector2f{{x + width / 2, GraphEditor::shape_position(node)[1]}});
        x += width + node_gap;
        materials.push_back(material);
        feeders.push_back(visible);
    }
    const auto original = materials[2];
    browser->page(0)->show_node(original);
    ASSERT_EQ(list->GetCount(), 1);

    // pressed: the browser selects the material and the graph view follows to it
    wxRect thumbnail;
    ASSERT_TRUE(list->GetItemRect(0, thumbnail));
    ASSERT_TRUE(testing::move_mouse_to(list, wxPoint(thumbnail.x + thumbnail.width / 2, thumbnail.y + thumbnail.height / 2)));
    testing::left_button_t button;
    ASSERT_TRUE(testing::pump_until([&] { return c->selection() == items_of(original); })) << "the press did not select the material";
    // dragged out of the list onto the material in the graph view, where it is shown now
    const GraphEditor::pixel2i on = canvas->graph_to_window(GraphEditor::shape_position(original));
    ASSERT_TRUE(testing::move_mouse_to(canvas, wxPoint(on[0], on[1])));
    ASSERT_TRUE(testing::pump_until([&] { return dynamic_cast<app_dragging_nodes_t*>(c->status().get()) != nullptr; }))
        << "the drag did not start";
    button.release();
    pump_events();
    const auto before = graph->nodes();
    wxMouseEvent release(wxEVT_LEFT_UP); // as the program's event filter meets it
    c->filter_event(release);
    ASSERT_TRUE(dynamic_cast<app_idle_t*>(c->status().get()));

    std::vector<iptr<GraphEditor::i_node_t>> copies;
    for (const auto& node : graph->nodes())
        if (!before.count(node))
            copies.push_back(node);
    ASSERT_EQ(copies.size(), 2u) << "the material and the node that feeds it";
    GraphEditor::box2f copy, network = bounds(original);
    network.extend(bounds(feeders[2]));
    std::vector<iptr<GraphEditor::i_node_t>> others(materials);
    others.insert(others.end(), feeders.begin(), feeders.end());
    for (const auto& node : copies) {
        copy.extend(bounds(node));
        EXPECT_TRUE(clear_of(node, others));
    }
    // beside the network of the material, one gap from it, not past the row
    const float apart = std::max({network.min_x - copy.max_x, copy.min_x - network.max_x, network.min_y - copy.max_y,
                                  copy.min_y - network.max_y});
    EXPECT_LE(apart, node_gap + 1e-3f) << "the copy landed " << apart << " units from the material it was made from, at ("
                                       << copy.min_x << ", " << copy.min_y << ")-(" << copy.max_x << ", " << copy.max_y << ")";
}

TEST_F(graph_view_gui_test, TheWheelZoomsTheGraphCanvasUnderThePointerWhicheverWindowHasTheFocus)
{
    ASSERT_TRUE(bound);
    auto* view = add_view();
    GraphEditor::GLCanvas* canvas = view->canvas();
    c->main_frame()->SetFocus();
    pump_events();
    struct case_t {
        const char* where;
        wxWindow* under;
        int filtered;
        float zoom;
    };
    // the filter hands the wheel to a canvas under the pointer; anywhere else it goes its own way
    for (const case_t& row :
         {case_t{"over the canvas", canvas, 1, 1.15f}, case_t{"over the path label", view->path_label(), -1, 1}}) {
        SCOPED_TRACE(row.where);
        const wxSize size = row.under->GetClientSize();
        ASSERT_TRUE(testing::move_mouse_to(row.under, wxPoint(size.x / 2, size.y / 2)));
        const float before = canvas->view().view(0, 0);
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.SetEventObject(c->main_frame());
        wheel.m_wheelRotation = 120;
        wheel.m_wheelDelta = 120;
        EXPECT_EQ(c->filter_event(wheel), row.filtered);
        EXPECT_FLOAT_EQ(canvas->view().view(0, 0), before * row.zoom);
    }
}

} // namespace
} // namespace dorevezuvi
