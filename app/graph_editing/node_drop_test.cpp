// Dropping dragged nodes into a shown graph, and the menu of plugs that accept dropped nodes.
#include "app/graph_editing/node_drop.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include "app/graph_editing/graph_editing_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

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

    drop_nodes_on_graph(controller, drag, dropped, root, vector2f{{50, 50}});
    EXPECT_EQ(controller.undo_steps(), 1u);
    EXPECT_EQ(root->nodes().count(a) + root->nodes().count(b), 2u);
    EXPECT_EQ(position(a)[0], 49.0f);
    EXPECT_EQ(position(a)[1], 45.0f);
    EXPECT_EQ(position(b)[0], 51.0f);
    EXPECT_EQ(position(b)[1], 55.0f);
    EXPECT_EQ(controller.state->selection, dropped);
    controller.commands.undo();
    EXPECT_EQ(library->nodes().size(), 2u);
    EXPECT_EQ(position(a)[0], 2.0f);
    EXPECT_EQ(controller.state->selection, item_set{item(library)});
}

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
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu.back().kind, menu_entry_t::submenu);
    const std::string parent_label =
        get_node_display_name(iface::query<iface::i_unknown_t>(plug(target, "parent"))) + " (upper)";
    EXPECT_EQ(menu.back().label, wxString::FromUTF8(parent_label).ToStdWstring());
    EXPECT_EQ(menu.back().children.size(), 3u);
    for (const auto& entry : menu)
        if (entry.kind == menu_entry_t::item)
            entry.run();
    EXPECT_EQ(point_set(attached.begin(), attached.end()), own);

    // two values: single-connection plugs take one node only
    targets.clear();
    menu_id_cursor_t again(pool, [&fresh] { return fresh++; });
    EXPECT_TRUE(build_plug_menu(iface::query<iface::i_unknown_t>(target), {core_of(value), core_of(node(api::clsids::Float3, "v2"))},
                                targets, again, attach)
                    .empty());
    EXPECT_TRUE(targets.empty());
}

} // namespace
} // namespace dorevezuvi
