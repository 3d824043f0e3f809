// Dropping dragged nodes into a shown graph, and the menu of plugs that accept dropped nodes.
#include "app/graph_editing/node_drop.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include "app/graph_editing/graph_editing_testing.h"
#include "app/graph_editing/render_drop_testing.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Drops nodes on real core graphs and checks the positions, connections, selection and number of
// undo steps that result. The common start is a library container with a value at (2, 0) and a
// transform at (4, 10), dragged out while the container itself is selected. Some tests call the
// canvas drop and the menu builder directly. The render view tests go through drop_on_render_view
// with a fake view: they set its pick before the drop and read the menu it showed and the messages
// it was told afterwards.
struct node_drop_test : ::testing::Test, controller_fixture_t {
    void SetUp() override
    {
        ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY;
        library = container("library");
        a = node(api::clsids::Float3, "a", library);
        b = node(api::clsids::SRTTransform, "b", library);
        place(a, 2, 0);
        place(b, 4, 10);
        drag.source_graph = library;
        drag.selection = item_set{item(library)};
        controller.state->selection = drag.selection;
    }
    iptr<GraphEditor::i_graph_t> library;
    iptr<GraphEditor::i_node_t> a, b;
    app_dragging_nodes_t drag;
};

TEST_F(node_drop_test, DroppedNodesLandAtThePointerAndUndoTakesThemBack)
{
    const item_set dropped{item(a), item(b)};
    drop_nodes_on_graph(controller, drag, dropped, library, vector2f{{50, 50}});
    EXPECT_EQ(controller.undo_steps(), 0u); // back onto the graph they came from

    // The same items now go into another graph. Both are shifted by the same amount, so the
    // distance of (2, 10) between them is kept.
    drop_nodes_on_graph(controller, drag, dropped, root, vector2f{{50, 50}});
    EXPECT_EQ(controller.undo_steps(), 1u);
    EXPECT_EQ(root->nodes().count(a) + root->nodes().count(b), 2u);
    EXPECT_EQ(position(a)[0], 49.0f);
    EXPECT_EQ(position(a)[1], 45.0f);
    EXPECT_EQ(position(b)[0], 51.0f);
    EXPECT_EQ(position(b)[1], 55.0f);
    EXPECT_EQ(controller.state->selection, dropped);
    // One undo has to bring back the graph, the positions and the selection together, which shows
    // that the three commands were recorded as one step.
    controller.commands.undo();
    EXPECT_EQ(library->nodes().size(), 2u);
    EXPECT_EQ(position(a)[0], 2.0f);
    EXPECT_EQ(controller.state->selection, item_set{item(library)});
}

TEST_F(node_drop_test, DroppedNodesLandClearOfTheNodesAtThePointer)
{
    // the pointer on a node of the shown graph, and on a row of two with no room between them
    auto under = node(api::clsids::Float3, "under");
    auto next = node(api::clsids::Float3, "next");
    place(under, 50, 45);
    // Measured instead of written as a number, so the row stays tight whatever size the core gives
    // these nodes.
    const float width = bounds(under).max_x - bounds(under).min_x;
    place(next, 50 + width + 1.5f, 45);
    const item_set dropped{item(a)};
    drop_nodes_on_graph(controller, drag, dropped, root, vector2f{{50, 45}});
    // in the pointer's row on the row's near side, one unit clear of the node under the pointer: not past both
    EXPECT_EQ(position(a)[1], 45.0f);
    // The edge is computed from bounds in floats, hence the tolerance. The row's y is left as the
    // pointer gave it and can be compared exactly.
    EXPECT_NEAR(bounds(a).max_x, bounds(under).min_x - 1.0f, 1e-4f);
    EXPECT_EQ(controller.undo_steps(), 1u);
    // Puts `a` back into the library at its old place, so the next drop starts from the same state
    // as the first.
    controller.commands.undo();
    EXPECT_EQ(position(a)[0], 2.0f);
    // where nothing stands the pointer's place is kept
    drop_nodes_on_graph(controller, drag, dropped, root, vector2f{{50, 80}});
    EXPECT_EQ(position(a)[0], 50.0f);
    EXPECT_EQ(position(a)[1], 80.0f);
}

