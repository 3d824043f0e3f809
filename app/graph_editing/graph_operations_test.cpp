// The graph operations of the node menus on wrapped core nodes: what each adds, connects and selects,
// and that one undo takes all of it back.
#include "app/graph_editing/graph_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/graph_editing/graph_editing_testing.h"
#include "app/graph_editing/graph_path.h"
#include "app/graph_editing/node_drop.h"
#include "app/graph_editing/node_placement.h"
#include "app/library/unrecognized_format.h"
#include "core/api/output.h"
#include "core/api/text.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Runs the graph operations on real core nodes and checks what they leave in the graph, the
// selection, the messages and the undo history. A typical test builds its nodes with the fixture,
// which records no undo step, takes a copy of the graph's node set, runs an operation through
// `gesture`, and finds the new nodes as the difference from that copy. The begin and end events
// around the operation turn the commands collected between them into one undo step, so a single
// undo has to bring the earlier state back. Positions are compared as exact numbers where the
// placement is fixed, and as ranges or gaps between bounds where it is random or has to avoid
// other nodes.
struct graph_operations_test : ::testing::Test, controller_fixture_t {
    // A fatal failure in SetUp makes gtest skip the test body, so nothing below runs against a
    // null core.
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    // Runs `operation` as the menu does: inside one gesture.
    template <class Operation>
    void gesture(Operation&& operation)
    {
        send<GraphEditor::begin_action_event_t>();
        operation();
        send<GraphEditor::end_action_event_t>();
    }
    static std::string name_of(const iptr<GraphEditor::i_node_t>& node)
    {
        return iface::get_string_value(iface::query<iface::i_unknown_map_t>(node), "name");
    }
    // Reads the string node connected to `plug`, not a value held by `node` itself. The plug must
    // already be fed by a node that answers i_string_t, because the result of the query is used
    // without a check.
    static std::string text_of(const iptr<GraphEditor::i_node_t>& node, const char* plug)
    {
        std::string text;
        iface::query<api::i_string_t>(get_connected_node_as(iface::query<iface::i_unknown_t>(node), plug, api::iids::i_string_t))
            ->get_value(text);
        return text;
    }
    // The nodes of `graph` that are not in `before`.
    static std::vector<iptr<GraphEditor::i_node_t>> added(const iptr<GraphEditor::i_graph_t>& graph,
                                                          const node_set& before)
    {
        // The result follows the iteration order of `nodes()`, which need not be the order of
        // creation. Where an operation makes different nodes together, the tests look them up by
        // name instead of by index.
        std::vector<iptr<GraphEditor::i_node_t>> found;
        for (const auto& node : graph->nodes())
            if (!before.count(node))
                found.push_back(node);
        return found;
    }
    // Answers the first node met with that name, or null when there is none. Names are not unique
    // in a graph, so use it where the test itself keeps them distinct.
    iptr<GraphEditor::i_node_t> named(const iptr<GraphEditor::i_graph_t>& graph, const std::string& name)
    {
        for (const auto& node : graph->nodes())
            if (name_of(node) == name)
                return node;
        return nullptr;
    }
    // Returns a copy, so a result kept by a test does not change with later operations or undos.
    item_set selected() const { return controller.state->selection; }
};

TEST_F(graph_operations_test, PointsAndContainers)
{
    // The group has to start without points of its own: the two input additions must give exactly
    // two, and the undo must leave none on either side.
    auto group = container("group", nullptr, 0, 0);
    auto group_node = iface::query<GraphEditor::i_node_t>(group);
    gesture([&] {
        add_input_point(controller, group);
        add_input_point(controller, group);
        add_output_point(controller, group);
    });
    ASSERT_EQ(group_node->top_connection_points().size(), 2u);
    // Both input points carry the same name "In", so the index is what tells them apart. The key
    // in the map and the index stored in the point have to agree.
    for (const auto& [index, point] : group_node->top_connection_points()) {
        EXPECT_EQ(point->index(), index);
        EXPECT_EQ(iface::get_string_value(iface::query<iface::i_unknown_map_t>(point), "name"), "In");
    }
    EXPECT_EQ(iface::get_string_value(iface::query<iface::i_unknown_map_t>(out(group)), "name"), "Out");
    // The three additions shared one gesture, so this one undo removes both inputs and the output.
    controller.commands.undo();
    EXPECT_TRUE(group_node->top_connection_points().empty());
    EXPECT_TRUE(group_node->bottom_connection_points().empty());

    // A selection is set beforehand to show that `add_container` leaves it alone, unlike
    // `add_node`, which selects what it adds.
    controller.state->selection = item_set{item(group)};
    const node_set before = root->nodes();
    gesture([&] { add_container(controller, root, vector2f{{4, 5}}); });
    const auto made = added(root, before);
    ASSERT_EQ(made.size(), 1u);
    auto inner = iface::query<GraphEditor::i_graph_t>(made[0]);
    ASSERT_TRUE(inner);
    EXPECT_EQ(name_of(made[0]), "Container");
    EXPECT_EQ(position(made[0])[0], 4.0f);
    // A new container comes with one output point and no input points, so it can be connected
    // onward at once.
    EXPECT_EQ(made[0]->bottom_connection_points().size(), 1u);
    EXPECT_TRUE(made[0]->top_connection_points().empty());
    EXPECT_EQ(selected(), item_set{item(group)}); // the selection stays
}

