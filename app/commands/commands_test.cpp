// The command manager, groups, application events and the structural graph commands on a real core build.
#include "app/commands/graph_commands.h"

#include <functional>
#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "app/GraphEditor/graph.h"
#include "app/commands/commands_testing.h"
#include "app/commands/core_library_testing.h"
#include "core/api/ids.h"
#include "core/api/mesh.h"
#include "object_model/object.h"

namespace dorevezuvi {
namespace {

using iface::iptr;
using namespace testing;

// A command that appends its name to a log, and throws on do when told to.
struct logged_command_t final : command_t {
    logged_command_t(command_host_t* host, std::string name, std::vector<std::string>& log, bool throws = false)
        : command_t(host), name(std::move(name)), log(log), throws(throws)
    {
    }
    void execute() override
    {
        if (throws || (fails && fails->first))
            throw std::runtime_error("refused");
        log.push_back("+" + name);
        if (while_done)
            while_done();
    }
    void undo() override
    {
        if (fails && fails->second)
            throw std::runtime_error("refused");
        log.push_back("-" + name);
        if (while_undone)
            while_undone();
    }
    std::string name;
    std::vector<std::string>& log;
    bool throws;
    const std::pair<bool, bool>* fails = nullptr; // whether do and whether undo throw, when set
    std::function<void()> while_done, while_undone; // run at the end of do and of undo
};

struct commands_test : ::testing::Test {
    host_t host;
    command_manager_t manager{host};
    std::vector<std::string> log;

    iptr<iface::i_command_t> logged(const std::string& name, bool throws = false)
    {
        return make_app_command<logged_command_t>(&host, name, log, throws);
    }
    static logged_command_t& as_logged(const iptr<iface::i_command_t>& command)
    {
        return static_cast<logged_command_t&>(*command);
    }
    using stack_t = std::vector<iptr<iface::i_command_t>>;
};

TEST_F(commands_test, StacksFollowDoUndoRedo)
{
    auto a = logged("a"), b = logged("b"), c = logged("c");
    for (const auto& command : {a, b, c})
        manager.execute_and_push(command);
    manager.undo();
    manager.undo();
    manager.redo();
    EXPECT_EQ(manager.undo_stack(), (std::vector<iptr<iface::i_command_t>>{a, b}));
    EXPECT_EQ(manager.redo_stack(), (std::vector<iptr<iface::i_command_t>>{c}));
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "+c", "-c", "-b", "+b"}));
    manager.execute_and_push(logged("d"));
    EXPECT_TRUE(manager.redo_stack().empty());
    // every run refreshes the views through the controller's handler
    EXPECT_EQ(host.count(GraphEditor::iids::i_refresh_event_t), 7u);
    // each application command ran inside one bracket, closed again
    EXPECT_EQ(host.root.brackets, 7);
    EXPECT_EQ(host.root.depth, 0);
    manager.clear();
    EXPECT_TRUE(manager.undo_stack().empty());
    manager.undo(); // nothing to undo: nothing happens
    EXPECT_EQ(host.count(GraphEditor::iids::i_refresh_event_t), 7u);
}

TEST_F(commands_test, PushRecordsWithoutRunningAgain)
{
    auto a = logged("a");
    manager.execute(a);
    manager.push(a);
    EXPECT_EQ(log, (std::vector<std::string>{"+a"}));
    EXPECT_EQ(manager.undo_stack().size(), 1u);
}

TEST_F(commands_test, FailingCommandLeavesStacksAndEnginesAlone)
{
    manager.execute_and_push(logged("a"));
    manager.undo();
    const std::size_t refreshes = host.count(GraphEditor::iids::i_refresh_event_t);
    EXPECT_THROW(manager.execute_and_push(logged("bad", true)), std::runtime_error);
    EXPECT_EQ(manager.undo_stack().size(), 0u);
    EXPECT_EQ(manager.redo_stack().size(), 1u); // not emptied
    EXPECT_EQ(host.root.depth, 0);              // the bracket closed
    EXPECT_EQ(host.count(GraphEditor::iids::i_refresh_event_t), refreshes);
}