// The transform under test is fed by another one, so the menu has two levels to cover. A dropped
// value fits scale, rotation and translation on each of them but not "parent", which makes six
// targets.
TEST_F(node_drop_test, ThePlugMenuOffersEveryPlugThatTakesTheDroppedNodes)
{
    auto target = node(api::clsids::SRTTransform, "target");
    auto parent = node(api::clsids::SRTTransform, "upper");
    connect(out(parent), plug(target, "parent"));
    auto value = node(api::clsids::Float3, "value");
    std::vector<int> pool;
    int fresh = 1;
    std::vector<point_t> attached;
    const auto attach = [&attached](const point_t& point) { attached.push_back(point); };

    // one value: the three value plugs of the target, and of the transform above it in a sub-menu
    point_set targets;
    menu_id_cursor_t cursor(pool, [&fresh] { return fresh++; });
    const auto menu = build_plug_menu(iface::query<iface::i_unknown_t>(target), {core_of(value)}, targets, cursor, attach);
    const point_set own{plug(target, "scale"), plug(target, "rotation"), plug(target, "translation")};
    const point_set upper{plug(parent, "scale"), plug(parent, "rotation"), plug(parent, "translation")};
    point_set expected = own;
    expected.insert(upper.begin(), upper.end());
    EXPECT_EQ(targets, expected);
    // Three entries for the target's own plugs, and one sub-menu for the transform above it.
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu.back().kind, menu_entry_t::submenu);
    // Built from the plug's display name, so the check does not depend on how the core words that
    // label.
    const std::string parent_label =
        get_node_display_name(iface::query<iface::i_unknown_t>(plug(target, "parent"))) + " (upper)";
    EXPECT_EQ(menu.back().label, wxString::FromUTF8(parent_label).ToStdWstring());
    EXPECT_EQ(menu.back().children.size(), 3u);
    // Runs the top-level entries and leaves the sub-menu's alone, so the attached points must be
    // the target's own three and none of the upper transform's.
    for (const auto& entry : menu)
        if (entry.kind == menu_entry_t::item)
            entry.run();
    EXPECT_EQ(point_set(attached.begin(), attached.end()), own);

    // two values: single-connection plugs take one node only
    targets.clear();
    // The second list has two values, and none of these plugs holds more than one connection.
    // Nothing may be offered on either level, so the sub-menu has to disappear as well.
    menu_id_cursor_t again(pool, [&fresh] { return fresh++; });
    EXPECT_TRUE(build_plug_menu(iface::query<iface::i_unknown_t>(target), {core_of(value), core_of(node(api::clsids::Float3, "v2"))},
                                targets, again, attach)
                    .empty());
    EXPECT_TRUE(targets.empty());
}

// The upstream transform keeps its connection throughout and just its name changes, so a
// difference between the rows comes from the name alone.
TEST_F(node_drop_test, AnUpstreamNodeWithoutANameGetsNoSubMenu)
{
    auto target = node(api::clsids::SRTTransform, "target");
    auto parent = node(api::clsids::SRTTransform, "upper");
    connect(out(parent), plug(target, "parent"));
    auto value = node(api::clsids::Float3, "value");
    const std::string plug_label = get_node_display_name(iface::query<iface::i_unknown_t>(plug(target, "parent")));
    struct case_t {
        const char* what;
        const char* name; // null: no "name" entry at all
        const char* sub_menu; // the last entry's label, or null when there is no sub-menu
    };
    const case_t cases[] = {
        {"a named node", "upper", " (upper)"},
        {"an empty name", "", nullptr},
        {"no name entry", nullptr, nullptr},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows work on the same node one after the other, so each sets the name anew. The last
        // stores a null under "name" instead of an empty text, since the menu code treats the two
        // in separate checks.
        const auto map = iface::query<iface::i_unknown_map_t>(parent);
        if (c.name)
            iface::set_string_value(map, "name", c.name);
        else
            map->set("name", nullptr);
        std::vector<int> pool;
        int fresh = 1;
        point_set targets;
        menu_id_cursor_t cursor(pool, [&fresh] { return fresh++; });
        const auto menu = build_plug_menu(iface::query<iface::i_unknown_t>(target), {core_of(value)}, targets, cursor,
                                          [](const point_t&) {});
        // Three plugs on each of two transforms. The count stays at six while the menu shrinks
        // from four entries to three, because targets are collected before the name is looked at.
        EXPECT_EQ(targets.size(), 6u); // the plugs above are offered either way
        ASSERT_EQ(menu.size(), c.sub_menu ? 4u : 3u);
        // Compares addresses, so the loop has to go by reference. A sub-menu may stand in the last
        // place and nowhere else.
        for (const auto& entry : menu)
            EXPECT_EQ(entry.kind == menu_entry_t::submenu, c.sub_menu && &entry == &menu.back());
        if (c.sub_menu) {
            EXPECT_EQ(menu.back().label, wxString::FromUTF8(plug_label + c.sub_menu).ToStdWstring());
        }
    }
}

// Adds the fake view and a helper that performs one whole drop. `pool` and `fresh` are members so
// that successive drops within a test go on with the same menu ids, while each drop gets its own
// cursor.
struct render_view_drop_test : node_drop_test {
    void drop(const item_set& items, bool control = false)
    {
        menu_id_cursor_t cursor(pool, [this] { return fresh++; });
        drop_on_render_view(controller, drag, items, view, control, cursor);
    }
    // A pick names its part by the index of an input point. Taking it from the plug keeps the
    // tests free of fixed index numbers.
    static std::int32_t index_of(const point_t& point) { return point->index(); }
    fake_render_view_t view;
    std::vector<int> pool;
    int fresh = 1;
};