TEST_F(graph_operations_test, AddNodeSelectsItAndAnInstancerComesWithItsTransform)
{
    struct case_t {
        iface::guid_t core_class;
        std::size_t nodes;
    };
    // `nodes` is the number of nodes one call must add. The material comes alone, while the
    // instancer brings a transform that is already connected to its "transform" plug.
    const case_t cases[] = {{api::clsids::GenericMaterial, 1}, {api::clsids::Instancer, 2}};
    for (const case_t& c : cases) {
        const node_set before = root->nodes();
        gesture([&] { add_node(controller, root, c.core_class, vector2f{{2, 7}}); });
        const auto made = added(root, before);
        ASSERT_EQ(made.size(), c.nodes);
        EXPECT_EQ(selected().size(), c.nodes);
        if (c.core_class == api::clsids::Instancer) {
            auto instancer = named(root, "Instancer"), transform = named(root, "SRT Transform");
            ASSERT_TRUE(instancer && transform);
            EXPECT_EQ(position(instancer)[0], 2.0f);
            // The transform stands at the requested position plus (6, 3): asked for (2, 7), the
            // instancer stays at x 2 and the transform goes to 2 + 6 = 8 and 7 + 3 = 10.
            EXPECT_EQ(position(transform)[0], 8.0f);
            EXPECT_EQ(position(transform)[1], 10.0f);
            EXPECT_TRUE(feeds(transform, instancer, "transform"));
        }
        // The undo also clears the way for the next case. Both cases ask for the same position,
        // and a node left there would push the next one aside and spoil the exact coordinates.
        controller.commands.undo();
        EXPECT_EQ(root->nodes(), before);
        EXPECT_TRUE(selected().empty());
    }
    // Undoing the instancer has to take its edge from the transform away as well, not just the two
    // nodes.
    EXPECT_TRUE(root->edges().empty());
}

// "scale" holds a single source, so a new node replaces the one there. "instances" holds several,
// so a new node joins those already connected. The two halves of the test cover one plug of each
// kind.
TEST_F(graph_operations_test, ConnectToANewNodeReplacesOnlyASinglePlugsSource)
{
    auto transform = node(api::clsids::SRTTransform, "t");
    place(transform, 3, 4);
    auto old_value = node(api::clsids::Float3, "old");
    connect(out(old_value), plug(transform, "scale"));
    auto scene = node(api::clsids::Scene, "scene");
    auto instance = node(api::clsids::SurfaceInstance, "first");
    connect(out(instance), plug(scene, "instances"));

    node_set before = root->nodes();
    gesture([&] { connect_to_new_node(controller, root, api::clsids::Float3, plug(transform, "scale")); });
    auto made = added(root, before);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(feeds(made[0], transform, "scale"));
    EXPECT_FALSE(feeds(old_value, transform, "scale"));
    // The new node takes the x of the plug's node and stands 3 further in y: from (3, 4) to (3,
    // 7).
    EXPECT_EQ(position(made[0])[0], 3.0f);
    EXPECT_EQ(position(made[0])[1], 7.0f);
    // The replaced connection belongs to the same step, so the undo removes the new node and also
    // connects the old value again.
    controller.commands.undo();
    EXPECT_TRUE(feeds(old_value, transform, "scale"));
    EXPECT_EQ(root->nodes(), before);

    gesture([&] { connect_to_new_node(controller, root, api::clsids::SurfaceInstance, plug(scene, "instances")); });
    // `before` is still valid here because the undo above brought the graph back to exactly that
    // node set.
    made = added(root, before);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(feeds(made[0], scene, "instances"));
    EXPECT_TRUE(feeds(instance, scene, "instances"));
}

