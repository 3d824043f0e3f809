// The editor's commands: each change, its undo, and the one event it posts.
#include <gtest/gtest.h>

#include <vector>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/model_testing.h"
#include "object_model/object.h"

namespace GraphEditor {
namespace {

using namespace testing;

// Records the specific interface of every event it receives.
struct recorder_imp_t final : iface::inner_t<iface::i_event_handler_t> {
    using inner_t::inner_t;
    void handle(const iface::iptr<iface::i_event_t>& event) override
    {
        static const iface::guid_t kinds[] = {iids::i_renamed_event_t,    iids::i_edge_added_event_t,
                                              iids::i_edge_removed_event_t, iids::i_node_added_event_t,
                                              iids::i_node_removed_event_t, iids::i_connection_point_added_event_t,
                                              iids::i_connection_point_removed_event_t};
        for (const iface::guid_t& kind : kinds) {
            iface::iptr<iface::i_unknown_t> answer;
            if (event->query_interface(kind, answer.slot())) {
                received.push_back(kind);
                last = event;
            }
        }
        // every editor event also answers its base and never i_unknown_t
        iface::iptr<iface::i_unknown_t> answer;
        EXPECT_TRUE(event->query_interface(iids::i_event_t, answer.slot()));
        EXPECT_FALSE(event->query_interface(iface::i_unknown_t::iid, answer.slot()));
    }
    std::vector<iface::guid_t> received;
    iface::iptr<iface::i_event_t> last;
};

struct commands_test : ::testing::Test {
    iface::iptr<iface::i_unknown_t> holder{new iface::outer_t<recorder_imp_t>(nullptr)};
    recorder_imp_t& recorder = static_cast<iface::outer_t<recorder_imp_t>&>(*holder).imp();
    iface::i_event_handler_t* handler = &recorder;