// An undo or a redo that throws leaves both stacks as they were and sends no refresh; once the command
// goes through again, every command before and after it is undone and redone in order.
TEST_F(commands_test, AnUndoOrRedoThatThrowsLeavesTheStacksUsableAndNothingLost)
{
    std::pair<bool, bool> fails{false, false};
    auto a = logged("a"), b = logged("b"), c = logged("c");
    as_logged(b).fails = &fails;
    for (const auto& command : {a, b, c})
        manager.execute_and_push(command);
    manager.undo();
    const std::size_t refreshes = host.count(GraphEditor::iids::i_refresh_event_t);
    fails = {false, true};
    EXPECT_THROW(manager.undo(), std::runtime_error);
    EXPECT_THROW(manager.undo(), std::runtime_error);
    EXPECT_EQ(manager.undo_stack(), (stack_t{a, b}));
    EXPECT_EQ(manager.redo_stack(), (stack_t{c}));
    EXPECT_EQ(host.count(GraphEditor::iids::i_refresh_event_t), refreshes);
    EXPECT_EQ(host.root.depth, 0);

    fails = {false, false};
    manager.undo();
    manager.undo();
    EXPECT_EQ(manager.redo_stack(), (stack_t{c, b, a}));
    fails = {true, false};
    manager.redo();
    EXPECT_THROW(manager.redo(), std::runtime_error);
    EXPECT_EQ(manager.undo_stack(), (stack_t{a}));
    EXPECT_EQ(manager.redo_stack(), (stack_t{c, b}));
    fails = {false, false};
    manager.redo();
    manager.redo();
    EXPECT_EQ(manager.undo_stack(), (stack_t{a, b, c}));
    EXPECT_TRUE(manager.redo_stack().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "+c", "-c", "-b", "-a", "+a", "+b", "+c"}));
}

// A panel that records a command of its own while an undo or a redo runs (a tree that takes the removal of
// its marked row for a click) records nothing: its command is taken back at once, the command undone or
// redone is the one that moves between the stacks, and the redo stack keeps what it held. The panel's fault
// is logged with its command's class and handed to the mended-fault hook, which fails the test elsewhere.
TEST_F(commands_test, ACommandRecordedWhileAnUndoOrRedoRunsIsTakenBack)
{
    static std::vector<std::string> told;
    told.clear();
    const struct hook_t {
        mended_fault_hook_t replaced = set_mended_fault_hook([](const std::string& text) { told.push_back(text); });
        ~hook_t() { set_mended_fault_hook(replaced); }
    } hook;
    auto a = logged("a"), b = logged("b"), c = logged("c");
    for (const auto& command : {a, b, c})
        manager.execute_and_push(command);
    manager.undo();
    std::function<void()> panel = [&] { manager.execute_and_push(logged("panel")); };
    as_logged(b).while_undone = panel;
    log.clear();
    manager.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"-b", "+panel", "-panel"}));
    EXPECT_EQ(manager.undo_stack(), (stack_t{a}));
    EXPECT_EQ(manager.redo_stack(), (stack_t{c, b}));
    EXPECT_EQ(host.root.depth, 0);
    ASSERT_EQ(host.logged.size(), 1u);
    EXPECT_EQ(host.logged[0].rfind("Commands: a command recorded while an undo or a redo ran was taken back: ", 0), 0u)
        << host.logged[0];
    EXPECT_NE(host.logged[0].find("logged_command_t"), std::string::npos) << host.logged[0];
    EXPECT_EQ(told, host.logged);
    // the same during a redo
    as_logged(b).while_undone = nullptr;
    as_logged(c).while_done = panel;
    manager.redo();
    manager.redo();
    EXPECT_EQ(manager.undo_stack(), (stack_t{a, b, c}));
    EXPECT_TRUE(manager.redo_stack().empty());
    EXPECT_EQ(host.logged.size(), 2u);
    EXPECT_EQ(told, host.logged);
    // outside an undo or a redo a panel's command is recorded as ever
    manager.execute_and_push(logged("d"));
    EXPECT_EQ(manager.undo_stack().size(), 4u);
    EXPECT_EQ(host.logged.size(), 2u);
}