TEST_F(graph_operations_test, WhatTheOperationsAddLandsClearOfTheNodesThere)
{
    // every operation asked to put what it makes where a node stands already
    auto there = node(api::clsids::SRTTransform, "there");
    // This is the spot a new source for `owner` would take: `owner` is at (0, 0) and such a node
    // goes 3 further in y, to (0, 3). The same point is passed to the other operations as `on`.
    place(there, 0, 3);
    auto owner = node(api::clsids::SRTTransform, "owner");
    place(owner, 0, 0);
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    // Kept far off in x so that the presets, which fan out beside their renderer, are tested
    // against each other and not against the two transforms at x 0.
    place(renderer, 40, 0);
    const vector2f on{{0, 3}};
    // Makes a node at (dx, 3) without recording anything. Adding it is left to the operation under
    // test, which can then still move it clear.
    const auto made_on_it = [&](const iface::guid_t& core_class, const char* name, float dx) {
        return make_graph_node(iface::query<iface::i_unknown_t>(root), registry, core_class, name, vector2f{{dx, 3}});
    };
    struct case_t {
        const char* name;
        std::function<void()> operation;
        // The number of nodes expected. It also decides below whether the new nodes are compared
        // with each other, which happens for more than two.
        std::size_t added;
    };
    const case_t cases[] = {
        {"a node", [&] { add_node(controller, root, api::clsids::Float3, on); }, 1},
        {"an Instancer with its transform", [&] { add_node(controller, root, api::clsids::Instancer, on); }, 2},
        {"a container", [&] { add_container(controller, root, on); }, 1},
        {"a new node for a plug, in the row above its node",
         [&] { connect_to_new_node(controller, root, api::clsids::Float3, plug(owner, "scale")); }, 1},
        // the band they fan out over holds four at most
        {"five output presets for one renderer",
         [&] {
             for (int i = 0; i < 5; ++i)
                 add_output_preset(controller, root, "preset", "CDL", plug(renderer, "outputs"));
         },
         5},
        {"a node from a file", [&] { add_file_node(controller, root, [&] { return made_on_it(api::clsids::Float3, "image", 0); }); }, 1},
        {"two nodes of one command from a file",
         [&] {
             add_file_command(controller, root, [&]() -> iptr<iface::i_command_t> {
                 auto add = [&](float dx) {
                     return GraphEditor::make_command<GraphEditor::add_node_command_t>(
                         controller.event_handler(), made_on_it(api::clsids::Float3, "spectrum", dx));
                 };
                 // The two nodes come at x -5 and x 5, on either side of the node at x 0 and in
                 // its row. Both additions sit in one command, so the operation has to find the
                 // nodes by what the command added to the graph.
                 return make_app_command<multi_command_t>(&controller, std::vector<iptr<iface::i_command_t>>{add(-5), add(5)});
             });
         },
         2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const node_set before = root->nodes();
        const std::size_t steps = controller.undo_steps();
        gesture(c.operation);
        const auto made = added(root, before);
        ASSERT_EQ(made.size(), c.added);
        for (const auto& node : made)
            for (const auto& old : before)
                EXPECT_TRUE(keeps_gap(bounds(node), bounds(old))) << name_of(node) << " on " << name_of(old);
        // what is made in one go keeps apart too, but for a pair made together at its own distance
        if (c.added > 2)
            for (std::size_t i = 0; i < made.size(); ++i)
                for (std::size_t j = i + 1; j < made.size(); ++j)
                    EXPECT_TRUE(keeps_gap(bounds(made[i]), bounds(made[j]))) << i << " on " << j;
        // One step even for the five preset calls, because they all ran inside the same gesture.
        EXPECT_EQ(controller.undo_steps(), steps + 1);
        // Each case must meet the same occupied places, so what the last one added is taken back
        // before the next starts.
        controller.commands.undo();
        EXPECT_EQ(root->nodes(), before);
    }
}

// A container that a delete took out of the project takes nothing more, nor does one inside it: each
// operation that would add there says why once, and adds and records nothing.
TEST_F(graph_operations_test, NothingIsAddedIntoAContainerOutOfTheProject)
{
    auto gone = container("gone");
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer", gone);
    auto owner = node(api::clsids::SRTTransform, "owner", gone);
    auto inner = container("inner", gone);
    auto loose = node(api::clsids::Float3, "loose"); // in the project, copied or moved into the container
    place(loose, 30, 0);
    // Only the outer container is named in the delete; `inner` leaves the project with it. The
    // pointers held here keep both graphs reachable, so operations can still be asked to add into
    // them.
    gesture([&] { delete_nodes(controller, node_set{iface::query<GraphEditor::i_node_t>(gone)}); });
    ASSERT_FALSE(root->nodes().count(iface::query<GraphEditor::i_node_t>(gone)));
    const auto made_in = [&](const iptr<GraphEditor::i_graph_t>& graph) {
        return make_graph_node(iface::query<iface::i_unknown_t>(graph), registry, api::clsids::Float3, "made", vector2f{{0, 0}});
    };
    app_dragging_nodes_t drag;
    drag.source_graph = root;
    // `into` is the graph whose contents are compared before and after. It is `inner` for some
    // cases, to show that the check looks at the containers around a graph and not just at the
    // graph itself.
    const struct {
        const char* name;
        iptr<GraphEditor::i_graph_t> into;
        std::function<void()> operation;
    } cases[] = {
        {"a node", gone, [&] { add_node(controller, gone, api::clsids::Float3, vector2f{{0, 0}}); }},
        {"a node into the container inside it", inner, [&] { add_node(controller, inner, api::clsids::Float3, vector2f{{0, 0}}); }},
        {"a container", gone, [&] { add_container(controller, gone, vector2f{{0, 0}}); }},
        {"an input point", inner, [&] { add_input_point(controller, inner); }},
        {"an output point", inner, [&] { add_output_point(controller, inner); }},
        {"a new node for a plug", gone, [&] { connect_to_new_node(controller, gone, api::clsids::Float3, plug(owner, "scale")); }},
        // (no renderer answered: the menu would open a tab for an output that is not there)
        {"an output preset", gone, [&] { EXPECT_FALSE(add_output_preset(controller, gone, "preset", "CDL", plug(renderer, "outputs"))); }},
        {"a light channel", gone, [&] { EXPECT_FALSE(add_light_channel(controller, gone, "key", plug(renderer, "outputs"))); }},
        {"copies", gone, [&] { duplicate_nodes(controller, gone, item_set{item(loose)}); }},
        {"a node from a file", gone, [&] { add_file_node(controller, gone, [&] { return made_in(gone); }); }},
        {"a command from a file", gone,
         [&] {
             add_file_command(controller, gone, [&] {
                 return GraphEditor::make_command<GraphEditor::add_node_command_t>(controller.event_handler(), made_in(gone));
             });
         }},
        // without a scene in the project a model goes into the graph shown
        {"a model", gone, [&] { add_model_node(controller, "model.obj", gone, vector2f{{0, 0}}, [&](auto&&...) { return made_in(gone); }); }},
        {"nodes dropped on its canvas", gone, [&] { drop_nodes_on_graph(controller, drag, item_set{item(loose)}, gone, vector2f{{0, 0}}); }},
        {"a node attached to a plug there", gone,
         [&] { move_into_container(controller, false, item_set{item(loose)}, out(loose), plug(owner, "scale"), vector2f{{0, 0}}); }},
    };
    // what a graph holds, its own points included
    const auto held = [](const iptr<GraphEditor::i_graph_t>& graph) {
        // A container is a graph and a node at once, and its connection points belong to the node
        // side. Comparing nodes and edges alone would miss an input or output point that was added
        // after all.
        const auto as_node = iface::query<GraphEditor::i_node_t>(graph);
        return std::tuple(graph->nodes(), graph->edges().size(), as_node->top_connection_points().size(),
                          as_node->bottom_connection_points().size());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case because exactly one message is expected: an operation built on
        // another one must not report the refusal twice.
        controller.messages.clear();
        const auto before = held(c.into);
        const node_set in_project = root->nodes();
        const std::size_t steps = controller.undo_steps();
        gesture(c.operation);
        EXPECT_EQ(controller.messages, (std::vector<std::pair<std::string, std::string>>{{outside_project_message, "Message"}}));
        EXPECT_TRUE(held(c.into) == before) << "added all the same";
        // The last cases would take `loose` out of the root graph. A refusal has to come before
        // that, so the node must still be in the project and at its old x of 30.
        EXPECT_EQ(root->nodes(), in_project);
        EXPECT_EQ(position(loose)[0], 30.0f);
        EXPECT_EQ(controller.undo_steps(), steps);
    }
}

TEST_F(graph_operations_test, OutputPresetsAndLightChannels)
{
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    place(renderer, 1, 1);
    struct case_t {
        const char* label;
        bool channel;
        bool added;
        const char* name;
        const char* expression;
    };
    // A preset keeps its label as the node's name and its expression as given. A channel derives
    // both from the label: "sun" gives the name "sun-output" and the expression C<.>*'sun'. An
    // empty label is accepted and gives "-output" and C<.>*''. A quote or a backslash is refused,
    // so the last two rows have no name or expression to compare.
    const case_t cases[] = {
        {"Direct Diffuse", false, true, "Direct Diffuse", "CDL"},
        {"sun", true, true, "sun-output", "C<.>*'sun'"},
        {"", true, true, "-output", "C<.>*''"},
        {"it's", true, false, "", ""},
        {"back\\slash", true, false, "", ""},
    };
    std::vector<iptr<GraphEditor::i_node_t>> outputs;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.label);
        const node_set before = root->nodes();
        const std::size_t steps = controller.undo_steps();
        gesture([&] {
            if (c.channel)
                EXPECT_EQ(add_light_channel(controller, root, c.label, plug(renderer, "outputs")), c.added);
            else
                EXPECT_EQ(add_output_preset(controller, root, c.label, c.expression, plug(renderer, "outputs")), renderer);
        });
        const auto made = added(root, before);
        if (!c.added) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(controller.undo_steps(), steps);
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(name_of(made[0]), c.name);
        // The "id" holds the bare label; the "-output" ending of a channel goes into the node's
        // name alone.
        EXPECT_EQ(text_of(made[0], "id"), c.label);
        EXPECT_EQ(text_of(made[0], "expressions"), c.expression);
        EXPECT_TRUE(feeds(made[0], renderer, "outputs"));
        EXPECT_EQ(selected(), item_set{item(made[0])});
        // the first where the fan-out puts it, the later ones there too unless an earlier one stands in the way
        if (outputs.empty()) {
            // The fan-out lies 10 from the renderer in x and between 3 and 12 in y. With the
            // renderer at (1, 1) that gives x 11 and a y from 4 to 13, checked as a range because
            // the place within it is not fixed.
            EXPECT_EQ(position(made[0])[0], 11.0f);
            EXPECT_GE(position(made[0])[1], 4.0f);
            EXPECT_LE(position(made[0])[1], 13.0f);
        }
        for (const auto& earlier : outputs)
            EXPECT_TRUE(keeps_gap(bounds(made[0]), bounds(earlier)));
        outputs.push_back(made[0]);
    }
    // Five cases less the two refused labels leave three steps, so the three undos that follow
    // must empty the renderer's "outputs" plug.
    EXPECT_EQ(controller.undo_steps(), 3u);
    controller.commands.undo();
    controller.commands.undo();
    controller.commands.undo();
    EXPECT_TRUE(core_of(renderer)->find_plug("outputs")->connections().empty());
}

