// Node lookup, creation and query helpers on wrapped nodes of a real core build.
#include "app/commands/node_helpers.h"

#include <gtest/gtest.h>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/connection_point.h"
#include "app/GraphEditor/edge.h"
#include "app/GraphEditor/graph.h"
#include "app/commands/core_library_testing.h"
#include "core/api/ids.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

using iface::iptr;
using namespace testing;

// Starts each test with an empty root graph. A made node is editor node and core node in one
// wrapper, so the tests move between both sides with iface::query.
struct helpers_test : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    // Member initialisers run before SetUp(), so the missing library is checked here too;
    // otherwise chained_registry() would be called before the ASSERT could report it.
    iptr<iface::i_object_factory_t> registry = core().root ? chained_registry() : nullptr;
    iptr<GraphEditor::i_graph_t> root = make_container(nullptr);

    static iptr<GraphEditor::i_graph_t> make_container(const iptr<GraphEditor::i_item_t>& owner)
    {
        iptr<GraphEditor::i_graph_t> graph;
        GraphEditor::graph_t::create(nullptr, owner, GraphEditor::i_graph_t::iid, graph.slot());
        return graph;
    }
    iptr<GraphEditor::i_node_t> add(const iface::guid_t& core_class, const std::string& name,
                                    const iptr<GraphEditor::i_graph_t>& graph, vector2f at = vector2f{{0, 0}})
    {
        // make_graph_node() only records the graph as owner; add_node() makes the node a member,
        // and the searching helpers find it only through that membership.
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(graph), registry, core_class, name, at);
        if (node)
            graph->add_node(node);
        return node;
    }
    // An editor edge and the core connection from `source`'s output to `target`'s plug. A plug that takes one
    // connection gives up the one it has, as the application's connections do: a made node holds its
    // defaults (a transform's identity "parent"), and the core adds a second connection beside it.
    void connect(const iptr<GraphEditor::i_node_t>& source, const iptr<GraphEditor::i_node_t>& target,
                 const std::string& plug, const iptr<GraphEditor::i_graph_t>& graph)
    {
        auto core_target = iface::query<api::i_node1_t>(target);
        const iptr<api::i_plug1_t> core_plug = core_target->find_plug(plug);
        // A fatal assertion in a helper returns from connect() alone; the calling test runs on,
        // without the connection.
        ASSERT_TRUE(core_plug);
        // The first connection is read anew on each pass because disconnect() changes the
        // collection. A plug that takes several connections fails the first condition and keeps
        // what it has.
        while (!core_plug->is_multiple() && !core_plug->connections().empty())
            ASSERT_TRUE(core_target->disconnect(core_plug, *core_plug->connections().begin()));
        // Both sides are linked by hand: get_connected_node_as() reads this core connection, while
        // collect_linked_nodes() and collect_free_outputs() look only at the edge made next.
        ASSERT_TRUE(core_target->connect(core_plug, iface::query<api::i_node1_t>(source)));
        iptr<GraphEditor::i_edge_t> edge;
        GraphEditor::edge_t::create(nullptr, iface::query<GraphEditor::i_item_t>(graph),
                                    source->bottom_connection_points().at(0), find_plug_by_name(target, plug),
                                    GraphEditor::i_edge_t::iid, edge.slot());
        GraphEditor::make_command<GraphEditor::add_edge_command_t>(nullptr, edge)->execute();
    }
};

TEST_F(helpers_test, MakeGraphNodePlacesAndNamesButDoesNotAdd)
{
    auto node = make_graph_node(iface::query<iface::i_unknown_t>(root), registry, api::clsids::SRTTransform, "Placement",
                                vector2f{{2.0f, -3.0f}});
    ASSERT_TRUE(node);
    EXPECT_TRUE(root->nodes().empty());
    EXPECT_EQ(get_node_display_name(node), "Placement");
    EXPECT_EQ(iface::query<GraphEditor::i_shape_t>(node)->position(), (vector2f{{2.0f, -3.0f}}));
    // The owner is set although the node is not in root's list: ownership and membership are
    // separate, and only the first is done here.
    EXPECT_EQ(iface::query<GraphEditor::i_graph_t>(iface::query<GraphEditor::i_item_t>(node)->owner()), root);
    // a class the registry cannot make, or no registry, is a clear error and nothing is made
    for (const auto& factory : {registry, iface::iptr<iface::i_object_factory_t>()})
        EXPECT_THROW(make_graph_node(iface::query<iface::i_unknown_t>(root), factory, GraphEditor::clsids::edge_t, "x",
                                     vector2f{{0, 0}}),
                     std::runtime_error);
    EXPECT_EQ(root->nodes().size(), 0u);
}