    std::vector<iface::guid_t> take()
    {
        auto events = recorder.received;
        recorder.received.clear();
        return events;
    }
};

TEST_F(commands_test, RenameAlternatesNamesAndPostsTheMap)
{
    auto node = make_node();
    set_name(node, "old");
    auto map = iface::query<iface::i_unknown_map_t>(node);
    auto command = make_command<rename_command_t>(handler, map, "new");
    for (const char* expected : {"new", "old", "new", "old"}) {
        if (std::string(expected) == "new")
            command->execute();
        else
            command->undo();
        EXPECT_EQ(name_of(node), expected);
        EXPECT_EQ(take(), std::vector<iface::guid_t>{iids::i_renamed_event_t});
        auto renamed = iface::query<i_renamed_event_t>(recorder.last);
        ASSERT_TRUE(renamed);
        EXPECT_EQ(renamed->item(), map);
    }
}

TEST_F(commands_test, MoveNodesMovesOnlyNodesAndPostsNothing)
{
    auto graph = make_graph();
    auto node = make_node(iface::query<i_item_t>(graph));
    auto point = make_point(node, 0);
    iface::query<i_shape_t>(node)->set_position(vector2f{{1.5f, -2.0f}});
    iface::query<i_shape_t>(point)->set_position(vector2f{{7.0f, 7.0f}});
    item_set items{iface::query<i_item_t>(node), iface::query<i_item_t>(point)};
    auto command = make_command<move_nodes_command_t>(handler, items, vector2f{{0.25f, 4.0f}});
    command->execute();
    EXPECT_EQ(iface::query<i_shape_t>(node)->position(), (vector2f{{1.75f, 2.0f}}));
    EXPECT_EQ(iface::query<i_shape_t>(point)->position(), (vector2f{{7.0f, 7.0f}}));
    command->undo();
    EXPECT_EQ(iface::query<i_shape_t>(node)->position(), (vector2f{{1.5f, -2.0f}}));
    EXPECT_TRUE(take().empty());
}

// Between two nodes of a graph the edge goes into both points' outer sets; from a port of the graph
// itself, into that port's inner set.
TEST_F(commands_test, AddEdgeChoosesEachPointsSet)
{
    auto graph = make_graph();
    auto a = make_node(iface::query<i_item_t>(graph)), b = make_node(iface::query<i_item_t>(graph));
    auto out = make_point(a, 0), in = make_point(b, 0), port = make_point(graph, 0);
    auto between = make_edge(graph, out, in);
    auto from_port = make_edge(graph, port, in);
    for (const auto& [edge, from_inner] : {std::pair{between, false}, std::pair{from_port, true}}) {
        auto add = make_command<add_edge_command_t>(handler, edge);
        add->execute();
        EXPECT_EQ(take(), std::vector<iface::guid_t>{iids::i_edge_added_event_t});
        auto from = edge->from_point();
        EXPECT_EQ(from->inner_edges().count(edge), from_inner ? 1u : 0u);
        EXPECT_EQ(from->outer_edges().count(edge), from_inner ? 0u : 1u);
        EXPECT_EQ(in->outer_edges().count(edge), 1u);
        EXPECT_EQ(graph->edges().count(edge), 1u);
        add->undo();
        EXPECT_EQ(take(), std::vector<iface::guid_t>{iids::i_edge_removed_event_t});
        EXPECT_TRUE(from->inner_edges().empty() && from->outer_edges().empty());
        EXPECT_TRUE(in->outer_edges().empty());
        EXPECT_TRUE(graph->edges().empty());
        // removing is the same steps the other way round
        add->execute();
        take();
        auto remove = make_command<remove_edge_command_t>(handler, edge);
        remove->execute();
        EXPECT_EQ(take(), std::vector<iface::guid_t>{iids::i_edge_removed_event_t});
        EXPECT_TRUE(graph->edges().empty());
        remove->undo();
        EXPECT_EQ(graph->edges().count(edge), 1u);
        remove->execute();
        take();
    }
}

// An edge that cannot be added (it has no graph) or removed (it is not in its graph, as when a removal runs
// twice, or it lost its graph) throws and leaves its points' sets and the graph as they were, posting
// nothing: an edge its points still hold stays in their sets.
TEST_F(commands_test, AnEdgeThatCannotBeAddedOrRemovedChangesNothing)
{
    auto graph = make_graph();
    auto a = make_node(iface::query<i_item_t>(graph)), b = make_node(iface::query<i_item_t>(graph));
    auto out = make_point(a, 0), in = make_point(b, 0);
    auto kept = make_edge(graph, out, in); // in the graph and its points throughout
    make_command<add_edge_command_t>(handler, kept)->execute();
    auto astray = make_edge(iface::iptr<i_graph_t>(), out, in);
    auto never_added = make_edge(graph, out, in);
    // in both points' sets, then taken out of the graph behind the commands' back
    auto lost = make_edge(graph, out, in);
    make_command<add_edge_command_t>(handler, lost)->execute();
    graph->remove_edge(lost);
    // in the graph and both points' sets, then its owner gone
    auto orphaned = make_edge(graph, out, in);
    make_command<add_edge_command_t>(handler, orphaned)->execute();
    iface::query<i_item_t>(orphaned)->set_owner(nullptr);
    take();
    const struct {
        const char* what;
        iface::iptr<iface::i_command_t> command;
        const char* message;
    } rows[] = {
        {"an edge of no graph added", make_command<add_edge_command_t>(handler, astray), "Adding null edge"},
        {"an edge of no graph removed", make_command<remove_edge_command_t>(handler, astray), "Edge not found"},
        {"an edge not in its graph removed", make_command<remove_edge_command_t>(handler, never_added), "Edge not found"},
        {"an edge its points hold, not in its graph, removed", make_command<remove_edge_command_t>(handler, lost),
         "Edge not found"},
        {"an edge its points hold, without its graph, removed", make_command<remove_edge_command_t>(handler, orphaned),
         "Edge not found"},
    };
    const edge_set held{kept, lost, orphaned}, in_graph{kept, orphaned};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        try {
            row.command->execute();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), row.message);
        }
        EXPECT_EQ(out->outer_edges(), held);
        EXPECT_EQ(in->outer_edges(), held);
        EXPECT_EQ(graph->edges(), in_graph);
        EXPECT_TRUE(take().empty());
    }
}