TEST_F(graph_operations_test, ExtractOutputTakesANamedImageOutput)
{
    auto renderer = node(api::clsids::IntegratorRenderer, "renderer");
    place(renderer, 2, 9);
    gesture([&] { add_output_preset(controller, root, "beauty", "C.*", plug(renderer, "outputs")); });
    // The order matters: the preset is connected first, then the renderer is updated, and its
    // output list is read after that.
    core_of(renderer)->update(nullptr, false);
    const auto outputs = iface::query<api::i_output_list_t>(renderer)->get_outputs();
    std::string image_output;
    // Outputs of other kinds are passed over. With several images the last one wins, which is
    // enough here, as the test needs just one valid name.
    for (const auto& [name, output] : outputs)
        if (iface::query<api::i_output_image_t>(output))
            image_output = name;
    ASSERT_FALSE(image_output.empty());

    node_set before = root->nodes();
    gesture([&] { extract_output(controller, root, renderer, "no such output"); });
    gesture([&] { extract_output(controller, root, node(api::clsids::Float3, "not a list"), image_output); });
    // Taken again because the line above put the "not a list" node into the root graph, and that
    // node must not count as something the extraction made.
    before = root->nodes();
    const std::size_t steps = controller.undo_steps();
    gesture([&] { extract_output(controller, root, renderer, image_output); });
    const auto made = added(root, before);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(controller.undo_steps(), steps + 1);
    EXPECT_EQ(name_of(made[0]), "Extract-" + image_output);
    EXPECT_EQ(text_of(made[0], "output id"), image_output);
    // The connection runs the other way than for a preset: here the renderer is the source and the
    // new node reads its output list.
    EXPECT_TRUE(feeds(renderer, made[0], "output list"));
    EXPECT_EQ(position(made[0])[0], 2.0f);
    // For the same reason the node goes 3 back in y, from (2, 9) to (2, 6), while a new source for
    // a plug goes 3 forward.
    EXPECT_EQ(position(made[0])[1], 6.0f);
    EXPECT_EQ(selected(), item_set{item(made[0])});
}