TEST_F(helpers_test, PlugLookupsByExactName)
{
    auto node = add(api::clsids::SRTTransform, "a", root);
    auto plug = iface::query<api::i_node1_t>(node)->find_plug("parent");
    ASSERT_TRUE(plug);
    auto point = find_plug_by_name(node, "parent");
    ASSERT_TRUE(point);
    EXPECT_EQ(iface::query<i_quorvel_plug_connection_point_t>(point)->plug(), plug);
    // The editor's map key and the core plug index have to agree, because
    // add_missing_plug_points() decides by that index which points are missing.
    EXPECT_EQ(find_plug_index(node, "parent"), plug->index());
    EXPECT_FALSE(find_plug_by_name(node, "Parent")); // case matters
    EXPECT_EQ(find_plug_index(node, "Parent"), -1);
    // a container's ports carry no plug
    auto container = make_container(iface::query<GraphEditor::i_item_t>(root));
    iptr<GraphEditor::i_connection_point_t> port;
    GraphEditor::connection_point_t::create(nullptr, iface::query<GraphEditor::i_item_t>(container), 0,
                                            GraphEditor::i_connection_point_t::iid, port.slot());
    // Named like a real plug on purpose: the lookup must go by the plug's name, so a port with a
    // matching item name still isn't found.
    iface::set_string_value(iface::query<iface::i_unknown_map_t>(port), "name", "parent");
    iface::query<GraphEditor::i_node_t>(container)->add_top_connection_point(port);
    EXPECT_FALSE(find_plug_by_name(iface::query<GraphEditor::i_node_t>(container), "parent"));
    EXPECT_FALSE(find_plug_by_name(nullptr, "parent"));
}

TEST_F(helpers_test, ConnectedNodeAndLinks)
{
    auto parent = add(api::clsids::SRTTransform, "parent", root);
    auto child = add(api::clsids::SRTTransform, "child", root);
    connect(parent, child, "parent", root);
    // the parent in place of the identity the child was made with, not beside it
    EXPECT_EQ(iface::query<api::i_node1_t>(child)->find_plug("parent")->connections().size(), 1u);
    auto found = get_connected_node_as(iface::query<iface::i_unknown_t>(child), "parent", api::iids::i_node1_t);
    // Both are queried for i_unknown_t before comparing: the result points at the interface asked
    // for, whose address need not be that of the object's i_unknown_t.
    EXPECT_EQ(iface::query<iface::i_unknown_t>(found), iface::query<iface::i_unknown_t>(parent));
    EXPECT_FALSE(get_connected_node_as(iface::query<iface::i_unknown_t>(child), "no such plug", api::iids::i_node1_t));
    EXPECT_FALSE(get_connected_node_as(nullptr, "parent", api::iids::i_node1_t));
    // connected, but not answering the interface asked for
    EXPECT_FALSE(get_connected_node_as(iface::query<iface::i_unknown_t>(child), "parent", api::iids::i_material_t));

    item_set linked;
    // The parent's output is the source end of the edge, so the helper has to pick the target end,
    // which belongs to the child.
    collect_linked_nodes(parent->bottom_connection_points().at(0), linked);
    EXPECT_EQ(linked, (item_set{iface::query<GraphEditor::i_item_t>(child)}));
    GraphEditor::point_map none;
    point_set free;
    collect_free_outputs({iface::query<GraphEditor::i_item_t>(parent), iface::query<GraphEditor::i_item_t>(child)}, free);
    EXPECT_EQ(free.size(), 1u); // only the child's output feeds nothing
    EXPECT_EQ(free.count(child->bottom_connection_points().at(0)), 1u);
    // no renderer uses either
    EXPECT_FALSE(find_referencing_renderer(iface::query<iface::i_unknown_t>(parent)));
}

TEST_F(helpers_test, DisplayNames)
{
    auto node = add(api::clsids::SRTTransform, "Transform 1", root);
    auto core_node = iface::query<api::i_node1_t>(node);
    auto point = find_plug_by_name(node, "parent");
    std::string ui_name;
    const iface::any_map& info = core_node->plug_info("parent");
    // Whether the core gives this plug a label is left open: without one `ui_name` stays empty,
    // which is also what the helper must return.
    if (info.count("ui-name"))
        ui_name = iface::any_map_get<std::string>(info, "ui-name");
    EXPECT_EQ(get_node_display_name(iface::query<iface::i_unknown_t>(point)), ui_name);
    EXPECT_EQ(get_node_display_name(iface::query<iface::i_unknown_t>(node)), "Transform 1");
    EXPECT_EQ(get_node_display_name(nullptr), "");
}