// The part has no connection, so there is no source node to search first, and a single material is
// then aimed at the part itself. With one target no menu may appear, which the empty `view.shown`
// confirms.
TEST_F(render_view_drop_test, AMaterialGoesStraightToThePickedPart)
{
    auto instance = node(api::clsids::SurfaceInstance, "instance");
    auto material = node(api::clsids::GenericMaterial, "paint", library);
    view.pick.object = iface::query<iface::i_unknown_t>(instance);
    view.pick.part = index_of(plug(instance, "material"));
    drop(item_set{item(material)});
    EXPECT_TRUE(feeds(material, instance, "material"));
    // The material has left the library for the graph of the picked node. The undo below must take
    // back both this move and the connection.
    EXPECT_EQ(root->nodes().count(material), 1u); // moved beside the picked node
    EXPECT_EQ(controller.undo_steps(), 1u);
    EXPECT_TRUE(view.shown.empty());
    controller.commands.undo();
    EXPECT_FALSE(feeds(material, instance, "material"));
    EXPECT_EQ(library->nodes().count(material), 1u);
}

// The picked part is the unconnected "parent" input, and a value is no material, so neither the
// part's source nor the part itself can take it. The search goes on to the picked transform, whose
// three value plugs are too many to connect without asking.
TEST_F(render_view_drop_test, SeveralPlugsAreOfferedInAMenuAndTheChosenOneIsConnected)
{
    auto transform = node(api::clsids::SRTTransform, "target");
    view.pick.object = iface::query<iface::i_unknown_t>(transform);
    view.pick.part = index_of(plug(transform, "parent")); // unconnected, and a value is no material
    drop(item_set{item(a)});
    ASSERT_GE(view.shown.size(), 3u);
    EXPECT_EQ(controller.undo_steps(), 1u);
    // Which entry the fake view chooses is left open: any of the three value plugs will do, as
    // long as a single undo step comes of it.
    const bool fed = feeds(a, transform, "scale") || feeds(a, transform, "rotation") || feeds(a, transform, "translation");
    EXPECT_TRUE(fed);
}

// A drop that finds no input to take what it drops changes nothing and tells the status line why; one
// without exactly one free output stops without a word.
TEST_F(render_view_drop_test, ADropThatNothingTakesChangesNothingAndSaysWhy)
{
    auto instance = node(api::clsids::SurfaceInstance, "instance");
    auto painted = node(api::clsids::SurfaceInstance, "painted");
    connect(out(node(api::clsids::GenericMaterial, "paint")), plug(painted, "material"));
    auto second = node(api::clsids::Float3, "second", library);
    const auto on = [](const iptr<GraphEditor::i_node_t>& object, const point_t& part) {
        render_pick_t pick;
        pick.object = iface::query<iface::i_unknown_t>(object);
        pick.part = index_of(part);
        return pick;
    };
    render_pick_t not_a_node;
    // A connection point is an object but not a graph node, so this pick is turned away before any
    // plug is looked at.
    not_a_node.object = iface::query<iface::i_unknown_t>(plug(b, "parent"));
    // The rows leave the drop at different places. Two free outputs end it before the view is
    // asked for a pick; the others get as far as the message they expect. The last row has an
    // empty pick, so it gets the message that does not mention an object.
    const struct {
        const char* what;
        render_pick_t pick;
        item_set dropped;
        const char* told; // null: nothing
    } rows[] = {
        {"two free outputs", on(instance, plug(instance, "material")), item_set{item(a), item(second)}, nullptr},
        {"a pick that is no graph node", not_a_node, item_set{item(a)},
         "Not dropped: what lies under the pointer is not in the graph."},
        {"a part without a material in the graph", on(instance, plug(instance, "material")), item_set{item(a)},
         "Not dropped: the part under the pointer has no material in the graph. Drop a material on it first."},
        {"a part whose material takes nothing of it", on(painted, plug(painted, "material")), item_set{item(a)},
         "Not dropped: no input of the object under the pointer, of the environment or of the scene takes it."},
        {"nothing picked and no renderer", render_pick_t{}, item_set{item(a)},
         "Not dropped: no input of the environment or of the scene takes it."},
    };
    // Taken after the setup has made its own connection, so that comparing it after each row shows
    // a connection added or removed by the drop.
    const auto edges = root->edges();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared for each row, so that the comparison sees the messages of one drop alone. The
        // undo count is not reset: it has to stay at zero through all rows.
        view.told.clear();
        view.pick = row.pick;
        drop(row.dropped);
        EXPECT_EQ(view.told, row.told ? std::vector<std::string>{row.told} : std::vector<std::string>{});
        EXPECT_EQ(controller.undo_steps(), 0u);
        EXPECT_TRUE(view.shown.empty());
        EXPECT_EQ(library->nodes().count(a), 1u);
        EXPECT_EQ(root->edges(), edges);
    }
}

} // namespace
} // namespace dorevezuvi