TEST_F(graph_operations_test, DeleteNodesIsOneStepThatClearsTheSelection)
{
    auto a = node(api::clsids::Float3, "a"), b = node(api::clsids::Float3, "b"), c = node(api::clsids::SRTTransform, "c");
    connect(out(a), plug(c, "scale"));
    controller.state->selection = item_set{item(a)};
    // An empty set must not leave an empty step in the undo history.
    gesture([&] { delete_nodes(controller, node_set{}); });
    EXPECT_EQ(controller.undo_steps(), 0u);

    // A refusal by the host keeps both nodes and tells the user once, under the title "Warning",
    // which is the second half of the message pair.
    controller.host_refuses_delete = true;
    gesture([&] { delete_nodes(controller, node_set{a, b}); });
    EXPECT_EQ(root->nodes().size(), 3u);
    ASSERT_EQ(controller.messages.size(), 1u);
    EXPECT_EQ(controller.messages[0].second, "Warning");

    controller.host_refuses_delete = false;
    gesture([&] { delete_nodes(controller, node_set{a, b, c}); });
    EXPECT_TRUE(root->nodes().empty());
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(controller.undo_steps(), 1u);
    // Forgets the events of the delete, so that the order checked below is that of the undo alone.
    controller.handled.clear();
    controller.commands.undo();
    EXPECT_EQ(root->nodes().size(), 3u);
    EXPECT_TRUE(feeds(a, c, "scale"));
    EXPECT_EQ(selected(), item_set{item(a)});
    // the selection comes back once its nodes and their edges are back, for the views that build from it
    EXPECT_TRUE(handled_last_after(controller, selection_changed, {node_added, edge_added}));
}

TEST_F(graph_operations_test, RenameRecordsOnlyAChange)
{
    auto a = node(api::clsids::Float3, "a");
    const auto map = iface::query<iface::i_unknown_map_t>(a);
    gesture([&] { rename_node(controller, map, "a"); });
    EXPECT_EQ(controller.undo_steps(), 0u);
    // The name must be stored byte for byte. Its length would show a fixed buffer, "%d" would show
    // use as a format string, and the final byte, which starts a two-byte UTF-8 character without
    // finishing it, would show a conversion that drops or replaces bad text.
    gesture([&] { rename_node(controller, map, std::string(10000, 'x') + "%d\xC3"); });
    EXPECT_EQ(name_of(a), std::string(10000, 'x') + "%d\xC3");
    // One event over both gestures, so the rename to the same name sent none.
    EXPECT_EQ(controller.count(GraphEditor::iids::i_renamed_event_t), 1u);
    controller.commands.undo();
    EXPECT_EQ(name_of(a), "a");
}

