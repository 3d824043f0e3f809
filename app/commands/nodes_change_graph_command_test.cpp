// Moving real wrapped nodes between graphs: edges inside the moved set go along, crossing edges are
// disconnected, and undo and redo replay the same steps.
#include "app/commands/nodes_change_graph_command.h"

#include <gtest/gtest.h>

#include "app/GraphEditor/queries.h"
#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Runs the command on wrapped core nodes and checks through holds and feeds where the nodes ended
// up and whether their connection survived. The helper move only builds a command; a test then
// hands it to manager, which gives it undo and redo, or executes it directly.
struct nodes_change_graph_test : ::testing::Test, graph_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    iptr<iface::i_command_t> move(std::initializer_list<iptr<iface::i_unknown_t>> items,
                                  const iptr<GraphEditor::i_graph_t>& target)
    {
        GraphEditor::item_set set;
        for (const auto& item : items)
            set.insert(iface::query<GraphEditor::i_item_t>(item));
        return make_app_command<nodes_change_graph_command_t>(&host, set, target);
    }
    // Nodes, edges and points come as different pointer types; as i_unknown_t they fit into one
    // initializer list.
    template <class T>
    static iptr<iface::i_unknown_t> u(const iptr<T>& object)
    {
        return iface::query<iface::i_unknown_t>(object);
    }
    // Membership shows in two places, the graph's node set and the node's owner, and a move has to
    // change both.
    static bool holds(const iptr<GraphEditor::i_graph_t>& graph, const iptr<GraphEditor::i_node_t>& node)
    {
        return graph->nodes().count(node) == 1 && GraphEditor::owner_graph_of(node) == graph;
    }
};

// Both ends are in the set, so the edge object itself changes graph, and undo brings back that
// same object.
TEST_F(nodes_change_graph_test, ConnectedPairTakesItsEdgeAlong)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    auto box = container("box");
    connect(out(a), plug(b, "parent"));
    const auto edge = *root->edges().begin();

    manager.execute_and_push(move({u(a), u(b)}, box));
    EXPECT_TRUE(holds(box, a));
    EXPECT_TRUE(holds(box, b));
    EXPECT_TRUE(feeds(a, b, "parent"));
    EXPECT_EQ(box->edges(), (GraphEditor::edge_set{edge})); // seen from both ends, still there once
    EXPECT_EQ(GraphEditor::owner_graph_of(edge), box);
    EXPECT_EQ(root->edges().size(), 0u);

    manager.undo();
    EXPECT_TRUE(holds(root, a));
    EXPECT_TRUE(holds(root, b));
    EXPECT_EQ(root->edges(), (GraphEditor::edge_set{edge}));
    EXPECT_TRUE(box->edges().empty());
    EXPECT_TRUE(feeds(a, b, "parent"));
}

// Only b is in the set, so the edge has one end outside it and neither graph has an edge after the
// move.
TEST_F(nodes_change_graph_test, CrossingEdgeIsDisconnectedAndComesBack)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    auto box = container("box");
    connect(out(a), plug(b, "parent"));
    const auto edges = root->edges();

    manager.execute_and_push(move({u(b)}, box));
    EXPECT_TRUE(holds(box, b));
    EXPECT_TRUE(holds(root, a));
    EXPECT_FALSE(feeds(a, b, "parent"));
    EXPECT_TRUE(root->edges().empty());
    EXPECT_TRUE(box->edges().empty());

    // The second round shows that a redone move can be undone and redone again, not just the first
    // run.
    for (int round = 0; round < 2; ++round) {
        manager.undo();
        EXPECT_TRUE(holds(root, b));
        EXPECT_TRUE(feeds(a, b, "parent"));
        EXPECT_EQ(root->edges(), edges); // the same edge object
        manager.redo();
        EXPECT_TRUE(holds(box, b));
        EXPECT_FALSE(feeds(a, b, "parent"));
    }
}

// The node goes from inner to outer to other, and the two undos retrace both moves.
TEST_F(nodes_change_graph_test, OutOfAContainerAndAcross)
{
    auto outer = container("outer"), inner = container("inner", outer);
    auto a = node(api::clsids::Float3, "a", inner);
    manager.execute_and_push(move({u(a)}, outer)); // out to the parent
    EXPECT_TRUE(holds(outer, a));
    auto other = container("other");
    manager.execute_and_push(move({u(a)}, other)); // across
    EXPECT_TRUE(holds(other, a));
    EXPECT_TRUE(outer->nodes().count(a) == 0);
    manager.undo();
    manager.undo();
    EXPECT_TRUE(holds(inner, a));
}

TEST_F(nodes_change_graph_test, ItemsThatAreNotNodesAreIgnored)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    auto box = container("box");
    connect(out(a), plug(b, "parent"));
    const auto edge = *root->edges().begin();
    // An edge or a point in the set does not bring its node along: execute passes over both items
    // and records no step.
    auto command = move({u(edge), u(plug(b, "parent"))}, box);
    command->execute();
    EXPECT_TRUE(holds(root, a));
    EXPECT_TRUE(holds(root, b));
    EXPECT_EQ(root->edges().size(), 1u);
    EXPECT_TRUE(host.handler.events.empty());
}

TEST_F(nodes_change_graph_test, ContainerIsNotMovedIntoItself)
{
    auto outer = container("outer"), inner = container("inner", outer);
    auto a = node(api::clsids::Float3, "a", outer);
    // As target, outer fails because it is in the set itself, inner because the walk up its owners
    // reaches outer.
    for (const auto& target : {outer, inner}) {
        EXPECT_THROW(manager.execute_and_push(move({u(a), u(outer)}, target)), std::invalid_argument);
        EXPECT_TRUE(holds(root, iface::query<GraphEditor::i_node_t>(outer)));
        // The node a could have moved without its container, yet it stays: the target check comes
        // before the first move.
        EXPECT_TRUE(holds(outer, a));
    }
    // A command that throws from execute does not end up on the undo stack.
    EXPECT_TRUE(manager.undo_stack().empty());
}

} // namespace
} // namespace dorevezuvi
