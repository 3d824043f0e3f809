// The controller's reactions to the views' requests on a small project of wrapped core nodes: gestures
// bracketed into undo steps, folded moves, refused deletes, drags and the renderer bookkeeping.
#include "app/graph_editing/graph_events.h"

#include <gtest/gtest.h>

#include <set>

#include "app/GraphEditor/commands.h"
#include "app/graph_editing/graph_editing_testing.h"
#include "core/api/renderer.h"

namespace dorevezuvi {
namespace {

using namespace testing;
using GraphEditor::vector2f;

// Sends the views' events to a controller fixture and checks four places for the result: the
// current state, the commands collected in it, the undo history and the graph itself. The
// fixture's graph starts with transform a at (1, 2), transform b at (-4, 0) and the vector node
// value. Reactions may swap the state object, so the tests read it through the controller after
// each event. A second fixture builds graphs of chosen size to compare a graph before a delete
// with the one undo gives back. The cursor test at the end uses neither.
struct graph_events_test : ::testing::Test, controller_fixture_t {
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // create nodes without a core.
        ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY;
        a = node(api::clsids::SRTTransform, "a");
        b = node(api::clsids::SRTTransform, "b");
        value = node(api::clsids::Float3, "value");
        place(a, 1, 2);
        place(b, -4, 0);
    }
    // Looks the state up anew on each call and returns a copy, so a set taken before an event
    // stays as it was when the event replaces the state.
    item_set selected() const { return controller.state->selection; }
    iptr<GraphEditor::i_node_t> a, b, value;
};

TEST_F(graph_events_test, ActionsBecomeOneUndoStepOrAreRevertedAsAWhole)
{
    struct case_t {
        const char* name;
        bool cancel;
        bool moves;
        std::size_t steps_after;
    };
    const case_t cases[] = {
        {"end with nothing collected: no step", false, false, 0},
        {"cancel with nothing collected: back to idle", true, false, 0},
        {"end after a selection change and five moves: one step", false, true, 1},
        {"cancel after the same: nothing recorded", true, true, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture. The third leaves a at x = 6 with a step recorded, so the
        // history, the state and the position are set back before each case.
        controller.commands.clear();
        controller.state = std::make_shared<app_idle_t>();
        place(a, 1, 2);
        send<GraphEditor::begin_action_event_t>();
        EXPECT_TRUE(state_is<app_action_t>());
        if (c.moves) {
            send<GraphEditor::selection_change_event_t>(item_set{item(a)});
            for (int i = 0; i < 5; ++i)
                send<GraphEditor::move_nodes_event_t>(item_set{item(b)}, vector2f{{1, 0}}); // the event's set is not used
            // The selection change is the first command. The five moves fold into the second,
            // because each finds a move of the same nodes at the end of the list.
            ASSERT_EQ(controller.state->commands.size(), 2u);
            auto* move = dynamic_cast<GraphEditor::move_nodes_command_t*>(controller.state->commands.back().get());
            ASSERT_NE(move, nullptr);
            // Five offsets of 1 add up to 5, which takes a from x = 1 to 6. b keeps x = -4
            // although the events name it, since the selection holds a alone.
            EXPECT_EQ(move->offset()[0], 5.0f);
            EXPECT_EQ(position(a)[0], 6.0f);
            EXPECT_EQ(position(b)[0], -4.0f);
        }
        if (c.cancel)
            send<GraphEditor::cancel_action_event_t>();
        else
            send<GraphEditor::end_action_event_t>();
        EXPECT_TRUE(state_is<app_idle_t>());
        EXPECT_EQ(controller.undo_steps(), c.steps_after);
        // A cancelled gesture must not leave something to redo either. Looking at the undo count
        // alone would miss that.
        EXPECT_TRUE(controller.commands.redo_stack().empty());
        // Cancelling has to revert what was already executed, not just drop the list: a returns
        // from 6 to 1 and the selection becomes empty again.
        if (c.moves && c.cancel) {
            EXPECT_EQ(position(a)[0], 1.0f);
            EXPECT_TRUE(selected().empty());
        }
        // One undo takes back both the folded move and the selection change, and one redo applies
        // both again, which shows that they form a single step.
        if (c.moves && !c.cancel) {
            controller.commands.undo();
            EXPECT_EQ(position(a)[0], 1.0f);
            EXPECT_TRUE(selected().empty());
            controller.commands.redo();
            EXPECT_EQ(position(a)[0], 6.0f);
            EXPECT_EQ(selected(), item_set{item(a)});
        }
        controller.state->selection.clear();
    }
}

TEST_F(graph_events_test, AMoveAfterAnotherCommandIsCollectedApartFromIt)
{
    send<GraphEditor::begin_action_event_t>();
    send<GraphEditor::selection_change_event_t>(item_set{item(a)});
    send<GraphEditor::move_nodes_event_t>(item_set{}, vector2f{{0, 2}});
    send<GraphEditor::selection_change_event_t>(item_set{item(a), item(b)});
    send<GraphEditor::move_nodes_event_t>(item_set{}, vector2f{{1, 0}});
    // Select, move, select, move: the second selection change stands between the moves, so they
    // can't fold. Folding them would apply the first offset to b as well.
    ASSERT_EQ(controller.state->commands.size(), 4u);
    send<GraphEditor::end_action_event_t>();
    // a gets both offsets, (1, 2) + (0, 2) + (1, 0) = (2, 4), while b gets just the second, -4 + 1
    // = -3.
    EXPECT_EQ(position(a)[0], 2.0f);
    EXPECT_EQ(position(a)[1], 4.0f);
    EXPECT_EQ(position(b)[0], -3.0f);
    // Undoing the one step has to give each node its own offset back: a loses both, b only the one
    // it received.
    controller.commands.undo();
    EXPECT_EQ(position(a)[0], 1.0f);
    EXPECT_EQ(position(a)[1], 2.0f);
    EXPECT_EQ(position(b)[0], -4.0f);
}

TEST_F(graph_events_test, CommandsOfAReplacedStateAreRecordedNotLost)
{
    // a second begin action (a right press during a left gesture) and a drag both replace a state that
    // holds executed commands
    send<GraphEditor::begin_action_event_t>();
    send<GraphEditor::selection_change_event_t>(item_set{item(a)});
    // The selection change is pushed as the first step here, before the new action state takes
    // over with the selection carried along. That is why the next move still finds a selected.
    send<GraphEditor::begin_action_event_t>();
    EXPECT_EQ(controller.undo_steps(), 1u);
    send<GraphEditor::move_nodes_event_t>(item_set{}, vector2f{{3, 0}});
    // The move by 3 becomes the second step when the drag replaces the action state. No end action
    // is sent in this test, so replacing the state is what records both steps.
    send<GraphEditor::drag_nodes_event_t>(nullptr, root, item_set{item(a)});
    EXPECT_EQ(controller.undo_steps(), 2u);
    // The first undo takes a from x = 4 back to 1, the second empties the selection.
    controller.commands.undo();
    controller.commands.undo();
    EXPECT_EQ(position(a)[0], 1.0f);
    EXPECT_TRUE(selected().empty());
}

TEST_F(graph_events_test, ASelectionChangeWhileIdleIsRecordedByTheNextEndAction)
{
    // No begin action was sent, so the command is collected by the idle state: it takes effect at
    // once, but is no undo step yet.
    send<GraphEditor::selection_change_event_t>(item_set{item(b)});
    EXPECT_EQ(selected(), item_set{item(b)});
    EXPECT_EQ(controller.undo_steps(), 0u);
    send<GraphEditor::end_action_event_t>();
    EXPECT_EQ(controller.undo_steps(), 1u);
}

TEST_F(graph_events_test, DeleteRemovesTheNodesOfTheSetAndClearsTheSelection)
{
    // Gives the graph its one edge, which the loop below puts into the set of every case. The
    // delete of the last case must take it away and undo must restore it.
    connect(out(value), plug(a, "scale"));
    struct case_t {
        const char* name;
        bool refused;
        bool with_nodes;
        std::size_t nodes_after;
        std::size_t messages;
    };
    // The order matters, because the loop doesn't rebuild the graph. The case that really deletes
    // comes last; run earlier, it would leave the others without an edge to pick and with the
    // wrong node count.
    const case_t cases[] = {
        {"edges and points only: nothing, not even the selection change", false, false, 3, 0},
        {"refused by the host link: a warning, nothing deleted", true, true, 3, 1},
        {"two nodes and an edge: one step of three commands", false, true, 1, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        controller.messages.clear();
        controller.host_refuses_delete = c.refused;
        controller.state->selection = item_set{item(a)};
        // Every case asks for the edge and for an output point of a. Neither is a node, so the
        // first case has nothing to delete.
        item_set doomed{item(*root->edges().begin()), item(out(a))};
        if (c.with_nodes)
            doomed.insert({item(a), item(value)});
        send<GraphEditor::begin_action_event_t>();
        send<GraphEditor::delete_event_t>(doomed);
        send<GraphEditor::end_action_event_t>();
        EXPECT_EQ(root->nodes().size(), c.nodes_after);
        EXPECT_EQ(controller.messages.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(controller.messages[0], std::make_pair(std::string(integration_delete_warning), std::string("Warning")));
        }
        // Of the three nodes only b is left after the real delete, and only then may the selection
        // be empty. The other two cases must leave a selected.
        EXPECT_EQ(selected().empty(), c.nodes_after == 1);
        // The event is broadcast once even when the delete is refused or finds no node: the
        // reaction decides about the graph, not about whether the event is passed on.
        EXPECT_EQ(controller.count(GraphEditor::iids::i_delete_event_t), 1u);
        // Emptied for the count in the next case and, after the last one, so that the order check
        // at the end sees just the events raised by the undo.
        controller.handled.clear();
    }
    // The first two cases recorded no step, so this single undo reverts the third case.
    controller.commands.undo();
    EXPECT_EQ(root->nodes().size(), 3u);
    EXPECT_TRUE(feeds(value, a, "scale"));
    EXPECT_EQ(selected(), item_set{item(a)});
    // the selection comes back once its nodes and their edges are back, for the views that build from it
    EXPECT_TRUE(handled_last_after(controller, selection_changed, {node_added, edge_added}));
}

TEST_F(graph_events_test, ConnectAndDisconnectRequestsJoinTheGesture)
{
    send<GraphEditor::begin_action_event_t>();
    send<GraphEditor::connect_event_t>(out(value), plug(a, "scale"));
    EXPECT_TRUE(feeds(value, a, "scale"));
    send<GraphEditor::end_action_event_t>();
    // A second bracket puts the disconnect into a step of its own, so the two undos below can be
    // checked one at a time.
    send<GraphEditor::begin_action_event_t>();
    send<GraphEditor::disconnect_event_t>(out(value), plug(a, "scale"));
    EXPECT_FALSE(feeds(value, a, "scale"));
    // a pair the core refuses (a's output into its own input) throws and is not collected
    EXPECT_ANY_THROW(send<GraphEditor::connect_event_t>(out(a), plug(a, "parent")));
    // The one command is the disconnect. Had the failed connect stayed on the list, undo would
    // later try to revert something that was never applied.
    EXPECT_EQ(controller.state->commands.size(), 1u);
    send<GraphEditor::end_action_event_t>();
    EXPECT_EQ(controller.undo_steps(), 2u);
    controller.commands.undo();
    EXPECT_TRUE(feeds(value, a, "scale"));
    controller.commands.undo();
    EXPECT_FALSE(feeds(value, a, "scale"));
    // Checks the edges of the graph as well as the connection, since the two are looked up
    // separately.
    EXPECT_TRUE(root->edges().empty());
}

TEST_F(graph_events_test, DropOnAGraphMovesTheItemsInside)
{
    auto group = container("group");
    send<GraphEditor::begin_action_event_t>();
    send<GraphEditor::drop_nodes_on_graph_event_t>(item_set{item(a)}, group);
    send<GraphEditor::end_action_event_t>();
    // The lookup is for the same node a, so the drop has to move the node itself. A copy placed in
    // the group would not be found.
    EXPECT_EQ(group->nodes().count(a), 1u);
    controller.commands.undo();
    EXPECT_EQ(root->nodes().count(a), 1u);
}

TEST_F(graph_events_test, DragsEnterTheirStatesAndCaptureTheMouseOnce)
{
    // The selection holds b while a is dragged, so the checks can tell the dragged nodes from the
    // selection that is carried over.
    controller.state->selection = item_set{item(b)};
    int window = 0;
    // No real window is created. The pointer is the address of a local int, so the reactions may
    // store and compare it but must not dereference it.
    auto* source = reinterpret_cast<wxWindow*>(&window);
    send<GraphEditor::drag_nodes_event_t>(source, root, item_set{item(a)});
    auto* nodes = dynamic_cast<app_dragging_nodes_t*>(controller.state.get());
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->source_window, source);
    EXPECT_EQ(nodes->source_graph, root);
    EXPECT_EQ(nodes->nodes, item_set{item(a)});
    EXPECT_TRUE(nodes->library_file.empty());
    EXPECT_EQ(nodes->selection, item_set{item(b)});
    // The image pointer is the address of the same int, hence the deleter that does nothing:
    // deleting it would be undefined behaviour.
    auto image = std::shared_ptr<wxImage>(reinterpret_cast<wxImage*>(&window), [](wxImage*) {});
    // Sent while the node drag is still the current state. The new state replaces that one, so the
    // raw pointer to it must not be used from here on.
    send<drag_image_event_t>(image);
    auto* dragging_image = dynamic_cast<app_dragging_image_t*>(controller.state.get());
    ASSERT_NE(dragging_image, nullptr);
    EXPECT_EQ(dragging_image->image, image);
    EXPECT_EQ(dragging_image->selection, item_set{item(b)});
    // Two drags were started, yet the mouse was captured once: going from one drag straight to the
    // other must not capture it again.
    EXPECT_EQ(controller.captures, 1);
}

TEST_F(graph_events_test, AddedAndRemovedRenderersAreTracked)
{
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    auto inner = container("inner");
    auto nested = node(api::clsids::IntegratorRenderer, "nested", inner);
    send<GraphEditor::node_added_event_t>(renderer);
    send<GraphEditor::node_added_event_t>(a); // neither renderer nor output list
    // The nested renderer exists already, but isn't in the set, because no added event has named
    // it or the container around it.
    EXPECT_EQ(controller.renderers, node_set{renderer});
    send<GraphEditor::node_added_event_t>(iface::query<GraphEditor::i_node_t>(inner)); // a graph: what it holds joins
    EXPECT_EQ(controller.renderers, (node_set{renderer, nested}));
    send<GraphEditor::node_removed_event_t>(renderer);
    EXPECT_EQ(controller.renderers, node_set{nested});
}

// A whole project selected and deleted with the Delete key's three events, then undone and redone: a small
// one, and one of many containers with a renderer in each beside chains of transforms at the top.
struct whole_graph_test : ::testing::Test, controller_fixture_t {
    // A snapshot made of addresses, so two shapes are equal only if undo brought back the very
    // same nodes, points and plugs. Edges are held as pairs of end points, which lets undo put a
    // new edge object between the same points.
    struct shape_t {
        std::set<GraphEditor::i_node_t*> nodes;
        std::set<std::pair<GraphEditor::i_connection_point_t*, GraphEditor::i_connection_point_t*>> edges;
        std::set<std::pair<api::i_plug1_t*, api::i_node1_t*>> connections; // what the core holds
        bool operator==(const shape_t& o) const
        {
            return nodes == o.nodes && edges == o.edges && connections == o.connections;
        }
    };
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    // `chains` transforms at the top, each fed by a vector and parent of the next; `boxes` containers each
    // holding a renderer and a transform fed by a vector; `renderers` more renderers at the top.
    void build(int chains, int boxes, int renderers)
    {
        iptr<GraphEditor::i_node_t> previous;
        // Three chains give t0, t1 and t2 with a vector each: three vector edges and two parent
        // edges, as the first transform has no predecessor.
        for (int i = 0; i < chains; ++i) {
            auto transform = node(api::clsids::SRTTransform, "t" + std::to_string(i));
            connect(out(node(api::clsids::Float3, "v")), plug(transform, "translation"));
            if (previous)
                connect(out(previous), plug(transform, "parent"));
            previous = transform;
        }
        for (int i = 0; i < boxes; ++i) {
            auto box = container("box" + std::to_string(i));
            node(api::clsids::IntegratorRenderer, "renderer", box);
            auto transform = node(api::clsids::SRTTransform, "inner", box);
            connect(out(node(api::clsids::Float3, "v", box)), plug(transform, "scale"));
        }
        for (int i = 0; i < renderers; ++i)
            node(api::clsids::IntegratorRenderer, "renderer");
        // Build sends no added events itself, so the tracked set is assigned here. Assigning
        // replaces the set, which drops the renderers of the previous case.
        node_set all;
        collect_nodes_by_interface(iface::query<iface::i_unknown_t>(root), api::i_renderer_t::iid, all, true);
        controller.renderers = all;
    }
    shape_t shape() const
    {
        shape_t s;
        // Walks the graphs with an explicit stack and pushes every container it meets. The
        // visiting order doesn't matter, because the results go into sets.
        std::vector<iptr<GraphEditor::i_graph_t>> graphs{root};
        while (!graphs.empty()) {
            auto graph = graphs.back();
            graphs.pop_back();
            for (const auto& n : graph->nodes()) {
                s.nodes.insert(n.get());
                if (auto inner = iface::query<GraphEditor::i_graph_t>(n))
                    graphs.push_back(inner);
                // A node without a core counterpart is still counted above, but adds no
                // connections.
                if (auto core_node = core_of(n))
                    for (const auto& entry : core_node->plugs())
                        for (const auto& source : entry.second->connections())
                            s.connections.emplace(entry.second.get(), source.get());
            }
            for (const auto& e : graph->edges())
                s.edges.emplace(e->from_point().get(), e->to_point().get());
        }
        return s;
    }
    // Lists the top level only. What a container holds is not named and has to go and come back
    // with the container.
    item_set everything() const
    {
        item_set items;
        for (const auto& n : root->nodes())
            items.insert(item(n));
        for (const auto& e : root->edges())
            items.insert(item(e));
        return items;
    }
    void press_delete(const item_set& items)
    {
        send<GraphEditor::begin_action_event_t>();
        send<GraphEditor::delete_event_t>(items);
        send<GraphEditor::end_action_event_t>();
    }
};

TEST_F(whole_graph_test, EverythingGoesAndUndoGivesTheSameGraphBackWithOnePausePerCommand)
{
    struct case_t {
        const char* name;
        int chains, boxes, renderers;
    };
    // The first case makes 8 nodes at the top (3 transforms, 3 vectors, 1 box, 1 renderer) and 3
    // inside the box. The second makes 1352 at the top and 450 inside, which would show up any
    // pause made per node.
    const case_t cases[] = {
        {"a few nodes", 3, 1, 1},
        {"a big project of containers", 600, 150, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new root, and the history is cleared because its commands refer to the
        // graph of the previous case.
        root = make_root();
        controller.top = root;
        controller.commands.clear();
        build(c.chains, c.boxes, c.renderers);
        const std::size_t renderer_count = controller.renderers.size();
        auto* counter = new pause_counting_root_t(core().root);
        // Installed after the graph is built, so that pauses made while building aren't counted.
        // The raw pointer is for reading the count and may be used only until the engine is set
        // back below.
        controller.engine = iptr<api::i_quorvel_t>(counter);
        const shape_t before = shape();
        // Without any connection, the later comparisons would hold even if undo restored none.
        ASSERT_FALSE(before.connections.empty());

        controller.state->selection = everything();
        controller.renderer_limits = 0;
        press_delete(everything());
        EXPECT_TRUE(root->nodes().empty());
        EXPECT_TRUE(root->edges().empty());
        EXPECT_TRUE(controller.renderers.empty()) << "the renderers inside deleted containers are forgotten too";
        EXPECT_TRUE(controller.state->selection.empty());
        // One pause covers the whole delete, however many nodes it takes out. The counter is never
        // reset, so each undo or redo below adds exactly one.
        EXPECT_EQ(counter->pauses, 1);
        EXPECT_EQ(controller.renderer_limits, 0);
        EXPECT_EQ(controller.undo_steps(), 1u);

        controller.commands.undo();
        EXPECT_TRUE(shape() == before) << "nodes, edges and core connections as they were";
        EXPECT_EQ(counter->pauses, 2);
        EXPECT_EQ(controller.renderers.size(), renderer_count);
        // The limits must be applied once after all renderers are back. With two renderers that
        // makes 2; going over the whole set after each returning renderer would make 1 + 2 = 3.
        EXPECT_EQ(controller.renderer_limits, int(renderer_count)) << "each renderer paused for its limit once";
        // Compares sizes only, so the restored edges need not be the same objects as before.
        EXPECT_EQ(controller.state->selection.size(), everything().size());

        controller.commands.redo();
        EXPECT_TRUE(root->nodes().empty());
        EXPECT_TRUE(root->edges().empty());
        EXPECT_EQ(counter->pauses, 3);
        // A second round trip shows that redo leaves the commands able to restore the same graph
        // once more.
        controller.commands.undo();
        EXPECT_TRUE(shape() == before);
        EXPECT_EQ(counter->pauses, 4);
        controller.engine = core().root;
    }
}

TEST(drag_cursor, FollowsTheStateAndTheWindowUnderThePointer)
{
    struct case_t {
        std::shared_ptr<app_status_t> state;
        drop_window window;
        drag_cursor expected;
    };
    // One state of each drag kind serves several rows, which works because the function takes the
    // state as const.
    const auto nodes = std::make_shared<app_dragging_nodes_t>();
    const auto image = std::make_shared<app_dragging_image_t>();
    // A node drag is refused only over other windows, while an image is accepted over the library
    // list and the render canvas alone.
    const case_t cases[] = {
        {std::make_shared<app_idle_t>(), drop_window::graph_canvas, drag_cursor::unchanged},
        {std::make_shared<app_action_t>(), drop_window::other, drag_cursor::unchanged},
        {nodes, drop_window::library_list, drag_cursor::nodes},
        {nodes, drop_window::graph_canvas, drag_cursor::nodes},
        {nodes, drop_window::render_canvas, drag_cursor::nodes},
        {nodes, drop_window::browser_panel, drag_cursor::nodes},
        {nodes, drop_window::other, drag_cursor::nodes_unavailable},
        {image, drop_window::library_list, drag_cursor::image},
        {image, drop_window::render_canvas, drag_cursor::image},
        {image, drop_window::graph_canvas, drag_cursor::image_unavailable},
        {image, drop_window::browser_panel, drag_cursor::image_unavailable},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(drag_cursor_for(*c.state, c.window), c.expected) << int(c.window);
}

} // namespace
} // namespace dorevezuvi
