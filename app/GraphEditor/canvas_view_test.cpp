// The canvas's gestures without a display: each sequence of mouse steps gives its requests in order and
// leaves the gesture state, the view and the mouse capture as the interaction prescribes.
#include <gtest/gtest.h>

#include <functional>

#include "app/GraphEditor/canvas_testing.h"
#include "app/GraphEditor/events.h"
#include "app/GraphEditor/model_testing.h"
#include "app/GraphEditor/view_math.h"

namespace GraphEditor {
namespace {

using namespace testing;
using names_t = std::vector<std::string>;

// A root graph holding nodes A and B, each with one top point (P on A, Q on B), the edge E from P to Q and
// a container graph G; one graph unit spans 100 pixels.
struct canvas_fixture : ::testing::Test {
    fake_manager_t manager;
    recording_receiver_t receiver;
    fake_port_t port;
    iface::iptr<i_graph_t> root = make_graph();
    iface::iptr<i_node_t> a = add_node({{-2.5f, 1.85f}});
    iface::iptr<i_node_t> b = add_node({{-0.5f, 1.85f}});
    iface::iptr<i_connection_point_t> p = make_point(a, 0);
    iface::iptr<i_connection_point_t> q = make_point(b, 0);
    iface::iptr<i_edge_t> e = make_edge(root, p, q);
    iface::iptr<i_graph_t> g = make_graph(to_item(root));
    std::unique_ptr<canvas_view_t> canvas;

    canvas_fixture()
    {
        a->add_top_connection_point(p);
        b->add_top_connection_point(q);
        root->add_edge(e);
        iface::query<i_shape_t>(g)->set_position({{1.5f, 1.85f}});
        root->add_node(iface::query<i_node_t>(g));
        manager->root = root;
        receiver->manager = &manager.imp();
        canvas = std::make_unique<canvas_view_t>(port, manager.as_manager(), receiver.as_handler());
        canvas->view = scaling(0.125f);
        // bodies before their points, as the canvas picks them
        port.place(a, 100, 100, 200, 130);
        port.place(b, 300, 100, 400, 130);
        port.place(p, 145, 96, 155, 104);
        port.place(q, 345, 96, 355, 104);
        port.place(e, 220, 200, 280, 206);
        port.place(g, 500, 100, 600, 130);
    }

    iface::iptr<i_node_t> add_node(const vector2f& at)
    {
        auto node = make_node(to_item(root));
        iface::query<i_shape_t>(node)->set_position(at);
        root->add_node(node);
        return node;
    }

    // Steps: "L" left press, "l" left release, "C"/"c" the same with Ctrl, "M" motion, "R"/"r" right,
    // "D"/"d" middle, "X" leaving the canvas.
    struct step_t {
        char kind;
        int x, y;
    };
    names_t run(std::initializer_list<step_t> steps)
    {
        receiver->clear();
        for (const step_t& s : steps) {
            const pixel2i at{{s.x, s.y}};
            switch (s.kind) {
            case 'L': canvas->left_down(at, false); break;
            case 'C': canvas->left_down(at, true); break;
            case 'l': canvas->left_up(at, false); break;
            case 'c': canvas->left_up(at, true); break;
            case 'M': canvas->motion(at); break;
            case 'R': canvas->right_down(at); break;
            case 'r': canvas->right_up(at); break;
            case 'D': canvas->middle_down(at); break;
            case 'd': canvas->middle_up(at); break;
            case 'X': canvas->leave_window(); break;
            }
        }
        return receiver->names;
    }

