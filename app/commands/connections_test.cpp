// Connections across both models: kinds, tracing through containers, connect and disconnect, refusals.
#include "app/commands/connections.h"

#include <gtest/gtest.h>

#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/core_library_testing.h"
#include "core/api/ids.h"

namespace dorevezuvi {
namespace {

using iface::iptr;
using namespace testing;
using point_t = iptr<GraphEditor::i_connection_point_t>;

// Each test gets a fresh root graph and builds nodes that exist in both models, so one check can
// ask the editor (edges, points) and another the core (`feeds`). Connections are made with a null
// controller throughout. A core that is not loaded fails in SetUp, before a test body can touch a
// null root.
struct connections_test : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    // Member initializers run before SetUp, and `chained_registry` dereferences the core's root.
    // The null guard lets the fixture be constructed without a core, so that SetUp can report the
    // failure.
    iptr<iface::i_object_factory_t> registry = core().root ? chained_registry() : nullptr;
    iptr<GraphEditor::i_graph_t> root = make_root();

    static iptr<GraphEditor::i_graph_t> make_root()
    {
        iptr<GraphEditor::i_graph_t> graph;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, graph.slot());
        return graph;
    }
    iptr<GraphEditor::i_node_t> transform(const std::string& name, const iptr<GraphEditor::i_graph_t>& graph)
    {
        // Making a node only names its parent graph; `attach_node_to_graph` puts it in. Both
        // helpers here do the two steps, so what they return is already part of `graph`.
        auto node = make_graph_node(iface::query<iface::i_unknown_t>(graph), registry, api::clsids::SRTTransform, name,
                                    vector2f{{0, 0}});
        attach_node_to_graph(node);
        return node;
    }
    iptr<GraphEditor::i_graph_t> container(const std::string& name, const iptr<GraphEditor::i_graph_t>& graph)
    {
        // One "Out" and one "In", which is what lets `out` and `in` take the point at index 0 of a
        // container. A container made with no "In" would make `in` throw.
        auto node = make_container_node(graph, name, vector2f{{0, 0}}, 1, 1);
        attach_node_to_graph(node);
        return iface::query<GraphEditor::i_graph_t>(node);
    }
    static point_t out(const iptr<GraphEditor::i_node_t>& node) { return node->bottom_connection_points().at(0); }
    static point_t out(const iptr<GraphEditor::i_graph_t>& graph) { return out(iface::query<GraphEditor::i_node_t>(graph)); }
    static point_t in(const iptr<GraphEditor::i_graph_t>& graph)
    {
        return iface::query<GraphEditor::i_node_t>(graph)->top_connection_points().at(0);
    }
    static point_t parent_of(const iptr<GraphEditor::i_node_t>& node) { return find_plug_by_name(node, "parent"); }
    static iptr<api::i_node1_t> core_of(const iptr<GraphEditor::i_node_t>& node)
    {
        return iface::query<api::i_node1_t>(node);
    }
    // Asks the core alone: whether the target's "parent" plug holds the source's core node. Editor
    // edges play no part, so an edge without a core link gives false.
    static bool feeds(const iptr<GraphEditor::i_node_t>& source, const iptr<GraphEditor::i_node_t>& target)
    {
        return core_of(target)->find_plug("parent")->connections().count(core_of(source)) == 1;
    }
};

TEST_F(connections_test, ContainerHasItsNamedPorts)
{
    auto made = make_container_node(root, "Box", vector2f{{3, 4}}, 1, 0);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->top_connection_points().empty());
    ASSERT_EQ(made->bottom_connection_points().size(), 1u);
    EXPECT_EQ(get_node_display_name(made->bottom_connection_points().at(0)), "Out");
    EXPECT_EQ(made->bottom_connection_points().at(0)->index(), 0);
    EXPECT_EQ(get_node_display_name(made), "Box");
    EXPECT_TRUE(root->nodes().empty()); // not attached yet
}