TEST_F(commands_test, GroupsRunInOrderAndRollBack)
{
    auto group = make_app_command<multi_command_t>(&host, std::vector<iptr<iface::i_command_t>>{logged("a"), logged("b"), logged("c")});
    manager.execute_and_push(group);
    manager.undo();
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "+c", "-c", "-b", "-a"}));
    EXPECT_EQ(host.root.brackets, 2); // one bracket for the whole group each time
    log.clear();
    auto failing = make_app_command<multi_command_t>(&host, std::vector<iptr<iface::i_command_t>>{logged("a"), logged("b"), logged("c", true)});
    EXPECT_THROW(manager.execute(failing), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "-b", "-a"})); // nothing left applied
    log.clear();
    auto empty = make_app_command<multi_command_t>(&host, std::vector<iptr<iface::i_command_t>>{});
    empty->execute();
    empty->undo();
    EXPECT_TRUE(log.empty());
}

// A structural command's recorded sub-commands undone when one of them throws: those undone before it are
// done again, so that nothing is left half undone.
TEST_F(commands_test, RecordedCommandsThatFailPartWayThroughAnUndoAreDoneAgain)
{
    const std::pair<bool, bool> undo_fails{false, true};
    recorded_commands_t recorded;
    auto b = logged("b");
    as_logged(b).fails = &undo_fails;
    for (const auto& command : {logged("a"), b, logged("c")})
        recorded.run(command);
    log.clear();
    EXPECT_THROW(recorded.undo(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"-c", "+c"}));
}

TEST_F(commands_test, ObjectsAnswerOnlyTheirInterfaces)
{
    auto command = logged("a");
    iptr<iface::i_unknown_t> answer;
    EXPECT_FALSE(command->query_interface(iface::i_unknown_t::iid, answer.slot()));
    EXPECT_TRUE(command->query_interface(iids::i_command_t, answer.slot()));
    iptr<iface::i_event_t> event(static_cast<iface::i_event_t*>(new file_opened_event_t));
    EXPECT_FALSE(event->query_interface(iface::i_unknown_t::iid, answer.slot()));
    EXPECT_TRUE(event->query_interface(iids::i_event_t, answer.slot()));
    EXPECT_TRUE(event->query_interface(iids::i_file_opened_event_t, answer.slot()));
    EXPECT_FALSE(event->query_interface(iids::i_file_new_event_t, answer.slot()));
}

// --- structural commands on wrapped core nodes

struct graph_commands_test : ::testing::Test, graph_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
};

TEST_F(graph_commands_test, DeleteNodeRecordsItsDisconnectionsAndReplaysThem)
{
    // a transform fed on three inputs and feeding one
    auto target = node(api::clsids::SRTTransform, "target");
    auto scale = node(api::clsids::Float3, "scale"), rotation = node(api::clsids::Float3, "rotation");
    auto translation = node(api::clsids::Float3, "translation"), child = node(api::clsids::SRTTransform, "child");
    const std::pair<iptr<GraphEditor::i_node_t>, const char*> inputs[] = {
        {scale, "scale"}, {rotation, "rotation"}, {translation, "translation"}};
    for (const auto& [source, name] : inputs)
        manager.execute_and_push(make_app_command<safe_connect_command_t>(&host, out(source), plug(target, name)));
    manager.execute_and_push(make_app_command<safe_connect_command_t>(&host, out(target), plug(child, "parent")));
    ASSERT_EQ(root->edges().size(), 4u);
    const GraphEditor::edge_set edges = root->edges();

    auto remove = make_app_command<delete_node_command_t>(&host, target);
    manager.execute_and_push(remove);
    EXPECT_EQ(root->nodes().count(target), 0u);
    EXPECT_TRUE(root->edges().empty());
    EXPECT_FALSE(feeds(target, child, "parent"));
    EXPECT_FALSE(feeds(scale, target, "scale"));
    EXPECT_EQ(host.count(GraphEditor::iids::i_node_removed_event_t), 1u);

    manager.undo();
    EXPECT_EQ(root->nodes().count(target), 1u);
    EXPECT_EQ(root->edges(), edges); // the very same edge objects
    EXPECT_TRUE(feeds(target, child, "parent"));
    for (const auto& [source, name] : inputs)
        EXPECT_TRUE(feeds(source, target, name)) << name;

    manager.redo();
    EXPECT_TRUE(root->edges().empty());
    manager.undo();
    EXPECT_EQ(root->edges(), edges);
}