    template <class S>
    bool state_is() const
    {
        return dynamic_cast<S*>(canvas->state.get()) != nullptr;
    }
    item_set items(std::initializer_list<iface::iptr<i_item_t>> list) const { return item_set(list); }
};

TEST_F(canvas_fixture, GesturesPostTheirRequestsInOrder)
{
    struct case_t {
        const char* what;
        item_set selection_before;
        std::initializer_list<step_t> steps;
        names_t expected;
        bool captured_after = false;
    };
    const case_t cases[] = {
        {"click on an unselected node", {}, {{'L', 150, 115}, {'l', 150, 115}}, {"begin", "select", "end"}},
        {"drag of a selected node", items({to_item(a), to_item(b)}),
         {{'L', 150, 115}, {'M', 160, 115}, {'M', 170, 118}, {'l', 170, 118}}, {"begin", "move", "move", "end"}},
        {"ctrl-click on the only selected node", items({to_item(a)}), {{'C', 150, 115}, {'c', 150, 115}},
         {"begin", "select", "select", "end"}},
        {"ctrl-click on another node", items({to_item(b)}), {{'C', 150, 115}, {'c', 150, 115}},
         {"begin", "select", "select", "end"}},
        {"new edge released over nothing", {}, {{'L', 150, 100}, {'M', 250, 300}, {'l', 250, 300}}, {"begin", "end"}},
        // the pick square reaches the point, the pointer itself is on the body
        {"drag from beside a point", {}, {{'L', 150, 106}, {'M', 160, 116}, {'l', 160, 116}},
         {"begin", "select", "move", "end"}},
        {"new edge released over a point", {}, {{'L', 150, 100}, {'M', 350, 100}, {'l', 350, 100}},
         {"begin", "connect", "end"}},
        {"edge end taken off and dropped", {}, {{'L', 225, 203}, {'M', 250, 400}, {'l', 250, 400}},
         {"begin", "disconnect", "end"}},
        {"marquee over both nodes", {}, {{'L', 50, 50}, {'M', 420, 140}, {'l', 420, 140}}, {"begin", "select", "end"}},
        {"marquee over nothing with nothing selected", {}, {{'L', 50, 400}, {'M', 90, 450}, {'l', 90, 450}},
         {"begin", "end"}},
        {"right click opens the menu", {}, {{'R', 50, 400}, {'M', 52, 400}, {'r', 52, 400}}, {"begin", "end"}},
        {"right drag of 3 pixels pans", {}, {{'R', 50, 400}, {'M', 53, 400}, {'M', 80, 420}, {'r', 80, 420}}, {}},
        {"right press during a node drag cancels it", {}, {{'L', 150, 115}, {'M', 160, 115}, {'R', 160, 115}},
         {"begin", "select", "move", "cancel"}},
        // the capture of the marquee's press lasts until the left button is released
        {"right press during a marquee cancels it", {}, {{'L', 50, 400}, {'R', 60, 410}}, {"begin", "cancel"}, true},
        {"leaving during a node drag hands it on", {}, {{'L', 150, 115}, {'M', 160, 115}, {'X', 0, 0}},
         {"begin", "select", "move", "cancel", "drag"}},
        {"leaving while idle does nothing", {}, {{'M', 10, 10}, {'X', 0, 0}}, {}},
        {"nodes released over a container", {}, {{'L', 150, 115}, {'M', 550, 115}, {'l', 550, 115}},
         {"begin", "select", "move", "drop", "end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->state = std::make_shared<idle_t>();
        port.captured = false;
        manager.selected = c.selection_before;
        EXPECT_EQ(run(c.steps), c.expected);
        EXPECT_EQ(port.captured, c.captured_after);
    }
}

TEST_F(canvas_fixture, ReleasingAGestureOverNothingRepaintsOverItsLine)
{
    // the line or frame these gestures draw is gone only when the canvas paints again; over nothing no
    // model change comes to ask for that paint
    struct case_t {
        const char* what;
        std::initializer_list<step_t> gesture;
        pixel2i release;
    };
    const case_t cases[] = {
        {"new edge", {{'L', 150, 100}, {'M', 250, 300}}, {{250, 300}}},
        {"edge end taken off", {{'L', 225, 203}, {'M', 250, 400}}, {{250, 400}}},
        {"marquee over nothing", {{'L', 50, 400}, {'M', 90, 450}}, {{90, 450}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->state = std::make_shared<idle_t>();
        run(c.gesture);
        const int repaints = port.repaints;
        canvas->left_up(c.release, false);
        EXPECT_TRUE(state_is<idle_t>());
        EXPECT_GT(port.repaints, repaints);
    }
}

TEST_F(canvas_fixture, ClicksLeaveTheSelectionTheyAskFor)
{
    struct case_t {
        const char* what;
        item_set before;
        std::initializer_list<step_t> steps;
        item_set after;
    };
    const case_t cases[] = {
        {"click selects the node alone", items({to_item(b)}), {{'L', 150, 115}, {'l', 150, 115}}, items({to_item(a)})},
        {"click on a selected node keeps the selection", items({to_item(a), to_item(b)}),
         {{'L', 150, 115}, {'l', 150, 115}}, items({to_item(a), to_item(b)})},
        {"ctrl-click removes the only selected node", items({to_item(a)}), {{'C', 150, 115}, {'c', 150, 115}}, {}},
        {"ctrl-click adds a node", items({to_item(b)}), {{'C', 150, 115}, {'c', 150, 115}},
         items({to_item(a), to_item(b)})},
        {"marquee selects crossed nodes only", {}, {{'L', 50, 50}, {'M', 420, 140}, {'l', 420, 140}},
         items({to_item(a), to_item(b)})},
        {"marquee without moving takes the square at the press", {}, {{'L', 198, 115}, {'l', 198, 115}},
         items({to_item(a)})},
        {"ctrl-marquee toggles against the selection", items({to_item(a)}),
         {{'C', 50, 50}, {'M', 420, 140}, {'c', 420, 140}}, items({to_item(b)})},
        {"right click on one of several selected nodes", items({to_item(a), to_item(b)}),
         {{'R', 350, 115}, {'r', 350, 115}}, items({to_item(b)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->state = std::make_shared<idle_t>();
        manager.selected = c.before;
        run(c.steps);
        EXPECT_EQ(manager.selected, c.after);
        EXPECT_TRUE(state_is<idle_t>());
    }
}

TEST_F(canvas_fixture, ConnectGoesFromTheAnchorToTheJoinablePoint)
{
    run({{'L', 150, 100}, {'M', 350, 100}, {'l', 350, 100}});
    auto connect = receiver->last<i_connect_event_t>();
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->from_point(), p);
    EXPECT_EQ(connect->to_point(), q);

    manager->connectable = [](auto&, auto&) { return false; };
    EXPECT_EQ(run({{'L', 150, 100}, {'M', 350, 100}, {'l', 350, 100}}), (names_t{"begin", "end"}));
}

TEST_F(canvas_fixture, TheEdgeEndNearerThePressFollowsThePointer)
{
    // P, the from end, sits at x = -2.5 (pixel 150); Q at -0.5 (pixel 350)
    for (const auto& [x, fixed] : {std::pair{225, q}, std::pair{275, p}}) {
        canvas->state = std::make_shared<idle_t>();
        run({{'L', x, 203}});
        auto* moving = dynamic_cast<moving_edge_t*>(canvas->state.get());
        ASSERT_TRUE(moving);
        EXPECT_EQ(moving->fixed_point, fixed);
        EXPECT_EQ(moving->edge, e);
        auto disconnect = receiver->last<i_disconnect_event_t>();
        EXPECT_EQ(disconnect->from_point(), p);
        EXPECT_EQ(disconnect->to_point(), q);
        EXPECT_TRUE(port.captured);
        run({{'l', x, 203}});
    }
}

TEST_F(canvas_fixture, ALooseEndSnapsOntoTheOnlyJoinablePointOfANode)
{
    run({{'L', 150, 100}, {'M', 360, 120}});
    auto* adding = dynamic_cast<adding_edge_t*>(canvas->state.get());
    ASSERT_TRUE(adding);
    auto traversal = iface::query<i_traversal_context_t>(canvas->make_pick_context());
    const vector2f at = b->connection_point_position(traversal, q);
    EXPECT_FLOAT_EQ(adding->loose_end[0], at[0]);
    EXPECT_FLOAT_EQ(adding->loose_end[1], at[1]);
    EXPECT_TRUE(adding->highlighted.count(to_item(q)));

    // a node with no point it can join: the loose end follows the pointer
    manager->connectable = [](auto&, auto&) { return false; };
    run({{'M', 360, 121}});
    EXPECT_EQ(adding->loose_end, canvas->window_to_graph(pixel2i{{360, 121}}));
    EXPECT_FALSE(adding->highlighted.count(to_item(q)));
}

TEST_F(canvas_fixture, ZoomedOutAPressOnAPointTakesTheNodeUnderIt)
{
    canvas->view = scaling(1.0f / 140.0f);
    EXPECT_EQ(run({{'L', 150, 101}, {'l', 150, 101}}), (names_t{"begin", "select", "end"}));
    EXPECT_EQ(manager.selected, items({to_item(a)}));
    // hovering still highlights the point
    run({{'M', 150, 101}});
    EXPECT_TRUE(canvas->state->highlighted.count(to_item(p)));
}

TEST_F(canvas_fixture, HoverHighlightsPointsAndEdgeEndsAndCaptionsNodes)
{
    run({{'M', 250, 203}});
    EXPECT_EQ(canvas->state->highlighted, items({to_item(e), to_item(p), to_item(q)}));
    run({{'M', 350, 120}});
    EXPECT_TRUE(canvas->state->highlighted.empty());
    EXPECT_EQ(canvas->state->captioned, items({to_item(b)}));
    // over a point on its node's edge the point is named, not the node
    run({{'M', 150, 102}});
    EXPECT_EQ(canvas->state->highlighted, items({to_item(p)}));
    EXPECT_TRUE(canvas->state->captioned.empty());
}

TEST_F(canvas_fixture, LeavingDuringADragCarriesTheSelectionOfThePress)
{
    manager.selected = items({to_item(b)});
    run({{'L', 150, 115}, {'M', 160, 115}, {'X', 0, 0}});
    auto drag = receiver->last<i_drag_nodes_event_t>();
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->items(), items({to_item(a)}));
    EXPECT_EQ(drag->graph(), root);
    EXPECT_TRUE(state_is<idle_t>());
}

TEST_F(canvas_fixture, MoveOffsetsAreTheGraphDistanceSinceTheLastMotion)
{
    // a release beyond the last motion moves the rest of the way; one where it was adds nothing
    run({{'L', 150, 115}, {'M', 170, 115}, {'M', 170, 95}, {'l', 180, 95}, {'L', 180, 95}, {'l', 180, 95}});
    std::vector<vector2f> offsets;
    for (const auto& event : receiver->events)
        if (auto move = iface::query<i_move_nodes_event_t>(event))
            offsets.push_back(move->offset());
    ASSERT_EQ(offsets.size(), 3u);
    EXPECT_NEAR(offsets[0][0], 0.2f, 1e-5f);
    EXPECT_NEAR(offsets[0][1], 0.0f, 1e-5f);
    EXPECT_NEAR(offsets[1][0], 0.0f, 1e-5f);
    EXPECT_NEAR(offsets[1][1], 0.2f, 1e-5f);
    EXPECT_NEAR(offsets[2][0], 0.1f, 1e-5f);
    EXPECT_NEAR(offsets[2][1], 0.0f, 1e-5f);
}

TEST_F(canvas_fixture, RightButtonOpensTheMenuOrPans)
{
    run({{'R', 50, 400}, {'M', 52, 400}, {'r', 52, 400}});
    ASSERT_EQ(port.menus.size(), 1u);
    EXPECT_FALSE(port.menu_picked);

    const matrix3f before = canvas->view;
    run({{'R', 50, 400}, {'M', 53, 400}});
    EXPECT_TRUE(state_is<panning_t>());
    EXPECT_EQ(canvas->view, before); // panning starts with the next motion
    EXPECT_TRUE(port.captured);
    run({{'M', 133, 400}, {'l', 133, 400}});
    EXPECT_NEAR(canvas->view(0, 2), 0.1f, 1e-6f);
    EXPECT_TRUE(state_is<panning_t>()); // a left release does not end panning
    run({{'r', 133, 400}});
    EXPECT_TRUE(state_is<idle_t>());
    EXPECT_EQ(port.menus.size(), 1u);
}

TEST_F(canvas_fixture, MiddleButtonPansFromIdleAndOnlyCapturesOtherwise)
{
    run({{'D', 10, 10}, {'M', 90, 10}, {'d', 90, 10}});
    EXPECT_NEAR(canvas->view(0, 2), 0.1f, 1e-6f);
    EXPECT_TRUE(state_is<idle_t>());

    run({{'L', 150, 100}, {'D', 200, 200}});
    EXPECT_TRUE(state_is<adding_edge_t>());
    EXPECT_TRUE(port.captured);
}

TEST_F(canvas_fixture, TheContextMenuSelectsWhatItHitsInOneAction)
{
    item_set during_menu;
    port.on_menu = [&] { during_menu = manager.selected; };
    manager.selected = items({to_item(a), to_item(b)});
    EXPECT_EQ(run({{'R', 150, 115}, {'r', 150, 115}}), (names_t{"begin", "select", "end"}));
    EXPECT_EQ(during_menu, items({to_item(a)}));
    EXPECT_EQ(port.menu_picked, iface::query<i_pickable_t>(a));
}

TEST_F(canvas_fixture, DeleteKeysAskToDeleteTheSelection)
{
    for (const int key : {8, 127}) {
        receiver->clear();
        canvas->key_down(key);
        EXPECT_EQ(receiver->names, (names_t{"begin", "delete", "end"}));
        EXPECT_TRUE(receiver->last<i_delete_event_t>()->items().empty());
    }
    receiver->clear();
    canvas->key_down('a');
    EXPECT_TRUE(receiver->names.empty());
}

TEST_F(canvas_fixture, AWheelNotchZoomsAboutThePointer)
{
    port.pointer = pixel2i{{123, 456}};
    const vector2f under = canvas->window_to_graph(port.pointer);
    canvas->mouse_wheel(120, 120);
    EXPECT_NEAR(canvas->view(0, 0), 0.125f * 1.15f, 1e-6f);
    const vector2f after = canvas->window_to_graph(port.pointer);
    EXPECT_NEAR(after[0], under[0], 1e-4f);
    EXPECT_NEAR(after[1], under[1], 1e-4f);
    canvas->mouse_wheel(-120, 120);
    EXPECT_NEAR(canvas->view(0, 0), 0.125f * 1.15f * 0.85f, 1e-6f);
}

TEST_F(canvas_fixture, EnteringAndLeavingGraphs)
{
    // a double click queues the command; the command enters the graph under the mouse
    canvas->left_dclick();
    EXPECT_EQ(port.enter_commands, 1);
    canvas->mouse_position = pixel2i{{150, 115}};
    canvas->show_graph_fitted();
    EXPECT_EQ(canvas->graph, root); // an ordinary node is not entered

    auto inner = make_node(to_item(g));
    iface::query<i_shape_t>(inner)->set_position({{4, 4}});
    g->add_node(inner);
    canvas->mouse_position = pixel2i{{550, 115}};
    canvas->show_graph_fitted();
    EXPECT_EQ(canvas->graph, g);

    canvas->leave_graph();
    EXPECT_EQ(canvas->graph, root);
    // the node of the graph just left, five times enlarged, is framed: its height 1.3 × 5 fills 80% of the
    // window's height (0.75 view units)
    EXPECT_NEAR(canvas->view(0, 0), 0.6f / 6.5f, 1e-6f);
    const matrix3f at_root = canvas->view;
    canvas->leave_graph();
    EXPECT_EQ(canvas->graph, root);
    EXPECT_EQ(canvas->view, at_root);
}

TEST_F(canvas_fixture, EmptyContentLeavesTheView)
{
    canvas->graph = g;
    const matrix3f before = canvas->view;
    canvas->zoom_extents();
    EXPECT_EQ(canvas->view, before);
}

TEST_F(canvas_fixture, SelectionsDeepInsideHighlightTheirContainer)
{
    auto inner_graph = make_graph(to_item(g));
    g->add_node(iface::query<i_node_t>(inner_graph));
    auto deep = make_node(to_item(inner_graph));
    const item_set highlighted = containers_in_graph(items({to_item(deep), to_item(a)}), root);
    EXPECT_EQ(highlighted, items({to_item(g)}));
    EXPECT_TRUE(containers_in_graph(items({to_item(make_node())}), root).empty());
}

TEST_F(canvas_fixture, OwnerClimbsStopAtARepeat)
{
    // two graphs that own each other: a looped file must not hang the highlight or the focus
    auto first = make_graph();
    auto second = make_graph(to_item(first));
    to_item(first)->set_owner(to_item(second));
    auto node = make_node(to_item(first));
    EXPECT_TRUE(containers_in_graph(items({to_item(node)}), root).empty());
    EXPECT_EQ(topmost_owner(first), to_item(second));
    EXPECT_EQ(owner_chain(first), (std::vector<iface::iptr<i_item_t>>{to_item(second), to_item(first)}));
    // an ordinary chain runs from the root down
    EXPECT_EQ(owner_chain(g), (std::vector<iface::iptr<i_item_t>>{to_item(root), to_item(g)}));
}

TEST_F(canvas_fixture, FocusShowsTheGraphHoldingMostItems)
{
    auto inner = make_node(to_item(g));
    iface::query<i_shape_t>(inner)->set_position({{10, 10}});
    canvas->focus_item(items({to_item(inner)}));
    EXPECT_EQ(canvas->graph, g);
    EXPECT_NEAR(canvas->view(0, 0), 0.6f / 6.5f, 1e-6f); // one node: its bounds five times enlarged

    canvas->focus_item(items({to_item(a), to_item(b), to_item(inner)}));
    EXPECT_EQ(canvas->graph, root);
    // two nodes of width 2 side by side: their common bounds (width 4) enlarged 1.5 times
    EXPECT_NEAR(canvas->view(0, 0), 0.8f / 6.0f, 1e-6f);

    // equally many in two graphs: the owner first in pointer order wins
    const focus_group_t group = largest_owner_group(items({to_item(a), to_item(inner)}));
    EXPECT_EQ(group.owner.get(), std::min(to_item(root).get(), to_item(g).get()));

    // items without owner: the topmost graph above the shown one
    canvas->graph = g;
    canvas->focus_item(items({to_item(make_node())}));
    EXPECT_EQ(canvas->graph, root);
}

// After every command the canvas shows a graph of the project: the nearest one above a shown graph that the
// command took out, whether its container kept the owner (a delete, an undone add) or lost it (an undone drop
// of a library item), also through owners that own each other.
TEST_F(canvas_fixture, AfterACommandTheShownGraphIsOneOfTheProject)
{
    auto inner = make_graph(to_item(g));
    g->add_node(iface::query<i_node_t>(inner));
    auto placed = make_node(to_item(inner));
    iface::query<i_shape_t>(placed)->set_position({{7, 7}});
    inner->add_node(placed);
    auto first = make_graph();
    auto looped = make_graph(to_item(first));
    to_item(first)->set_owner(to_item(looped));
    const auto take_out = [](const iface::iptr<i_graph_t>& graph) {
        owner_graph_of(graph)->remove_node(iface::query<i_node_t>(graph));
    };
    const struct {
        const char* what;
        iface::iptr<i_graph_t> shown;
        std::function<void()> change;
        iface::iptr<i_graph_t> expected;
    } cases[] = {
        {"a container of the project", inner, [] {}, inner},
        {"the top graph", root, [] {}, root},
        {"a container taken out of a container of the project", inner, [&] { take_out(inner); }, g},
        {"a container inside one taken out", inner, [&] { take_out(g); }, root},
        {"a container without an owner", inner, [&] { take_out(g); to_item(g)->set_owner(nullptr); }, root},
        {"a container whose owners own each other", looped, [] {}, root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        canvas->graph = c.shown;
        const int repaints = port.repaints;
        canvas->handle(iface::iptr<iface::i_event_t>(new refresh_event_t));
        EXPECT_EQ(canvas->graph, c.expected);
        EXPECT_GT(port.repaints, repaints);
        // put back for the next case
        if (!root->nodes().count(iface::query<i_node_t>(g))) {
            to_item(g)->set_owner(to_item(root));
            root->add_node(iface::query<i_node_t>(g));
        }
        if (!g->nodes().count(iface::query<i_node_t>(inner)))
            g->add_node(iface::query<i_node_t>(inner));
    }
    // the graph it goes to is fitted to what it holds
    take_out(g);
    canvas->graph = inner;
    canvas->handle(iface::iptr<iface::i_event_t>(new refresh_event_t));
    canvas_view_t fitted(port, manager.as_manager(), receiver.as_handler());
    fitted.fit_content();
    ASSERT_NE(fitted.view, scaling(0.125f));
    EXPECT_EQ(canvas->view, fitted.view);
}

TEST_F(canvas_fixture, SetGraphShowsTheRootAndResetsTheGesture)
{
    run({{'L', 150, 100}});
    canvas->graph = g;
    canvas->set_graph(manager.as_manager());
    EXPECT_EQ(canvas->graph, root);
    EXPECT_TRUE(state_is<idle_t>());
}

} // namespace
} // namespace GraphEditor