TEST_F(graph_operations_test, DuplicateCopiesTheSelectedItemsTenUnitsRight)
{
    auto a = node(api::clsids::Float3, "a"), b = node(api::clsids::SRTTransform, "b");
    place(a, 1, 2);
    place(b, 5, 6);
    connect(out(a), plug(b, "scale"));
    // The copies go into another graph than the originals, so the test can tell the two apart by
    // container and see that the originals stay where they were.
    auto target = container("target");
    // Just `b` is selected, so that the undo can be seen to restore this selection and not the set
    // of copied items.
    controller.state->selection = item_set{item(b)};
    gesture([&] { duplicate_nodes(controller, target, item_set{item(a), item(b)}); });
    ASSERT_EQ(target->nodes().size(), 2u);
    auto copy_a = named(target, "a"), copy_b = named(target, "b");
    ASSERT_TRUE(copy_a && copy_b);
    EXPECT_NE(copy_a, a);
    // Only x is shifted: `a` goes from (1, 2) to (11, 2), and `b` from x 5 to x 15.
    EXPECT_EQ(position(copy_a)[0], 11.0f);
    EXPECT_EQ(position(copy_a)[1], 2.0f);
    EXPECT_EQ(position(copy_b)[0], 15.0f);
    // A connection between two copied nodes is copied as well, and it links the copies to each
    // other.
    EXPECT_TRUE(feeds(copy_a, copy_b, "scale"));
    EXPECT_EQ(selected(), (item_set{item(copy_a), item(copy_b)}));
    EXPECT_EQ(root->nodes().count(a), 1u);
    EXPECT_EQ(position(a)[0], 1.0f);
    controller.commands.undo();
    EXPECT_TRUE(target->nodes().empty());
    EXPECT_EQ(selected(), item_set{item(b)});
}

TEST(instance_fields, AllTwentyTwoMustConvert)
{
    // Fields 0 to 2 are the whole-number counts and fields 3 to 21 are the 19 numbers, 22 in all.
    // The cases below replace one field at a time by this index.
    std::vector<std::string> defaults{"1", "1", "1"};
    for (const char* value : {"0", "0", "0", "1", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "1", "1", "1", "0"})
        defaults.push_back(value);
    struct case_t {
        const char* name;
        std::size_t field;
        const char* text;
        bool accepted;
    };
    // The whole text of a field must convert: "1x" fails although it starts with a number. Counts
    // must be whole and fit 32 bits, and "inf" and "nan" are refused although common number
    // parsers read them.
    const case_t cases[] = {
        {"the dialog's defaults", 0, "1", true},
        {"a count with a fraction", 1, "2.5", false},
        {"an empty count", 2, "", false},
        {"a count beyond 32 bits", 0, "99999999999", false},
        {"a negative number", 6, "-3.25", true},
        {"a number with trailing text", 7, "1x", false},
        {"an infinite number", 21, "inf", false},
        {"not a number", 12, "nan", false},
    };
    for (const case_t& c : cases) {
        auto texts = defaults;
        texts[c.field] = c.text;
        instance_grid_t grid;
        // Sevens differ from every default, so they reveal a partial write. When field 21 is
        // refused, the counts before it were all valid, yet the grid must still hold 7.
        grid.count = {{7, 7, 7}};
        EXPECT_EQ(parse_instance_fields(texts, grid), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(grid.count[0], 7) << c.name; // left as it was
        }
    }
    instance_grid_t grid;
    auto texts = defaults;
    // Field 6 is the first component of the translation delta and field 21, the last, is the scale
    // variance. Checking both ends guards the order in which texts are assigned to the grid.
    texts[6] = "-3.25";
    texts[21] = "0.5";
    ASSERT_TRUE(parse_instance_fields(texts, grid));
    EXPECT_EQ(grid.translation_delta[0], -3.25);
    EXPECT_EQ(grid.scale_variance, 0.5);
    // Every text here converts, but 21 is one short of the 22 needed, so the number of fields is
    // checked too.
    EXPECT_FALSE(parse_instance_fields(std::vector<std::string>(21, "1"), grid));
}

// Sets up a drop from one graph into another: `dropped` starts in `library`, while `target`,
// `other` and `source` stand in the root graph. Nothing is connected yet; tests that need a fed
// plug connect `source` themselves.
struct move_into_container_test : graph_operations_test {
    void SetUp() override
    {
        graph_operations_test::SetUp();
        target = node(api::clsids::SRTTransform, "target");
        place(target, 10, 20);
        other = node(api::clsids::SRTTransform, "other");
        source = node(api::clsids::Float3, "source");
        place(source, -5, -6);
        library = container("library");
        dropped = node(api::clsids::Float3, "dropped", library);
        place(dropped, 100, 100);
    }
    void drop(bool control, const vector2f& jitter = vector2f{{0, 0}})
    {
        // Runs without `gesture` because the move makes an undo step of its own. The default
        // jitter of zero keeps the resulting positions exact.
        move_into_container(controller, control, item_set{item(dropped)}, out(dropped), plug(target, "scale"), jitter);
    }
    iptr<GraphEditor::i_node_t> target, other, source, dropped;
    iptr<GraphEditor::i_graph_t> library;
};