TEST_F(graph_commands_test, SafeConnectGivesTheOldConnectionBack)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    auto target = node(api::clsids::SRTTransform, "target");
    manager.execute_and_push(make_app_command<safe_connect_command_t>(&host, out(a), plug(target, "parent")));
    const auto old_edge = *root->edges().begin();
    manager.execute_and_push(make_app_command<safe_connect_command_t>(&host, plug(target, "parent"), out(b)));
    EXPECT_TRUE(feeds(b, target, "parent"));
    EXPECT_FALSE(feeds(a, target, "parent"));
    ASSERT_EQ(root->edges().size(), 1u);
    EXPECT_EQ((*root->edges().begin())->from_point(), out(b));
    manager.undo();
    EXPECT_TRUE(feeds(a, target, "parent"));
    EXPECT_FALSE(feeds(b, target, "parent"));
    EXPECT_EQ(root->edges(), (GraphEditor::edge_set{old_edge}));
}

TEST_F(graph_commands_test, ConnectCommandUndoRestoresWhatItReplaced)
{
    auto a = node(api::clsids::SRTTransform, "a"), target = node(api::clsids::SRTTransform, "target");
    auto core_target = iface::query<api::i_node1_t>(target);
    auto parent = core_target->find_plug("parent");
    const auto before = parent->connections(); // the plug's default source
    manager.execute_and_push(make_app_command<connect_command_t>(&host, out(a), plug(target, "parent")));
    EXPECT_TRUE(feeds(a, target, "parent"));
    manager.undo();
    EXPECT_FALSE(feeds(a, target, "parent"));
    EXPECT_TRUE(parent->connections() == before);
    EXPECT_TRUE(root->edges().empty());
}

TEST_F(graph_commands_test, RefusedConnectionChangesNothing)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    manager.execute_and_push(make_app_command<connect_command_t>(&host, out(a), plug(b, "parent")));
    // b feeding a closes a cycle
    EXPECT_THROW(manager.execute_and_push(make_app_command<connect_command_t>(&host, out(b), plug(a, "parent"))),
                 std::runtime_error);
    EXPECT_EQ(root->edges().size(), 1u);
    EXPECT_FALSE(feeds(b, a, "parent"));
    EXPECT_EQ(manager.undo_stack().size(), 1u);
    EXPECT_EQ(host.root.depth, 0);
}

// A disconnection of two points that no edge joins, though the core connects them, throws "Edge not found"
// and leaves the core's connection: the command changes nothing when it fails.
TEST_F(graph_commands_test, ADisconnectionWithoutItsEdgeLeavesTheConnection)
{
    auto a = node(api::clsids::SRTTransform, "a"), target = node(api::clsids::SRTTransform, "target");
    core_of(target)->connect(core_of(target)->find_plug("parent"), core_of(a));
    ASSERT_TRUE(feeds(a, target, "parent"));
    try {
        manager.execute_and_push(make_app_command<disconnect_command_t>(&host, out(a), plug(target, "parent")));
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Edge not found");
    }
    EXPECT_TRUE(feeds(a, target, "parent"));
    EXPECT_TRUE(manager.undo_stack().empty());
}