TEST_F(helpers_test, MissingPlugPointsAreAddedOnce)
{
    auto container = make_container(iface::query<GraphEditor::i_item_t>(root));
    root->add_node(iface::query<GraphEditor::i_node_t>(container));
    auto node = add(api::clsids::SRTTransform, "inner", container);
    const std::size_t all = node->top_connection_points().size();
    // With at least two points, one is left after the removal, so the pass has both a point to
    // keep and one to add.
    ASSERT_GT(all, 1u);
    // Holding the old point keeps its address in use, so the inequality below cannot be spoiled by
    // a new point created at the same place.
    auto removed = node->top_connection_points().begin()->second;
    node->remove_top_connection_point(removed);
    // Starts at the root, two levels above the node, so the node is reached only if nested
    // containers are opened.
    add_missing_plug_points(iface::query<iface::i_unknown_t>(root));
    EXPECT_EQ(node->top_connection_points().size(), all);
    auto restored = node->top_connection_points().at(removed->index());
    EXPECT_NE(restored, removed); // a new point for the same plug
    add_missing_plug_points(iface::query<iface::i_unknown_t>(root));
    EXPECT_EQ(node->top_connection_points().at(removed->index()), restored);
}

TEST_F(helpers_test, MaterialsFoundInsideContainers)
{
    // Skips where the class is not registered, as make_graph_node() would throw for it.
    if (!registry->classes().count(api::clsids::GenericMaterial))
        GTEST_SKIP() << "this core build registers no material class";
    auto outer = make_container(iface::query<GraphEditor::i_item_t>(root));
    root->add_node(iface::query<GraphEditor::i_node_t>(outer));
    auto inner = make_container(iface::query<GraphEditor::i_item_t>(outer));
    outer->add_node(iface::query<GraphEditor::i_node_t>(inner));
    auto material = add(api::clsids::GenericMaterial, "Paint", inner);
    ASSERT_TRUE(material);
    auto transform = add(api::clsids::SRTTransform, "xf", outer);

    node_set found;
    // Without descending just `outer` itself is asked, and it is no material. `found` is still
    // empty for the next call, which adds to it and does not clear it.
    collect_nodes_by_interface(iface::query<iface::i_unknown_t>(outer), api::iids::i_material_t, found, false);
    EXPECT_TRUE(found.empty());
    collect_nodes_by_interface(iface::query<iface::i_unknown_t>(outer), api::iids::i_material_t, found, true);
    EXPECT_EQ(found, (node_set{material}));

    const item_set one{iface::query<GraphEditor::i_item_t>(outer)};
    EXPECT_EQ(selection_focus_set(one), (item_set{iface::query<GraphEditor::i_item_t>(material)}));
    // This one sits directly in `outer`, the first one a level deeper, so the count must run
    // across depths.
    add(api::clsids::GenericMaterial, "Paint 2", outer);
    EXPECT_EQ(selection_focus_set(one), one); // two materials: the selection stays
    const item_set plain{iface::query<GraphEditor::i_item_t>(transform)};
    EXPECT_EQ(selection_focus_set(plain), plain);

    // a graph that holds itself is searched once
    outer->add_node(iface::query<GraphEditor::i_node_t>(outer));
    node_set again;
    collect_nodes_by_interface(iface::query<iface::i_unknown_t>(outer), api::iids::i_material_t, again, true);
    // Both paints, each once. `outer` comes up again among its own nodes and is turned away by the
    // visited set; without that the loop would not end.
    EXPECT_EQ(again.size(), 2u);
    add_missing_plug_points(iface::query<iface::i_unknown_t>(outer));
    // Takes the graph out of itself again, so it no longer holds a pointer to itself once the test
    // lets go.
    outer->remove_node(iface::query<GraphEditor::i_node_t>(outer));
}

TEST_F(helpers_test, CentroidAndBounds)
{
    EXPECT_EQ(selection_centroid({}), (vector2f{{0, 0}}));
    const GraphEditor::box2f empty = items_bounding_rect({});
    EXPECT_TRUE(empty.min_x == INFINITY && empty.max_y == -INFINITY);
    auto a = add(api::clsids::Float, "a", root, vector2f{{0, 0}});
    auto b = add(api::clsids::Float, "b", root, vector2f{{4, 2}});
    const item_set both{iface::query<GraphEditor::i_item_t>(a), iface::query<GraphEditor::i_item_t>(b)};
    EXPECT_EQ(selection_centroid(both), (vector2f{{2, 1}}));
    const GraphEditor::box2f box = items_bounding_rect(both);
    // In y the bounds reach 0.65 past each position: 0 - 0.65 at one end, 2 + 0.65 at the other.
    // In x just the direction is checked, not the width.
    EXPECT_FLOAT_EQ(box.min_y, -0.65f);
    EXPECT_FLOAT_EQ(box.max_y, 2.65f);
    EXPECT_LT(box.min_x, 0.0f);
    EXPECT_GT(box.max_x, 4.0f);
}

} // namespace
} // namespace dorevezuvi