TEST_F(move_into_container_test, AnUnconnectedPlugTakesTheNodeBelowItsOwner)
{
    drop(false);
    EXPECT_EQ(root->nodes().count(dropped), 1u);
    EXPECT_TRUE(feeds(dropped, target, "scale"));
    EXPECT_EQ(position(dropped)[0], 10.0f);
    // With no source to stand beside, the node goes 3 further in y than the target: from (10, 20)
    // to (10, 23).
    EXPECT_EQ(position(dropped)[1], 23.0f);
    EXPECT_EQ(selected(), (item_set{item(target), item(dropped)}));
    EXPECT_EQ(controller.undo_steps(), 1u);
    EXPECT_EQ(controller.count(GraphEditor::iids::i_focus_event_t), 1u);
    // One undo has to reverse the connection, the position and the change of graph together,
    // putting the node back into `library` at x 100.
    controller.commands.undo();
    EXPECT_EQ(library->nodes().count(dropped), 1u);
    EXPECT_EQ(position(dropped)[0], 100.0f);
    EXPECT_FALSE(feeds(dropped, target, "scale"));
}

TEST_F(move_into_container_test, AFedPlugHandsItsSourcesInputsOver)
{
    // One source feeds two plugs, which is what makes the control key matter. Without it the
    // dropped node takes over both connections; with it only the target's, and `other` keeps its
    // source.
    connect(out(source), plug(target, "scale"));
    connect(out(source), plug(other, "scale"));
    struct case_t {
        bool control;
        bool feeds_other;
    };
    for (const case_t& c : {case_t{false, true}, case_t{true, false}}) {
        SCOPED_TRACE(c.control);
        drop(c.control, vector2f{{0.25f, -0.5f}});
        EXPECT_FALSE(feeds(source, target, "scale"));
        EXPECT_TRUE(feeds(dropped, target, "scale"));
        EXPECT_EQ(feeds(dropped, other, "scale"), c.feeds_other);
        EXPECT_EQ(feeds(source, other, "scale"), !c.feeds_other);
        // beside the one source, in its row moved by the jitter, and clear of it: the source stays
        const GraphEditor::box2f beside = iface::query<GraphEditor::i_shape_t>(source)->bounds();
        const GraphEditor::box2f own = iface::query<GraphEditor::i_shape_t>(dropped)->bounds();
        // The y is the source's plus the jitter: -6 + -0.5 = -6.5. The x jitter of 0.25 does not
        // show, because keeping clear of the source sets the left edge 1 unit past the source's
        // right edge.
        EXPECT_EQ(position(dropped)[1], -6.5f);
        EXPECT_NEAR(own.min_x, beside.max_x + 1.0f, 1e-4f);
        // The second case needs both connections to the source again, and the dropped node back in
        // its library.
        controller.commands.undo();
        EXPECT_TRUE(feeds(source, target, "scale"));
        EXPECT_TRUE(feeds(source, other, "scale"));
        EXPECT_EQ(position(dropped)[0], 100.0f);
    }
}