// A step whose recorded edge can no longer be put back (it lost its graph) or taken away (its graph lost it)
// throws and leaves the graph, the core's connections and both stacks as they were before the step; once
// the edge is whole again the same step goes through, and the step before it is undone as ever.
TEST_F(graph_commands_test, AStepWhoseRecordedEdgeFailsChangesNothingAndGoesThroughOnceTheEdgeIsWhole)
{
    using edge_t = iptr<GraphEditor::i_edge_t>;
    const auto without_graph = [](const edge_t& edge, bool broken, const iptr<GraphEditor::i_graph_t>& graph) {
        iface::query<GraphEditor::i_item_t>(edge)->set_owner(broken ? nullptr : iface::query<GraphEditor::i_item_t>(graph));
    };
    const auto out_of_graph = [](const edge_t& edge, bool broken, const iptr<GraphEditor::i_graph_t>& graph) {
        if (broken)
            graph->remove_edge(edge);
        else
            graph->add_edge(edge);
    };
    using command_maker_t = std::function<iptr<iface::i_command_t>(graph_commands_test&, const iptr<GraphEditor::i_node_t>&,
                                                                   const iptr<GraphEditor::i_node_t>&)>;
    const struct {
        const char* what;
        command_maker_t command; // pushed after the connection of a to b; none: the connection itself
        bool redo;               // whether the step that fails is a redo, else an undo
        std::function<void(const edge_t&, bool, const iptr<GraphEditor::i_graph_t>&)> break_edge;
    } rows[] = {
        {"a deleted node given back",
         [](graph_commands_test& t, const auto&, const auto& b) { return make_app_command<delete_node_command_t>(&t.host, b); },
         false, without_graph},
        {"a deleted input given back",
         [](graph_commands_test& t, const auto&, const auto& b) {
             return make_app_command<delete_cp_command_t>(&t.host, plug(b, "parent"));
         },
         false, without_graph},
        {"a connection done again", nullptr, true, without_graph},
        {"a disconnection done again",
         [](graph_commands_test& t, const auto& a, const auto& b) {
             return make_app_command<disconnect_command_t>(&t.host, plug(b, "parent"), out(a));
         },
         true, out_of_graph},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        manager.clear();
        auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
        auto parent = core_of(b)->find_plug("parent");
        manager.execute_and_push(make_app_command<connect_command_t>(&host, out(a), plug(b, "parent")));
        ASSERT_EQ(out(a)->outer_edges().size(), 1u);
        const edge_t edge = *out(a)->outer_edges().begin();
        if (row.command)
            manager.execute_and_push(row.command(*this, a, b));
        if (row.redo)
            manager.undo();
        // what the graph and the core hold, with the sources of b's "parent" by identity
        const auto state = [&] {
            std::set<const void*> sources;
            for (const auto& source : parent->connections())
                sources.insert(source.get());
            return std::tuple{root->nodes().count(b), root->edges().count(edge), b->top_connection_points().size(),
                              out(a)->outer_edges().size(), sources};
        };
        const auto stacks = std::pair{manager.undo_stack(), manager.redo_stack()};
        row.break_edge(edge, true, root);
        const auto before = state();
        EXPECT_THROW(row.redo ? manager.redo() : manager.undo(), std::runtime_error);
        EXPECT_EQ(state(), before) << "after the step failed";
        EXPECT_EQ(std::pair(manager.undo_stack(), manager.redo_stack()), stacks);
        EXPECT_EQ(host.root.depth, 0);

        row.break_edge(edge, false, root);
        const auto whole = state();
        ASSERT_NO_THROW(row.redo ? manager.redo() : manager.undo());
        EXPECT_NE(state(), whole) << "the step changed nothing";
        EXPECT_EQ(manager.undo_stack().size(), stacks.first.size() + (row.redo ? 1 : -1));
        while (!manager.undo_stack().empty())
            ASSERT_NO_THROW(manager.undo());
        EXPECT_FALSE(feeds(a, b, "parent")) << "after every step was undone";
        EXPECT_EQ(root->edges().count(edge), 0u);
    }
}

// A first deletion of an output that fails part-way, on its second edge that its graph lost, gives back the
// edge it took away first, with the core's connection.
TEST_F(graph_commands_test, ADeletedOutputWhoseSecondEdgeFailsGivesTheFirstBack)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    auto c = node(api::clsids::SRTTransform, "c");
    for (const auto& target : {b, c})
        manager.execute_and_push(make_app_command<connect_command_t>(&host, out(a), plug(target, "parent")));
    ASSERT_EQ(out(a)->outer_edges().size(), 2u);
    const GraphEditor::edge_set edges = out(a)->outer_edges();
    root->remove_edge(*std::next(edges.begin())); // the one the deletion reaches second
    const auto in_graph = root->edges();
    EXPECT_THROW(manager.execute_and_push(make_app_command<delete_cp_command_t>(&host, out(a))), std::runtime_error);
    EXPECT_TRUE(a->has_bottom_connection_point(out(a)));
    EXPECT_EQ(out(a)->outer_edges(), edges);
    EXPECT_EQ(root->edges(), in_graph);
    EXPECT_TRUE(feeds(a, b, "parent"));
    EXPECT_TRUE(feeds(a, c, "parent"));
    EXPECT_EQ(manager.undo_stack().size(), 2u);
}