TEST_F(connections_test, KindsOfPairs)
{
    auto a = transform("a", root), b = transform("b", root);
    auto c = container("c", root);
    auto inside = transform("inside", c);
    auto nested = container("nested", c);
    struct case_t {
        point_t first, second;
        int kind;
        point_t source, destination;
    };
    const case_t cases[] = {
        {out(a), parent_of(b), 1, out(a), parent_of(b)},
        {parent_of(b), out(a), 1, out(a), parent_of(b)}, // swapped
        {out(a), in(c), 2, out(a), in(c)},
        {out(c), parent_of(b), 3, out(c), parent_of(b)},
        {in(c), out(c), 7, in(c), out(c)},
        {out(inside), out(c), 5, out(inside), out(c)},
        {out(c), out(inside), 5, out(inside), out(c)},
        {out(nested), out(c), 6, out(nested), out(c)},
        {in(c), parent_of(inside), 8, in(c), parent_of(inside)},
        {in(c), in(nested), 9, in(c), in(nested)},
        {out(a), out(b), 0, nullptr, nullptr},
        {out(a), parent_of(inside), 1, out(a), parent_of(inside)}, // by point types alone
        {in(c), parent_of(a), 0, nullptr, nullptr},
    };
    // The ends are declared anew for each row, so a kind 0 row, which expects both null, cannot
    // pass or fail on what an earlier row left. The index is printed because the rows have no
    // names.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const case_t& c_ = cases[i];
        point_t source, destination;
        EXPECT_EQ(classify_connection(c_.first, c_.second, source, destination), c_.kind) << i;
        EXPECT_EQ(source, c_.source) << i;
        EXPECT_EQ(destination, c_.destination) << i;
    }
    // siblings of containers: "Out" to a sibling container's "In"
    auto d = container("d", root);
    point_t source, destination;
    // The destination is given first here, so this covers the swap for kind 4 as well: the source
    // still comes out as the "Out" of `c`.
    EXPECT_EQ(classify_connection(in(d), out(c), source, destination), 4);
    EXPECT_EQ(source, out(c));
}

TEST_F(connections_test, DirectConnectionMakesOneEdgeAndOneCoreLink)
{
    auto a = transform("a", root), b = transform("b", root);
    ASSERT_TRUE(connect_points(nullptr, out(a), parent_of(b)));
    EXPECT_TRUE(feeds(a, b));
    ASSERT_EQ(root->edges().size(), 1u);
    // A copy of the pointer, not a reference into the set, so the edge can still be compared after
    // the set changes.
    auto edge = *root->edges().begin();
    EXPECT_EQ(out(a)->outer_edges().count(edge), 1u);
    EXPECT_EQ(parent_of(b)->outer_edges().count(edge), 1u);
    EXPECT_EQ(find_connection_edge(1, out(a), parent_of(b)), edge);

    // The ends are passed in the opposite order to the connect above: disconnecting must sort out
    // source and destination by itself.
    disconnect_points(nullptr, parent_of(b), out(a));
    EXPECT_FALSE(feeds(a, b));
    EXPECT_TRUE(root->edges().empty());
    EXPECT_TRUE(out(a)->outer_edges().empty());
}

TEST_F(connections_test, SingleConnectionPlugIsReplacedWithItsEdge)
{
    auto a = transform("a", root), b = transform("b", root), c = transform("c", root);
    ASSERT_TRUE(connect_points(nullptr, out(a), parent_of(c)));
    // The "parent" plug takes one connection, so feeding it from `b` has to push `a` out of the
    // core and remove the edge from `a`. Two edges here would show a plug fed twice while the core
    // holds one node.
    ASSERT_TRUE(connect_points(nullptr, out(b), parent_of(c)));
    EXPECT_FALSE(feeds(a, c));
    EXPECT_TRUE(feeds(b, c));
    ASSERT_EQ(root->edges().size(), 1u); // the old edge went with the old connection
    EXPECT_EQ((*root->edges().begin())->from_point(), out(b));
    EXPECT_TRUE(out(a)->outer_edges().empty());
}