TEST(model_files, TheExtensionChoosesTheImporter)
{
    struct case_t {
        const char* file;
        model_importer importer;
    };
    // Covers upper and lower case, formats that the file dialog reaches through "All files" alone,
    // and names without an extension. A dot in a directory name does not count, so
    // "dir.obj/no_extension" has no importer.
    const case_t cases[] = {
        {"MODEL.FBX", model_importer::assimp}, {"model.fbx", model_importer::assimp},
        {"a.lxo", model_importer::assimp},     {"a.blend", model_importer::assimp},
        {"a.lwo", model_importer::assimp},     {"a.lws", model_importer::assimp},
        {"a.x", model_importer::assimp},       {"house.3DM", model_importer::rhino},
        {"house.skp", model_importer::sketchup}, {"notes.txt", model_importer::none},
        {"no_extension", model_importer::none}, {"dir.obj/no_extension", model_importer::none},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(model_importer_for(file_extension(c.file)), c.importer) << c.file;
    EXPECT_EQ(file_extension("archive.tar.gz"), ".gz");
    EXPECT_EQ(file_extension("dir.obj/no_extension"), "");
}

TEST_F(graph_operations_test, AModelJoinsTheOneSceneOfItsGraph)
{
    auto scene = node(api::clsids::Scene, "scene");
    auto made = [&] {
        return make_graph_node(iface::query<iface::i_unknown_t>(root), registry, api::clsids::SurfaceInstance, "model",
                               vector2f{{0, 0}});
    };
    const vector2f at{{0, 0}};
    iptr<GraphEditor::i_node_t> model;
    gesture([&] {
        // The maker ignores the graph and position it is offered and keeps a pointer to the node
        // it returns, so that the test can look for this very node afterwards.
        add_model_node(controller, "model.obj", root, at, [&](auto&&...) { return model = made(); });
        // Read inside the gesture, while the commands are still being collected; once it ends they
        // form a single undo step.
        EXPECT_EQ(controller.state->commands.size(), 3u);
    });
    EXPECT_EQ(root->nodes().count(model), 1u);
    EXPECT_TRUE(feeds(model, scene, "instances"));
    EXPECT_EQ(selected(), item_set{item(model)});

    // With two scenes there is no single one to feed, so the model is still added to the shown
    // graph but stays unconnected.
    node(api::clsids::Scene, "second scene");
    gesture([&] { add_model_node(controller, "model.obj", root, at, [&](auto&&...) { return model = made(); }); });
    EXPECT_EQ(root->nodes().count(model), 1u);
    EXPECT_FALSE(feeds(model, scene, "instances")); // two scenes: no connection
    EXPECT_EQ(controller.undo_steps(), 2u);
}

TEST_F(graph_operations_test, AFailingImporterAddsNothingAndSaysSo)
{
    auto a = node(api::clsids::Float3, "a");
    controller.state->selection = item_set{item(a)};
    const node_set before = root->nodes();
    // The return types are written out because a lambda that does nothing but throw would be
    // deduced to return void, which does not fit the function types the operations take.
    const auto fail_node = []() -> iptr<GraphEditor::i_node_t> { throw std::runtime_error("bad file"); };
    const auto fail_command = []() -> iptr<iface::i_command_t> { throw std::runtime_error("bad file"); };
    const auto fail_format = []() -> iptr<GraphEditor::i_node_t> { throw unrecognized_format(); };
    // Four failures share one gesture, and each must return normally for the next to run. Together
    // they must leave no undo step and keep the selection of `a`.
    gesture([&] {
        add_file_node(controller, root, fail_node);
        add_model_node(controller, "/models/cut.3dm", root, vector2f{{0, 0}}, [&](auto&&...) { return fail_node(); });
        // An unrecognized format is reported with its own text, without the path that other model
        // failures name.
        add_model_node(controller, "/models/other.qvt", root, vector2f{{0, 0}}, [&](auto&&...) { return fail_format(); });
        add_file_command(controller, root, fail_command);
    });
    EXPECT_EQ(root->nodes(), before);
    EXPECT_EQ(selected(), item_set{item(a)});
    EXPECT_EQ(controller.undo_steps(), 0u);
    // a model names its file and the reader's reason, as File > Import does; the other files say no more
    using shown = std::pair<std::string, std::string>;
    EXPECT_EQ(controller.messages, (std::vector<shown>{{"File format not supported", "Message"},
                                                       {"Can't open file: /models/cut.3dm\nbad file", "Message"},
                                                       {"Unrecongnized file format", "Message"},
                                                       {"File format not supported", "Message"}}));

    // a command that fails after the node was added takes the addition back
    controller.messages.clear();
    auto scene = node(api::clsids::Scene, "scene");
    gesture([&] {
        add_model_node(controller, "wrong.obj", root, vector2f{{0, 0}}, [&](auto&&...) {
            // an output the scene's instances refuse: the connection throws after the add
            return make_graph_node(iface::query<iface::i_unknown_t>(root), registry, api::clsids::Float3, "wrong",
                                   vector2f{{0, 0}});
        });
    });
    EXPECT_EQ(root->nodes().size(), before.size() + 1); // the scene only
    EXPECT_EQ(controller.messages.size(), 1u);
    EXPECT_TRUE(core_of(scene)->find_plug("instances")->connections().empty());

    // A good file after the failures shows that taking back a half-done import leaves the
    // controller usable. The graph then holds `a`, the scene and the image, which is two more than
    // at the start.
    gesture([&] {
        add_file_node(controller, root, [&] {
            return make_graph_node(iface::query<iface::i_unknown_t>(root), registry, api::clsids::Float3, "image",
                                   vector2f{{0, 0}});
        });
    });
    EXPECT_EQ(root->nodes().size(), before.size() + 2);
    EXPECT_EQ(selected().size(), 1u);
}

TEST_F(graph_operations_test, TheBreadcrumbNamesTheGraphsDownToTheShownOne)
{
    auto lights = container("Lights");
    auto inner = container("Lamps", lights);
    auto unnamed = container("x", lights);
    // Without a name a graph appears in the path as "Project", even when it lies inside another
    // container.
    iface::query<iface::i_unknown_map_t>(unnamed)->set("name", nullptr);
    struct case_t {
        iptr<GraphEditor::i_graph_t> shown;
        const char* path;
    };
    const case_t cases[] = {
        {nullptr, "/"},
        {root, "/Project/"},
        {lights, "/Project/Lights/"},
        {inner, "/Project/Lights/Lamps/"},
        {unnamed, "/Project/Lights/Project/"},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(graph_path(c.shown), c.path);
    // a graph stored as its own owner is named once
    auto loop = container("Loop");
    // Following the owners up from here would not end by itself, as the container leads back to
    // itself. The path has to stop there, and so it lacks the "/Project" part of the root.
    iface::query<GraphEditor::i_item_t>(loop)->set_owner(iface::query<GraphEditor::i_item_t>(loop));
    EXPECT_EQ(graph_path(loop), "/Loop/");
    // Gives the container its real owner back, so the fixture is not torn down with a graph that
    // owns itself.
    iface::query<GraphEditor::i_item_t>(loop)->set_owner(iface::query<GraphEditor::i_item_t>(root));
}

} // namespace
} // namespace dorevezuvi