TEST_F(graph_commands_test, RefusedSafeConnectGivesTheOldEdgeBack)
{
    // x feeds t; t feeds u; putting u on t's "parent" would close a cycle
    auto x = node(api::clsids::SRTTransform, "x"), t = node(api::clsids::SRTTransform, "t");
    auto u = node(api::clsids::SRTTransform, "u");
    manager.execute_and_push(make_app_command<safe_connect_command_t>(&host, out(x), plug(t, "parent")));
    manager.execute_and_push(make_app_command<safe_connect_command_t>(&host, out(t), plug(u, "parent")));
    const auto edges = root->edges();
    EXPECT_THROW(manager.execute_and_push(make_app_command<safe_connect_command_t>(&host, out(u), plug(t, "parent"))),
                 std::runtime_error);
    EXPECT_TRUE(feeds(x, t, "parent"));
    EXPECT_FALSE(feeds(u, t, "parent"));
    EXPECT_EQ(root->edges(), edges);
    EXPECT_EQ(manager.undo_stack().size(), 2u);
}

TEST_F(graph_commands_test, DeletingANodeOutsideItsGraphLeavesItsConnections)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    manager.execute_and_push(make_app_command<connect_command_t>(&host, out(a), plug(b, "parent")));
    root->remove_node(b); // still owned by the graph, no longer in it
    const auto edges = root->edges();
    EXPECT_THROW(manager.execute_and_push(make_app_command<delete_node_command_t>(&host, b)), std::runtime_error);
    EXPECT_TRUE(feeds(a, b, "parent"));
    EXPECT_EQ(root->edges(), edges);
}

TEST_F(graph_commands_test, DisconnectAndDeletePoint)
{
    auto a = node(api::clsids::SRTTransform, "a"), b = node(api::clsids::SRTTransform, "b");
    manager.execute_and_push(make_app_command<connect_command_t>(&host, out(a), plug(b, "parent")));
    manager.execute_and_push(make_app_command<disconnect_command_t>(&host, plug(b, "parent"), out(a)));
    EXPECT_FALSE(feeds(a, b, "parent"));
    EXPECT_TRUE(root->edges().empty());
    manager.undo();
    EXPECT_TRUE(feeds(a, b, "parent"));
    EXPECT_EQ(root->edges().size(), 1u);

    auto point = plug(b, "parent");
    manager.execute_and_push(make_app_command<delete_cp_command_t>(&host, point));
    EXPECT_FALSE(b->has_top_connection_point(point));
    EXPECT_TRUE(root->edges().empty());
    manager.undo();
    EXPECT_TRUE(b->has_top_connection_point(point));
    EXPECT_EQ(root->edges().size(), 1u);
    EXPECT_TRUE(feeds(a, b, "parent"));
}

// --- groups refresh each node once, after their last command