TEST_F(commands_test, EdgeOfTheParentAtASubgraphPortIsOuter)
{
    auto root = make_graph();
    auto inner = make_graph(iface::query<i_item_t>(root));
    auto source = make_node(iface::query<i_item_t>(root));
    auto port = make_point(inner, 0), out = make_point(source, 0);
    auto edge = make_edge(root, out, port);
    make_command<add_edge_command_t>(handler, edge)->execute();
    EXPECT_EQ(port->outer_edges().count(edge), 1u);
    EXPECT_TRUE(port->inner_edges().empty());
}

TEST_F(commands_test, AddNodeAndPointAndTheirUndo)
{
    auto graph = make_graph();
    auto node = make_node(iface::query<i_item_t>(graph));
    auto add = make_command<add_node_command_t>(handler, node);
    add->execute();
    EXPECT_EQ(graph->nodes().count(node), 1u);
    add->undo();
    EXPECT_TRUE(graph->nodes().empty());
    EXPECT_EQ(take(), (std::vector<iface::guid_t>{iids::i_node_added_event_t, iids::i_node_removed_event_t}));

    auto top = make_point(node, 0), bottom = make_point(node, 0);
    auto add_top = make_command<add_cp_command_t>(handler, top, true);
    auto add_bottom = make_command<add_cp_command_t>(handler, bottom, false);
    add_top->execute();
    add_bottom->execute();
    EXPECT_TRUE(node->has_top_connection_point(top));
    EXPECT_TRUE(node->has_bottom_connection_point(bottom));
    add_bottom->undo();
    EXPECT_EQ(take(), (std::vector<iface::guid_t>{iids::i_connection_point_added_event_t,
                                                  iids::i_connection_point_added_event_t,
                                                  iids::i_connection_point_removed_event_t}));
    // undoing a point the owner no longer holds is the owner's own removal: an error for a bottom point
    try {
        add_bottom->undo();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Bottom connection point not found");
    }
    EXPECT_TRUE(take().empty()); // no event after a failure
}

TEST_F(commands_test, MovingAnEdgeIntoAnotherGraph)
{
    auto root = make_graph();
    auto container = make_graph(iface::query<i_item_t>(root));
    auto a = make_node(iface::query<i_item_t>(root)), b = make_node(iface::query<i_item_t>(root));
    auto edge = make_edge(root, make_point(a, 0), make_point(b, 0));
    root->add_edge(edge);
    auto item = iface::query<i_item_t>(edge);
    std::vector<iface::iptr<iface::i_command_t>> steps{
        make_command<remove_from_graph_command_t>(handler, item),
        make_command<change_owner_command_t>(handler, item, iface::query<i_item_t>(root), iface::query<i_item_t>(container)),
        make_command<add_to_graph_command_t>(handler, item)};
    for (const auto& step : steps)
        step->execute();
    EXPECT_TRUE(root->edges().empty());
    EXPECT_EQ(container->edges().count(edge), 1u);
    EXPECT_EQ(item->owner(), iface::query<i_item_t>(container));
    EXPECT_EQ(take(), (std::vector<iface::guid_t>{iids::i_edge_removed_event_t, iids::i_edge_added_event_t}));
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        (*step)->undo();
    EXPECT_EQ(root->edges().count(edge), 1u);
    EXPECT_TRUE(container->edges().empty());
    EXPECT_EQ(item->owner(), iface::query<i_item_t>(root)); // the very object, not a copy
}

TEST_F(commands_test, CommandsAnswerOnlyTheirTwoInterfaces)
{
    auto command = make_command<add_node_command_t>(handler, make_node());
    iface::iptr<iface::i_unknown_t> answer;
    EXPECT_TRUE(command->query_interface(iids::i_command_t, answer.slot()));
    EXPECT_FALSE(command->query_interface(iface::i_unknown_t::iid, answer.slot()));
    EXPECT_TRUE(iface::query<GraphEditor::i_command_t>(command)->items().empty());
    // a command without a handler still changes the model
    auto graph = make_graph();
    make_command<add_node_command_t>(nullptr, make_node(iface::query<i_item_t>(graph)))->execute();
    EXPECT_EQ(graph->nodes().size(), 1u);
}

} // namespace
} // namespace GraphEditor