TEST_F(connections_test, RefusedConnectionMakesNothing)
{
    auto a = transform("a", root), b = transform("b", root);
    ASSERT_TRUE(connect_points(nullptr, out(a), parent_of(b)));
    // b feeding a would close a cycle
    EXPECT_FALSE(connect_points(nullptr, out(b), parent_of(a)));
    // Still the one edge from the first connect: the refusal has to come before the editor edge is
    // made, or this would be 2.
    EXPECT_EQ(root->edges().size(), 1u);
    EXPECT_TRUE(feeds(a, b));
    EXPECT_FALSE(feeds(b, a));
    // a pair that cannot be connected at all
    EXPECT_FALSE(connect_points(nullptr, out(a), out(b)));
}

TEST_F(connections_test, ContainerInputFeedsEveryPlugInside)
{
    auto source = transform("source", root);
    auto c = container("c", root);
    auto first = transform("first", c), second = transform("second", c);
    ASSERT_TRUE(connect_points(nullptr, in(c), parent_of(first)));
    // nothing feeds the container yet: only the edge
    EXPECT_EQ(c->edges().size(), 1u);
    // A container point keeps two edge sets: inner edges lie in the container's own graph, outer
    // edges in the graph around it. The wire from "In" to a plug inside is therefore an inner
    // edge.
    EXPECT_EQ(in(c)->inner_edges().size(), 1u);
    // The new edge ends at "In", but tracing follows the inner edge to the plug of `first`, so one
    // source and one plug give one core link.
    ASSERT_TRUE(connect_points(nullptr, out(source), in(c)));
    EXPECT_TRUE(feeds(source, first));
    // a further plug wired to the port later is fed too
    ASSERT_TRUE(connect_points(nullptr, in(c), parent_of(second)));
    EXPECT_TRUE(feeds(source, second));
    EXPECT_EQ(in(c)->outer_edges().size(), 1u);
    EXPECT_EQ(in(c)->inner_edges().size(), 2u);

    // Removing the single outer edge has to cut two core links: one source times the two plugs
    // behind "In". The inner edges are not part of this pair.
    disconnect_points(nullptr, out(source), in(c));
    EXPECT_FALSE(feeds(source, first));
    EXPECT_FALSE(feeds(source, second));
    EXPECT_TRUE(in(c)->outer_edges().empty());
}

TEST_F(connections_test, PassThroughContainer)
{
    auto source = transform("source", root), target = transform("target", root);
    auto c = container("c", root);
    ASSERT_TRUE(connect_points(nullptr, in(c), out(c))); // kind 7, inside c
    EXPECT_EQ(c->edges().size(), 1u);
    ASSERT_TRUE(connect_points(nullptr, out(c), parent_of(target)));
    // This edge completes the path. The destination "In" is traced through the inner edge to "Out"
    // and on to the plug of `target`, so the core link appears only now, though the edge to
    // `target` was made earlier.
    ASSERT_TRUE(connect_points(nullptr, out(source), in(c)));
    EXPECT_TRUE(feeds(source, target));
    point_set sources;
    // Starts from the container's node and goes back from "Out" through "In" to the real output;
    // the container's own points are not reported.
    collect_node_sources(iface::query<GraphEditor::i_node_t>(c), sources);
    EXPECT_EQ(sources, (point_set{out(source)}));
}

TEST_F(connections_test, LoopsOfContainerPointsEnd)
{
    auto c1 = container("c1", root), c2 = container("c2", root);
    ASSERT_TRUE(connect_points(nullptr, in(c1), out(c1)));
    ASSERT_TRUE(connect_points(nullptr, in(c2), out(c2)));
    ASSERT_TRUE(connect_points(nullptr, out(c1), in(c2)));
    // Closes the ring: "In" of c1, "Out" of c1, "In" of c2, "Out" of c2, and back to the first. No
    // real node or plug is on it, so both sets must be empty, and the traces must return at all.
    ASSERT_TRUE(connect_points(nullptr, out(c2), in(c1)));
    point_set sources, destinations;
    collect_sources(out(c1), sources);
    collect_destinations(in(c1), destinations);
    EXPECT_TRUE(sources.empty());
    EXPECT_TRUE(destinations.empty());
}

} // namespace
} // namespace dorevezuvi
