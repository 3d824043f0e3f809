// Removals without undo and the host-node guard, on real wrapped nodes; which outputs may feed a plug.
#include "app/commands/removal_helpers.h"

#include <gtest/gtest.h>

#include "app/GraphEditor/queries.h"
#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

struct removal_test : ::testing::Test, graph_fixture_t {
    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to build
    // nodes without the core.
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
    template <class T>
    static iptr<GraphEditor::i_item_t> item(const iptr<T>& object)
    {
        // Item sets hold i_item_t pointers, while the fixture hands out nodes and graphs; the
        // query bridges the two.
        return iface::query<GraphEditor::i_item_t>(object);
    }
};

TEST_F(removal_test, ClearingAContainerInputTakesInnerAndOuterEdges)
{
    auto box = container("box");
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    auto inside = node(api::clsids::SRTTransform, "inside", box);
    auto other = container("other");
    connect(out(a), in(box));
    connect(out(other), in(box)); // a second source outside
    // The same container input now has edges on both sides: two outer ones arriving from the
    // surrounding graph, and one inner one leading to a node inside.
    connect(in(box), plug(inside, "parent"));
    ASSERT_EQ(in(box)->outer_edges().size(), 2u);
    ASSERT_EQ(in(box)->inner_edges().size(), 1u);
    disconnect_point_edges(&host, in(box));
    EXPECT_TRUE(in(box)->outer_edges().empty());
    EXPECT_TRUE(in(box)->inner_edges().empty());
    // The graphs keep edge sets of their own: the outer edges count in the root graph and the
    // inner edge in the box. Both are checked, since an edge could vanish from the point and still
    // be listed by its graph.
    EXPECT_TRUE(root->edges().empty());
    EXPECT_TRUE(box->edges().empty());
    // This looks past the drawn edges at the connection they stood for, which ran from `a` through
    // the container input to the node inside.
    EXPECT_FALSE(feeds(a, inside, "parent"));
    EXPECT_TRUE(host.handler.events.empty()); // nothing posted, nothing recorded
    disconnect_point_edges(&host, in(box));   // a point without edges stays as it is
    (void)b;
}

TEST_F(removal_test, RemovingANodeTakesEveryConnectionAndPostsOnce)
{
    auto target = node(api::clsids::SRTTransform, "target");
    auto scale = node(api::clsids::Float3, "scale"), rotation = node(api::clsids::Float3, "rotation");
    auto translation = node(api::clsids::Float3, "translation");
    auto child1 = node(api::clsids::SRTTransform, "child1"), child2 = node(api::clsids::SRTTransform, "child2");
    connect(out(scale), plug(target, "scale"));
    connect(out(rotation), plug(target, "rotation"));
    connect(out(translation), plug(target, "translation"));
    connect(out(target), plug(child1, "parent"));
    connect(out(target), plug(child2, "parent"));
    // Three edges enter the target and two leave it, so the removal has to go through both the top
    // and the bottom points to reach zero.
    ASSERT_EQ(root->edges().size(), 5u);

    remove_node_from_graph(&host, target);
    EXPECT_TRUE(root->edges().empty());
    EXPECT_EQ(root->nodes().count(target), 0u);
    // The local pointer still holds the target after its graph let it go, so its points can be
    // read here.
    for (const auto* points : {&target->top_connection_points(), &target->bottom_connection_points()})
        for (const auto& entry : *points)
            EXPECT_TRUE(entry.second->outer_edges().empty());
    EXPECT_FALSE(feeds(target, child1, "parent"));
    EXPECT_FALSE(feeds(scale, target, "scale"));
    // Comparing the whole list checks the number as well as the kind: five disconnected edges add
    // no events of their own to the single one for the node.
    EXPECT_EQ(host.handler.events, (std::vector<iface::guid_t>{GraphEditor::iids::i_node_removed_event_t}));
}

TEST_F(removal_test, HostNodeGuardLooksAtEveryGraphAbove)
{
    // The nesting is kept, inner, outer, root graph, which is the order in which the guard climbs
    // from `kept`.
    auto outer = container("outer"), inner = container("inner", outer);
    auto kept = node(api::clsids::SRTTransform, "kept", inner);
    auto neighbour = node(api::clsids::SRTTransform, "neighbour", inner);
    EXPECT_TRUE(selection_holds_host_node(item(kept), {item(kept)}));
    EXPECT_TRUE(selection_holds_host_node(item(kept), {item(inner)}));
    // The neighbour is no match by itself, as the next check shows; the answer comes from `outer`,
    // reached on the third step of the climb.
    EXPECT_TRUE(selection_holds_host_node(item(kept), {item(outer), item(neighbour)}));
    EXPECT_FALSE(selection_holds_host_node(item(kept), {item(neighbour)}));
    // With nothing to delete the climb runs to its end without a match.
    EXPECT_FALSE(selection_holds_host_node(item(kept), {}));
}

TEST_F(removal_test, CompatibleOutputs)
{
    // a container whose "Out" stands for two surface instances, one whose "Out" stands for nothing
    auto pair = container("pair"), empty = container("empty");
    auto first = node(api::clsids::SurfaceInstance, "first", pair);
    auto second = node(api::clsids::SurfaceInstance, "second", pair);
    // Connecting to the container's own output from within makes both instances sources behind
    // that one point.
    connect(out(first), out(pair));
    connect(out(second), out(pair));
    auto scene = node(api::clsids::Scene, "scene");
    auto transform = node(api::clsids::SRTTransform, "transform"), vector = node(api::clsids::Float3, "vector");
    auto child = node(api::clsids::SRTTransform, "child");

    const auto compatible = [](const iptr<GraphEditor::i_node_t>& item, const point_t& plug_point) {
        // Each call starts with an empty set, so the counts below do not add up from one check to
        // the next.
        point_set found;
        collect_compatible_outputs(iface::query<iface::i_unknown_t>(item), plug_point, found);
        return found.size();
    };
    const auto as_node = [](const iptr<GraphEditor::i_graph_t>& graph) { return iface::query<GraphEditor::i_node_t>(graph); };
    // The count is of output points, not of the sources behind them: the pair offers one "Out",
    // although two instances feed it.
    EXPECT_EQ(compatible(as_node(pair), plug(scene, "instances")), 1u); // several connections taken
    EXPECT_EQ(compatible(as_node(pair), plug(child, "parent")), 0u);    // a single one: two nodes do not fit
    EXPECT_EQ(compatible(as_node(empty), plug(child, "parent")), 1u);   // no sources qualifies
    EXPECT_EQ(compatible(transform, plug(child, "parent")), 1u);
    EXPECT_EQ(compatible(vector, plug(child, "parent")), 0u); // a vector is no transform
    EXPECT_EQ(compatible(transform, out(vector)), 0u);        // not a plug point
}

} // namespace
} // namespace dorevezuvi