// A geometry in two face groups (a second material plug on the instance it feeds) and two instances;
// `updates` counts the scene's updates.
struct group_refresh_test : graph_commands_test {
    void SetUp() override
    {
        graph_commands_test::SetUp();
        geometry = node(api::clsids::TriangleMeshSurface, "geometry");
        const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
        const std::uint32_t triangles[] = {0, 1, 2, 1, 3, 2};
        const std::int32_t groups[] = {0, 1};
        iface::query<api::i_triangle_mesh_t>(geometry)->set_mesh_data(4, positions, 12, nullptr, 12, nullptr, 8, 2,
                                                                       triangles, 12, 2, groups, 4);
        scene = node(api::clsids::Scene, "scene");
        for (auto& instance : instances)
            instance = node(api::clsids::SurfaceInstance, "instance");
        core_of(scene)->update(nullptr, false);
        core_of(scene)->add_observer([this] {
            ++updates;
            instances_at_update = core_of(scene)->find_plug("instances")->connections().size();
        });
    }
    // geometry on both instances, both instances into the scene
    std::vector<iptr<iface::i_command_t>> connections()
    {
        std::vector<iptr<iface::i_command_t>> made;
        for (const auto& instance : instances) {
            made.push_back(make_app_command<connect_command_t>(&host, out(geometry), plug(instance, "geometry")));
            made.push_back(make_app_command<connect_command_t>(&host, out(instance), plug(scene, "instances")));
        }
        return made;
    }
    // The instance's input points match its plugs, as its last update left them.
    bool in_step(std::size_t instance) const
    {
        std::set<std::int32_t> plugs, held;
        for (const auto& entry : core_of(instances[instance])->plugs())
            plugs.insert(entry.first);
        for (const auto& entry : points(instance))
            held.insert(entry.first);
        return plugs == held;
    }
    std::map<std::int32_t, point_t> points(std::size_t instance) const
    {
        const auto& held = instances[instance]->top_connection_points();
        return {held.begin(), held.end()};
    }

    iptr<GraphEditor::i_node_t> geometry, scene, instances[2];
    int updates = 0;
    std::size_t instances_at_update = 0;
};

TEST_F(group_refresh_test, GroupUpdatesTheSceneOnceAfterAllItsConnections)
{
    const std::size_t before = points(0).size();
    // the group nested in another: the outer one alone refreshes
    auto inner = make_app_command<multi_command_t>(&host, connections());
    manager.execute_and_push(make_app_command<multi_command_t>(&host, std::vector<iptr<iface::i_command_t>>{inner}));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(instances_at_update, 2u);
    // the material plugs that the geometry brings have their points, on both instances
    const auto with_materials = points(0);
    EXPECT_EQ(with_materials.size(), before + 1);
    EXPECT_TRUE(in_step(0));
    EXPECT_TRUE(in_step(1));

    manager.undo();
    EXPECT_EQ(points(0).size(), before);
    EXPECT_TRUE(root->edges().empty());
    EXPECT_FALSE(feeds(geometry, instances[1], "geometry"));
    manager.redo();
    EXPECT_EQ(points(0), with_materials); // the very same points
    EXPECT_EQ(root->edges().size(), 4u);
    EXPECT_TRUE(feeds(instances[1], scene, "instances"));
}

TEST_F(group_refresh_test, DisconnectionsInAGroupDropStalePointsOnce)
{
    const std::size_t before = points(0).size();
    manager.execute_and_push(make_app_command<multi_command_t>(&host, connections()));
    const int connected = updates;
    // a material on the first instance's last material plug, then the geometry taken away again
    auto material = node(api::clsids::GenericMaterial, "material");
    const std::int32_t material_index = points(0).rbegin()->first;
    manager.execute_and_push(make_app_command<connect_command_t>(&host, out(material), points(0).at(material_index)));
    const auto edges = root->edges();
    std::vector<iptr<iface::i_command_t>> cuts;
    for (const auto& instance : instances) {
        cuts.push_back(make_app_command<disconnect_command_t>(&host, out(geometry), plug(instance, "geometry")));
        cuts.push_back(make_app_command<disconnect_command_t>(&host, out(instance), plug(scene, "instances")));
    }
    manager.execute_and_push(make_app_command<multi_command_t>(&host, cuts));
    EXPECT_EQ(updates, connected + 1);
    EXPECT_EQ(instances_at_update, 0u);
    // the stale material point went with its edge
    EXPECT_EQ(points(0).size(), before);
    EXPECT_FALSE(points(0).count(material_index));
    EXPECT_TRUE(in_step(0));
    EXPECT_TRUE(root->edges().empty());
    manager.undo();
    EXPECT_EQ(root->edges(), edges);
    EXPECT_EQ(points(0).size(), before + 1);
}

// A group whose undo fails on its first command, undone last, does again what it undid before: the points,
// edges and connections it made stay, the group stays on the undo stack, the error is the command's own,
// and once the command can be undone the same group undoes and redoes as ever.
TEST_F(group_refresh_test, AGroupWhoseUndoFailsPartWayKeepsWhatItMade)
{
    const auto before = points(0);
    auto group = make_app_command<multi_command_t>(&host, connections());
    manager.execute_and_push(group);
    const auto made = std::tuple{points(0), points(1), root->edges()};
    const auto feeding = [&] {
        return std::vector<bool>{feeds(geometry, instances[0], "geometry"), feeds(instances[0], scene, "instances"),
                                 feeds(geometry, instances[1], "geometry"), feeds(instances[1], scene, "instances")};
    };
    ASSERT_EQ(feeding(), std::vector<bool>(4, true));
    // the first connection's edge without its graph: its removal fails after the other three were undone
    const auto edge = iface::query<GraphEditor::i_item_t>(*plug(instances[0], "geometry")->outer_edges().begin());
    edge->set_owner(nullptr);
    const std::size_t refreshes = host.count(GraphEditor::iids::i_refresh_event_t);
    try {
        manager.undo();
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Edge not found");
    }
    EXPECT_EQ(std::tuple(points(0), points(1), root->edges()), made);
    EXPECT_TRUE(in_step(0));
    EXPECT_TRUE(in_step(1));
    EXPECT_EQ(feeding(), std::vector<bool>(4, true));
    EXPECT_EQ(manager.undo_stack(), (std::vector<iptr<iface::i_command_t>>{group}));
    EXPECT_TRUE(manager.redo_stack().empty());
    EXPECT_EQ(host.count(GraphEditor::iids::i_refresh_event_t), refreshes);
    EXPECT_EQ(host.root.depth, 0);

    edge->set_owner(iface::query<GraphEditor::i_item_t>(root));
    manager.undo();
    EXPECT_EQ(points(0), before);
    EXPECT_TRUE(root->edges().empty());
    EXPECT_EQ(feeding(), std::vector<bool>(4, false));
    EXPECT_EQ(manager.redo_stack(), (std::vector<iptr<iface::i_command_t>>{group}));
    manager.redo();
    EXPECT_EQ(std::tuple(points(0), points(1), root->edges()), made);
    EXPECT_EQ(feeding(), std::vector<bool>(4, true));
}

TEST_F(group_refresh_test, FailingGroupLeavesThePointsAsTheyWere)
{
    const auto before = points(0);
    auto commands = connections();
    // an SRT transform is no geometry: refused after the first connections ran
    commands.push_back(make_app_command<connect_command_t>(&host, out(node(api::clsids::SRTTransform, "t")),
                                                            plug(instances[1], "geometry")));
    EXPECT_THROW(manager.execute_and_push(make_app_command<multi_command_t>(&host, commands)), std::runtime_error);
    EXPECT_EQ(points(0), before);
    EXPECT_TRUE(root->edges().empty());
    EXPECT_FALSE(feeds(geometry, instances[0], "geometry"));
    EXPECT_TRUE(manager.undo_stack().empty());
    // a later command refreshes at once again
    manager.execute_and_push(make_app_command<connect_command_t>(&host, out(geometry), plug(instances[0], "geometry")));
    EXPECT_EQ(points(0).size(), before.size() + 1);
    EXPECT_TRUE(in_step(0));
}

TEST_F(graph_commands_test, SelectionChangePostsEvenWhenEqual)
{
    auto a = node(api::clsids::Float, "a");
    const GraphEditor::item_set one{iface::query<GraphEditor::i_item_t>(a)};
    auto change = make_app_command<selection_change_command_t>(&host, GraphEditor::item_set{}, one);
    manager.execute_and_push(change);
    EXPECT_EQ(host.selected, one);
    manager.undo();
    EXPECT_TRUE(host.selected.empty());
    auto same = make_app_command<selection_change_command_t>(&host, GraphEditor::item_set{}, GraphEditor::item_set{});
    manager.execute(same);
    EXPECT_EQ(host.count(GraphEditor::iids::i_selection_changed_event_t), 3u);
}

} // namespace
} // namespace dorevezuvi
