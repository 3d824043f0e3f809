// The node base: connection rules, cycles, invalidation and update walks, default sources, observers,
// metadata, destruction, and the node body in every stored version, good and bad.
#include "core/framework/node.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/framework/node_test_classes.h"
#include "object_model/basic_string.h"
#include "object_model/streams.h"

using namespace node_testing;
using test_bytes::hex;
using test_bytes::to_hex;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using log_t = std::vector<std::string>;

namespace {

// Returns the events gathered so far and leaves the shared log empty, so the next expectation sees
// just what happened after this call. Tests also call it without using the result, to throw away
// the events of their own setup.
log_t take_log() { return std::exchange(hook_log(), {}); }

// Compares whole event texts, for tests that care how often an event came and not where it stands
// among the others.
std::size_t count_of(const log_t& log, const std::string& event) { return std::count(log.begin(), log.end(), event); }

// A connection is stored twice: the plug's set holds the source, and the source's dependents hold
// a plain pointer to the plug. Both must be there, so a half-made or half-removed connection
// counts as not connected.
bool connected(const iptr<i_plug1_t>& p, const iptr<i_node1_t>& source)
{
    return p->connections().count(source) == 1 && source->dependents().count(p.get()) == 1;
}

// An unchecked downcast, valid only for nodes built on node_imp_t. The tests use it to reach
// is_dirty() and to hand a plug its owner.
node_imp_t& base_of(const iptr<i_node1_t>& node) { return static_cast<node_imp_t&>(*node); }

class NodeTest : public ::testing::Test {
protected:
    // The log outlives a test: nodes still held by locals are destroyed after the last expectation
    // and log their "destroyed" events then. Without the clear, those would turn up in the next
    // test.
    void SetUp() override { hook_log().clear(); }
};

} // namespace

// --- connections ---

TEST_F(NodeTest, CanConnectFollowsItsRules)
{
    // The setup gives the refusing cases something to refuse: `downstream` already takes `m`, so
    // taking it back would close a loop, and `connected_value` already sits in "others".
    auto m = make<mixer_t>("M");
    auto v = make<value_t>("v");
    auto other = make<mixer_t>("other");
    auto downstream = make<mixer_t>("down");
    ASSERT_TRUE(downstream->connect(plug(downstream, "second"), m));
    auto connected_value = make<value_t>("cv");
    ASSERT_TRUE(m->connect(plug(m, "others"), connected_value));

    struct case_t {
        const char* what;
        const char* plug_name;
        iptr<i_node1_t> source;
        bool expected;
    };
    // The cases share one `m` and run in order, so a connection made by one stays for the later
    // ones. After the loop "first" still holds `v` and "second" holds `other`.
    const case_t cases[] = {
        {"a source that lists every accepted id", "first", v, true},
        {"a source that lacks an accepted id", "first", other, false},
        {"an empty accepted set takes any node", "second", other, true},
        {"the same source again", "others", connected_value, false},
        {"the plug's own node", "second", m, false},
        {"a node downstream: the connection would close a cycle", "second", downstream, false},
    };
    for (const case_t& c : cases) {
        // Asked before connect on the same state. The question must change nothing: if it made the
        // connection itself, the connect below would be refused as a repeat in every case that
        // expects true.
        EXPECT_EQ(m->can_connect(plug(m, c.plug_name), c.source), c.expected) << c.what;
        // Read before connect is tried, because a refusal does not always mean "absent": in the
        // case of the repeated source, connect returns false while the source rightly stays in the
        // set.
        const bool was_connected = plug(m, c.plug_name)->connections().count(c.source) == 1;
        EXPECT_EQ(m->connect(plug(m, c.plug_name), c.source), c.expected) << c.what;
        EXPECT_EQ(plug(m, c.plug_name)->connections().count(c.source) == 1, c.expected || was_connected) << c.what;
    }

    // replacing the accepted set lets the same source pass, without touching existing connections
    plug(m, "first")->set_accepted_interfaces({});
    // The same pair was refused in the second case, when the accepted set still asked for an id
    // that `other` lacks.
    EXPECT_TRUE(m->can_connect(plug(m, "first"), other));
    EXPECT_TRUE(connected(plug(m, "first"), v));
}

TEST_F(NodeTest, ConnectAndDisconnectKeepBothSidesInStepAndCallTheirHooks)
{
    auto m = make<mixer_t>("M");
    auto a = make<mixer_t>("A");
    // A fresh node starts dirty. This update makes it clean, so that the dirty flag checked after
    // the connect can only come from the connect.
    m->update(nullptr, true);
    take_log();

    ASSERT_TRUE(m->connect(plug(m, "second"), a));
    EXPECT_TRUE(connected(plug(m, "second"), a));
    EXPECT_TRUE(base_of(m).is_dirty());
    // the change is told before the connection exists
    EXPECT_THAT(take_log(), ElementsAre("M input_changed second", "M connect second"));

    // Cleans the node and its plugs again, so that the disconnect has a change to tell and logs
    // its input_changed hook.
    m->update(nullptr, false);
    take_log();
    ASSERT_TRUE(m->disconnect(plug(m, "second"), a));
    EXPECT_TRUE(plug(m, "second")->connections().empty());
    EXPECT_TRUE(a->dependents().empty());
    EXPECT_THAT(take_log(), ElementsAre("M input_changed second", "M disconnect second"));

    // a source that is not connected ("others": never, "second": no longer) is refused: both sets stay as
    // they were, no hook runs and the node stays clean
    auto b = make<mixer_t>("B");
    // Gives "others" a source of its own. The refused calls below then show that asking to remove
    // `a` does not take out `b` instead.
    ASSERT_TRUE(m->connect(plug(m, "others"), b));
    m->update(nullptr, false);
    take_log();
    for (const char* name : {"others", "second"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(m->disconnect(plug(m, name), a));
        EXPECT_TRUE(connected(plug(m, "others"), b));
        EXPECT_TRUE(a->dependents().empty());
        EXPECT_FALSE(base_of(m).is_dirty());
        EXPECT_TRUE(take_log().empty());
    }

    // the node base does not limit a plug that takes one source; whoever connects replaces the old one
    ASSERT_TRUE(m->connect(plug(m, "second"), a));
    // "second" is declared as a plug for one source, yet the second connect succeeds and both
    // sources stay, which gives the size of 2.
    ASSERT_TRUE(m->connect(plug(m, "second"), b));
    EXPECT_EQ(plug(m, "second")->connections().size(), 2u);
}

TEST_F(NodeTest, RefusesMissingAndForeignArgumentsWithClearErrors)
{
    auto m = make<mixer_t>("M");
    auto other = make<mixer_t>("other");
    auto v = make<value_t>("v");
    const iptr<i_plug1_t> no_plug;
    const iptr<i_node1_t> no_node;
    using operation_t = std::function<void(const iptr<i_plug1_t>&, const iptr<i_node1_t>&)>;
    // One table drives the three calls through the same bad arguments. Their results are dropped,
    // since here a refusal must be an exception and not a false return.
    const std::pair<const char*, operation_t> operations[] = {
        {"can_connect", [&](auto& p, auto& s) { m->can_connect(p, s); }},
        {"connect", [&](auto& p, auto& s) { m->connect(p, s); }},
        {"disconnect", [&](auto& p, auto& s) { m->disconnect(p, s); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // Each call has one bad argument at a time: a null plug with a good source, a good plug
        // with a null source, and last a real plug that belongs to another node.
        EXPECT_THROW(operation(no_plug, v), std::invalid_argument);
        EXPECT_THROW(operation(plug(m, "first"), no_node), std::invalid_argument);
        try {
            operation(plug(other, "first"), v);
            ADD_FAILURE() << "another node's plug was taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_THAT(error.what(), HasSubstr("the plug \"first\" is not a plug of this node"));
        }
    }
    EXPECT_THROW(m->input_changed(no_plug, v), std::invalid_argument);
    // No refused call may leave half a connection behind, neither on the source nor on the foreign
    // plug.
    EXPECT_TRUE(v->dependents().empty());
    EXPECT_TRUE(plug(other, "first")->connections().empty());

    // a plug of this node whose index is not in its plug table is refused by disconnect, with no hook
    iptr<i_plug1_t> loose;
    // The plug names `m` as its owner but has index 9, while a mixer's plugs have the indices 0 to
    // 2. It passes the check for foreign plugs and fails at the lookup by index, so disconnect
    // returns false and does not throw.
    ASSERT_TRUE(plug_t::create(nullptr, &base_of(m), 9, plug_type_id, "loose", {}, false, i_plug1_t::iid,
                               loose.slot()));
    take_log();
    EXPECT_FALSE(m->disconnect(loose, v));
    EXPECT_TRUE(take_log().empty());
}

TEST_F(NodeTest, RefusesConnectionsThatCloseACycle)
{
    // a -> b -> c -> d, and a -> d: every node below a is downstream of it
    auto a = make<mixer_t>("a"), b = make<mixer_t>("b"), c = make<mixer_t>("c"), d = make<mixer_t>("d");
    ASSERT_TRUE(b->connect(plug(b, "second"), a));
    ASSERT_TRUE(c->connect(plug(c, "second"), b));
    ASSERT_TRUE(d->connect(plug(d, "second"), c));
    ASSERT_TRUE(d->connect(plug(d, "others"), a));
    // Tries each node at one, two and three steps below `a`, so the search must follow dependents
    // all the way down and not stop at direct ones. The question and the connect use different
    // plugs, as the cycle depends on the nodes alone.
    for (const auto& below : {b, c, d}) {
        EXPECT_FALSE(a->can_connect(plug(a, "second"), below));
        EXPECT_FALSE(a->connect(plug(a, "others"), below));
    }
    EXPECT_TRUE(plug(a, "second")->connections().empty());
    EXPECT_TRUE(plug(a, "others")->connections().empty());
    // A cycle need not pass through the top: b -> c -> d is there already, and d -> b would close
    // it.
    EXPECT_FALSE(b->connect(plug(b, "others"), d));
    // upstream nodes and unrelated ones are fine
    EXPECT_TRUE(d->connect(plug(d, "others"), b));
    EXPECT_TRUE(c->connect(plug(c, "others"), make<mixer_t>("e")));
}

TEST_F(NodeTest, UpdateRefusesACycleThatBypassedConnect)
{
    // Made through the plugs' own entries, as a stream read can: a's input is b and b's input is a.
    auto a = make<mixer_t>("a"), b = make<mixer_t>("b");
    // Writes both sides of a connection directly, as connect would leave them, but runs none of
    // its checks and calls no hook.
    auto link = [](const iptr<i_node1_t>& to, const iptr<i_node1_t>& from) {
        plug(to, "second")->connections().insert(from);
        from->dependents().insert(plug(to, "second").get());
    };
    link(a, b);
    link(b, a);
    try {
        a->update(nullptr, false);
        ADD_FAILURE() << "an update went round a cycle";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("cycle"));
    }
    // the walk left no node marked as updating: with the cycle broken the graph updates
    ASSERT_TRUE(a->disconnect(plug(a, "second"), b));
    // Updating `b` first updates its source `a`, which no longer leads back. If the failed walk
    // had left either node marked as being updated, this call would report a cycle again. Breaking
    // the loop also matters for lifetime, since each plug keeps its source alive and the two nodes
    // would otherwise hold each other.
    b->update(nullptr, false);
    EXPECT_FALSE(base_of(a).is_dirty());
    EXPECT_FALSE(base_of(b).is_dirty());
}

// --- invalidation and update ---

TEST_F(NodeTest, DiamondPassesAChangeOnceAlongEachEdge)
{
    // a feeds b and c, both feed d, which feeds e
    auto a = make<value_t>("a");
    auto b = make<mixer_t>("b"), c = make<mixer_t>("c"), d = make<mixer_t>("d"), e = make<mixer_t>("e");
    ASSERT_TRUE(b->connect(plug(b, "first"), a));
    ASSERT_TRUE(c->connect(plug(c, "first"), a));
    ASSERT_TRUE(d->connect(plug(d, "second"), b));
    ASSERT_TRUE(d->connect(plug(d, "others"), c));
    ASSERT_TRUE(e->connect(plug(e, "second"), d));
    // Brings the whole graph to a clean state. Fresh nodes are dirty, and invalidating a dirty
    // node tells nobody, so without this the change below would not leave `a`. It also gives b to
    // e their default sources where "first" is open.
    e->update(nullptr, false);
    take_log();

    // `d` is reached twice, through `b` and through `c`. Both of its plugs must be told, but only
    // the first arrival may pass the change on to `e`.
    a->invalidate();
    const log_t told = take_log();
    EXPECT_EQ(count_of(told, "b input_changed first"), 1u);
    EXPECT_EQ(count_of(told, "c input_changed first"), 1u);
    EXPECT_EQ(count_of(told, "d input_changed second"), 1u);
    EXPECT_EQ(count_of(told, "d input_changed others"), 1u);
    // d was invalidated once: its change went on to e once
    EXPECT_EQ(count_of(told, "e input_changed second"), 1u);
    // One event for each edge and no more: a-b, a-c, b-d, c-d and d-e.
    EXPECT_EQ(told.size(), 5u);
    for (const auto& node : {a, b, c, d, e})
        EXPECT_TRUE(base_of(node).is_dirty());
    EXPECT_TRUE(plug(d, "second")->is_changed());
    EXPECT_TRUE(plug(d, "others")->is_changed());
    // This plug holds a default source, which the change did not touch, so its mark stays clear.
    EXPECT_FALSE(plug(d, "first")->is_changed());

    // One call at the bottom pulls the update up through the changed plugs. `a` is reached by two
    // paths, but after the first it is clean, so the second finds nothing to do.
    e->update(nullptr, false);
    const log_t updated = take_log();
    for (const char* node : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(count_of(updated, std::string(node) + " update"), 1u) << node;
    EXPECT_EQ(count_of(updated, "d plug second"), 1u);
    EXPECT_EQ(count_of(updated, "d plug others"), 1u);
    // The plug hook runs for changed plugs only, so the untouched plug with the default source is
    // passed over.
    EXPECT_EQ(count_of(updated, "d plug first"), 0u);
}

TEST_F(NodeTest, InvalidatingADirtyNodeTellsNobody)
{
    auto a = make<value_t>("a");
    auto b = make<mixer_t>("b");
    ASSERT_TRUE(b->connect(plug(b, "first"), a));
    b->update(nullptr, false);
    a->invalidate();
    // Clears the mark by hand while `a` stays dirty. If the second invalidate went on to `b`, it
    // would set the mark again and log a hook, and both are checked below.
    plug(b, "first")->clear_changed();
    take_log();

    a->invalidate();
    EXPECT_TRUE(take_log().empty());
    EXPECT_FALSE(plug(b, "first")->is_changed());
}

TEST_F(NodeTest, UpdateRunsSourcesOfChangedPlugsThenHooksThenObservers)
{
    auto m = make<mixer_t>("M");
    auto v1 = make<value_t>("v1"), v2 = make<value_t>("v2"), v3 = make<value_t>("v3");
    ASSERT_TRUE(m->connect(plug(m, "first"), v1));
    ASSERT_TRUE(m->connect(plug(m, "second"), v2));
    ASSERT_TRUE(m->connect(plug(m, "others"), v3));
    // The observer writes to the same log as the hooks, which makes its place in the order
    // visible.
    m->add_observer([] { hook_log().push_back("M observer"); });
    take_log();

    // Only the address matters: the context is an opaque pointer, and the test compares it on the
    // node and on a source to show that it is handed up the graph unchanged.
    int context_value = 0;
    void* context = &context_value;
    // Plugs go in index order. For each, the source's whole update runs first, from begin to end,
    // and then the node's hook for that plug, so a hook can rely on its source being current. The
    // node's own update comes after all plugs, then the observers, then end.
    m->update(context, false);
    EXPECT_THAT(take_log(), ElementsAre("M begin", "v1 begin", "v1 update", "v1 end", "M plug first", "v2 begin",
                                        "v2 update", "v2 end", "M plug second", "v3 begin", "v3 update", "v3 end",
                                        "M plug others", "M update", "M observer", "M end"));
    EXPECT_EQ(dynamic_cast<mixer_imp_t&>(*m).last_context, context);
    EXPECT_EQ(dynamic_cast<value_imp_t&>(*v3).last_context, context);
    for (const char* name : {"first", "second", "others"})
        EXPECT_FALSE(plug(m, name)->is_changed()) << name;

    // With nothing changed the node is left before its begin hook, so not even the begin and end
    // pair is logged.
    m->update(nullptr, false);
    EXPECT_TRUE(take_log().empty());
    // forced: the node's own hooks and observers, no plug and no source
    m->update(nullptr, true);
    EXPECT_THAT(take_log(), ElementsAre("M begin", "M update", "M observer", "M end"));

    // a changed plug brings only its own sources up to date
    v2->invalidate();
    take_log();
    m->update(nullptr, false);
    EXPECT_THAT(take_log(), ElementsAre("M begin", "v2 begin", "v2 update", "v2 end", "M plug second", "M update",
                                        "M observer", "M end"));
}

TEST_F(NodeTest, NodeWithoutPlugsUpdatesWhenForcedOrDirty)
{
    auto v = make<value_t>("v");
    v->add_observer([] { hook_log().push_back("v observer"); });
    // A forced update also leaves the node clean, which is why the unforced one after it does
    // nothing.
    v->update(nullptr, true);
    EXPECT_THAT(take_log(), ElementsAre("v begin", "v update", "v observer", "v end"));
    v->update(nullptr, false);
    EXPECT_TRUE(take_log().empty());
    v->invalidate();
    v->update(nullptr, false);
    EXPECT_THAT(take_log(), ElementsAre("v begin", "v update", "v observer", "v end"));
}

TEST_F(NodeTest, UnconnectedPlugsReceiveTheirDefaultSourceAtUpdate)
{
    auto m = make<mixer_t>("M");
    // The default source is made and brought up to date before it is connected, so its three
    // events come before the connect hook. No input_changed is logged for it. Plugs without any
    // source still get their plug hook, because a new node's plugs all start as changed.
    m->update(nullptr, false);
    EXPECT_THAT(take_log(), ElementsAre("M begin", "default begin", "default update", "default end",
                                        "M connect first", "M plug first", "M plug second", "M plug others",
                                        "M update", "M end"));
    ASSERT_EQ(plug(m, "first")->connections().size(), 1u);
    // Holds the default node by a counted pointer, since the plug is otherwise its holder and the
    // disconnect further down must still have a node to name.
    const iptr<i_node1_t> made = *plug(m, "first")->connections().begin();
    EXPECT_EQ(value_of(made), 7);
    EXPECT_TRUE(connected(plug(m, "first"), made));
    EXPECT_FALSE(base_of(made).is_dirty());
    EXPECT_EQ(dynamic_cast<mixer_imp_t&>(*m).source_as<i_node1_t>(0), made.get());
    // plugs without a default stay open
    EXPECT_TRUE(plug(m, "second")->connections().empty());
    // With no source to return, the typed lookup gives null and does not throw.
    EXPECT_EQ(dynamic_cast<mixer_imp_t&>(*m).source_as<i_node1_t>(1), nullptr);

    // a connected plug keeps its source; a later update makes no second default
    auto v = make<value_t>("v");
    ASSERT_TRUE(m->disconnect(plug(m, "first"), made));
    ASSERT_TRUE(m->connect(plug(m, "first"), v));
    // `v` was connected before this update ran, so the plug was not open when defaults were given
    // out. Had the update come between the disconnect and the connect, a new default would have
    // been made.
    m->update(nullptr, false);
    EXPECT_EQ(plug(m, "first")->connections().size(), 1u);
    EXPECT_TRUE(connected(plug(m, "first"), v));
}

TEST_F(NodeTest, ADefaultSourceThatDoesNotFitItsPlugIsAnError)
{
    auto m = make<mixer_t>("M");
    // The default is a value node, which does not list this id, so it no longer fits the plug it
    // was declared for. The update must fail there and leave the plug open.
    plug(m, "first")->set_accepted_interfaces({mixer_clsid});
    EXPECT_THROW(m->update(nullptr, false), std::logic_error);
    EXPECT_TRUE(plug(m, "first")->connections().empty());
}

// --- observers ---

TEST_F(NodeTest, ObserverIdsAreTheSmallestFreeOnes)
{
    auto v = make<value_t>("v");
    auto observer = [](std::string name) { return [name] { hook_log().push_back(name); }; };
    EXPECT_EQ(v->add_observer(observer("o0")), 0);
    EXPECT_EQ(v->add_observer(observer("o1")), 1);
    EXPECT_EQ(v->add_observer(observer("o2")), 2);
    // Id 1 is freed here. The two removals after it name ids that were never given out and are
    // ignored.
    v->remove_observer(1);
    v->remove_observer(-1);
    v->remove_observer(7);
    // Takes the gap at 1 although 2 is still in use. With 0, 1 and 2 then taken, the next observer
    // gets 3.
    EXPECT_EQ(v->add_observer(observer("o1 again")), 1);
    EXPECT_EQ(v->add_observer(observer("o3")), 3);
    v->update(nullptr, true);
    // Observers run in the order of their ids and not of their arrival: "o1 again" was added after
    // "o2" but runs before it.
    EXPECT_THAT(take_log(), ElementsAre("v begin", "v update", "o0", "o1 again", "o2", "o3", "v end"));
}

TEST_F(NodeTest, AnObserverMayRemoveItselfWhileItRuns)
{
    auto v = make<value_t>("v");
    std::int32_t once = -1;
    // The lambda takes `once` by reference because the id is known only after add_observer
    // returns. A copy would still hold -1 and remove nothing.
    once = v->add_observer([&] {
        hook_log().push_back("once");
        v->remove_observer(once);
    });
    // Comes after the observer that removes itself, so it shows that the removal does not end or
    // upset the walk over the rest.
    v->add_observer([] { hook_log().push_back("always"); });
    v->update(nullptr, true);
    v->update(nullptr, true);
    EXPECT_THAT(take_log(), ElementsAre("v begin", "v update", "once", "always", "v end", "v begin", "v update",
                                        "always", "v end"));
}

TEST_F(NodeTest, AnEmptyObserverStopsTheUpdateAfterTheNodeIsClean)
{
    auto v = make<value_t>("v");
    // The empty function is accepted when added and fails only when called. It gets id 0 and so
    // runs before "after", which is therefore not reached.
    v->add_observer({});
    v->add_observer([] { hook_log().push_back("after"); });
    try {
        v->update(nullptr, false);
        ADD_FAILURE() << "an empty observer was called";
    } catch (const boost::bad_function_call& error) {
        EXPECT_STREQ(error.what(), "call to empty boost::function");
    }
    // The flag is cleared before the observers run, so an exception from one of them does not make
    // the node dirty again. The end hook is skipped, as the log shows.
    EXPECT_FALSE(base_of(v).is_dirty());
    EXPECT_THAT(take_log(), ElementsAre("v begin", "v update"));
}

// --- plugs, metadata and class data ---

TEST_F(NodeTest, FindsPlugsByNameInIndexOrder)
{
    auto m = make<mixer_t>("M");
    EXPECT_EQ(m->plugs().size(), 3u);
    EXPECT_EQ(plug(m, "second")->index(), 1);
    // An unknown name gives a null plug and no error, and names are compared with case.
    EXPECT_FALSE(m->find_plug("nope"));
    EXPECT_FALSE(m->find_plug("Second"));
    EXPECT_EQ(dynamic_cast<mixer_imp_t&>(*m).plug_at(1), plug(m, "second"));
    EXPECT_FALSE(dynamic_cast<mixer_imp_t&>(*m).plug_at(5));
    // Two plugs now share one name. The lookup goes by index, so plug 1 is found and the renamed
    // plug 2 is hidden behind it.
    plug(m, "others")->set_name("second");
    EXPECT_EQ(m->find_plug("second")->index(), 1);
    for (const auto& [index, p] : m->plugs()) {
        EXPECT_EQ(p->index(), index);
        EXPECT_EQ(p->owner(), m);
        EXPECT_EQ(p->type_id(), plug_type_id);
        EXPECT_TRUE(p->is_changed());
        EXPECT_EQ(p->is_multiple(), index == 2);
    }
}

TEST_F(NodeTest, MetadataAndPlugInformationComeFromTheClassDeclaration)
{
    auto m = make<mixer_t>("M");
    const iface::any_map& metadata = *m->metadata();
    // Compares addresses and not contents. Because the map belongs to the class, it also stays
    // valid after the temporary node here is gone.
    EXPECT_EQ(&metadata, make<mixer_t>("other")->metadata()) << "one map for every node of the class";
    EXPECT_EQ(any_map_get<std::string>(metadata, "desc"), "Mixes two inputs.");
    EXPECT_EQ(any_map_get<const std::vector<std::string>&>(metadata, "refs"),
              std::vector<std::string>{"https://example.org/mixing"});
    EXPECT_EQ(any_map_get<std::string>(m->plug_info("first"), "ui-name"), "First");
    EXPECT_EQ(any_map_get<float>(m->plug_info("second"), "min"), 0.0f);
    EXPECT_TRUE(m->plug_info("others").empty());
    try {
        m->plug_info("nope");
        ADD_FAILURE();
    } catch (const iface::key_not_found& error) {
        EXPECT_STREQ(error.what(), "key not found in any_map: nope");
    }

    // The node is a temporary that dies at the end of this statement; the reference stays good
    // because the map is the class's own.
    const iface::any_map& value_metadata = *make<value_t>("v")->metadata();
    EXPECT_EQ(value_metadata.count("refs"), 0u);
    EXPECT_TRUE(any_map_get<const iface::any_map&>(value_metadata, "plug_info").empty());
    // value_marker is the id that a mixer's "first" plug accepts, which is why value nodes pass
    // there and mixers do not.
    EXPECT_EQ(make<value_t>("v")->supported_interfaces(),
              (iface::guid_set{i_node1_t::iid, iface::i_serializable_t::iid, value_marker}));
}

TEST_F(NodeTest, PlugInformationOfMalformedMetadataGivesTheMapErrors)
{
    // Three ways for the map to be wrong: the key is missing, its value is not a map, or the entry
    // for the plug inside is not a map. The maps are locals declared before the nodes that point
    // to them, so they outlive those nodes.
    const iface::any_map without_plug_info = {{"desc", std::string("no plugs")}};
    const iface::any_map plug_info_of_another_type = {{"plug_info", std::string("not a map")}};
    const iface::any_map plug_entry_of_another_type = {{"plug_info", iface::any_map{{"p", 1.0f}}}};
    struct case_t {
        const iface::any_map* metadata;
        const char* key_message; // null: a type error
    };
    // A node without any metadata fails just like one whose map lacks the key, and not by
    // following a null pointer.
    const case_t cases[] = {
        {nullptr, "key not found in any_map: plug_info"},
        {&without_plug_info, "key not found in any_map: plug_info"},
        {&plug_info_of_another_type, nullptr},
        {&plug_entry_of_another_type, nullptr},
    };
    for (const case_t& c : cases) {
        iptr<i_node1_t> node(new bare_node_t(c.metadata));
        if (c.key_message) {
            try {
                node->plug_info("p");
                ADD_FAILURE() << c.key_message;
            } catch (const iface::key_not_found& error) {
                EXPECT_STREQ(error.what(), c.key_message);
            }
        } else {
            EXPECT_THROW(node->plug_info("p"), boost::bad_any_cast);
        }
    }
}

TEST_F(NodeTest, ClassDataRefusesTwoPlugsOfOneIndexOrName)
{
    auto info = iface::make_class_info("Twins", {});
    // First the same index under two names, then two indices under one name: each must be unique
    // on its own. The empty info map below fails differently, with the map's own error for a
    // missing key.
    EXPECT_THROW(node_class_data_t({mixer_clsid, info, "", {}, {{0, "a", {}}, {0, "b", {}}}}), std::logic_error);
    EXPECT_THROW(node_class_data_t({mixer_clsid, info, "", {}, {{0, "a", {}}, {1, "a", {}}}}), std::logic_error);
    EXPECT_THROW(node_class_data_t({mixer_clsid, iface::any_map{}, "", {}, {}}), iface::key_not_found);
}

// --- destruction ---

TEST_F(NodeTest, DestroyedNodeLeavesItsSourcesClean)
{
    auto v = make<value_t>("v");
    auto m = make<mixer_t>("M");
    ASSERT_TRUE(m->connect(plug(m, "first"), v));
    // "w" is held by nothing but the plug, while the test keeps a pointer to `v`. When `m` goes,
    // "w" must go with it and `v` must stay.
    ASSERT_TRUE(m->connect(plug(m, "others"), make<value_t>("w")));
    // Leaves `v` clean, so that the invalidate at the end really walks its dependents and is not
    // cut short by the dirty flag.
    m->update(nullptr, false);
    take_log();
    m.reset();
    EXPECT_TRUE(v->dependents().empty());
    EXPECT_THAT(take_log(), ElementsAre("M destroyed", "w destroyed"));
    // nothing downstream is left to tell, and no pointer to a plug that is gone
    v->invalidate();
    EXPECT_TRUE(take_log().empty());
}

TEST_F(NodeTest, APlugThatOutlivesItsNodeIsLeftWithoutOwnerOrSources)
{
    auto v = make<value_t>("v");
    auto m = make<mixer_t>("M");
    ASSERT_TRUE(m->connect(plug(m, "first"), v));
    iptr<i_plug1_t> kept = plug(m, "first");
    m.reset();
    // The node's destruction takes itself out of plugs that others still hold, so owner() gives
    // null and not a pointer to a dead node.
    EXPECT_FALSE(kept->owner());
    EXPECT_TRUE(kept->connections().empty());
    EXPECT_TRUE(v->dependents().empty());
    v->invalidate();
}

TEST_F(NodeTest, SourcesLiveWhileAPlugHoldsThem)
{
    auto m = make<mixer_t>("M");
    {
        auto v = make<value_t>("v");
        ASSERT_TRUE(m->connect(plug(m, "first"), v));
    }
    // The test's own pointer to `v` is gone, yet no "v destroyed" is logged. No input_changed
    // appears either, unlike the connect to an updated mixer: this mixer is fresh and its plugs
    // are already marked as changed.
    EXPECT_THAT(take_log(), ElementsAre("M connect first"));
    EXPECT_EQ(value_of(*plug(m, "first")->connections().begin()), 0);
    m.reset();
    EXPECT_THAT(take_log(), ElementsAre("M destroyed", "v destroyed"));
}

// --- node body ---

namespace {

// Stored version 1.0.2 as hex text, the one the writer emits. The space at the end only separates
// it from the text that follows.
const std::string node_version = "02000100 ";

// The body of a freshly made, never updated mixer with no connections; indices from `first_index`.
std::string fresh_mixer_body(std::uint32_t owner_index)
{
    // Objects are numbered in the order they are first written, so with the owner at 0 the plugs
    // are 1, 2 and 3. Each plug is preceded by its index as the map key, and names its owner by a
    // back-reference because the owner's record is already open.
    auto plug_body = [&](std::int32_t index, const std::string& name, const std::string& accepted, bool multiple) {
        return u32(static_cast<std::uint32_t>(index)) + new_object(owner_index + 1 + index, api::clsids::plug) +
               node_version + back_reference(owner_index) + u32(index) + id(plug_type_id) + text(name) + accepted +
               u32(0) + u32(1) + u32(multiple);
    };
    // After the version come the plug map (a count of 3 and the plugs in full), the plug table (a
    // count of 3, then each index with a back-reference), the dependents count of 0 and the dirty
    // flag of 1.
    return node_version + u32(3) + plug_body(0, "first", u32(1) + id(value_marker), false) +
           plug_body(1, "second", u32(0), false) + plug_body(2, "others", u32(0), true) + u32(3) + u32(0) +
           back_reference(owner_index + 1) + u32(1) + back_reference(owner_index + 2) + u32(2) +
           back_reference(owner_index + 3) + u32(0) + u32(1);
}

} // namespace

TEST_F(NodeTest, WritesTheNodeBodyByteForByte)
{
    auto v = make<value_t>("v");
    // Four different bytes, stored lowest first as 78 56 34 12, so a wrong byte order or a cut
    // value would show.
    value_of(v) = 0x12345678;
    const std::string fresh_value =
        "02000000 00000000 " + id(value_clsid) + "02000100 00000000 00000000 00000000 01000000 78563412";
    EXPECT_EQ(to_hex(write_all(v)), to_hex(hex(fresh_value)));
    // After the update the body differs in one word, the dirty flag, which goes from 1 to 0.
    v->update(nullptr, false);
    EXPECT_EQ(to_hex(write_all(v)),
              to_hex(hex("02000000 00000000 " + id(value_clsid) + "02000100 00000000 00000000 00000000 00000000 "
                                                                   "78563412")));

    // plugs: in full in the plug map, as back-references in the plug table
    EXPECT_EQ(to_hex(write_all(make<mixer_t>("M"))), to_hex(hex(new_object(0, mixer_clsid) + fresh_mixer_body(0))));
}

TEST_F(NodeTest, ReadsEveryStoredVersionOfTheNodeBody)
{
    struct case_t {
        const char* what;
        std::string body;
    };
    // Each body ends in 2A000000, which is 42. That value checks the field count too: a reader
    // that expected a dirty flag in 1.0.0 would take this word for the flag and have none left for
    // the value.
    const case_t cases[] = {
        {"1.0.0: no dirty flag", "00000100 00000000 00000000 00000000 2A000000"},
        {"1.0.1: dirty flag", "01000100 00000000 00000000 00000000 00000000 2A000000"},
        {"1.0.2: dirty flag", "02000100 00000000 00000000 00000000 00000000 2A000000"},
        {"a later version is read as the current one", "00000200 00000000 00000000 00000000 00000000 2A000000"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        auto node = iface::query<i_node1_t>(read_one(hex(new_object(0, value_clsid) + c.body)));
        ASSERT_TRUE(node);
        EXPECT_EQ(value_of(node), 42);
        EXPECT_TRUE(node->plugs().empty());
        // The bodies that carry a flag store 0, so the flag is read to keep the position in the
        // stream and not to set the node's state.
        EXPECT_TRUE(base_of(node).is_dirty()) << "a node read from a stream is always dirty";
    }
}

TEST_F(NodeTest, AGraphWrittenFromAnyNodeReadsBackWhole)
{
    auto v = make<value_t>("v");
    value_of(v) = 5;
    auto m = make<mixer_t>("M");
    ASSERT_TRUE(m->connect(plug(m, "first"), v));
    // Both streams are written before any update, while every node is still dirty. As reading
    // makes nodes dirty as well, the copy can later be compared byte for byte.
    const std::string from_m = write_all(m);
    const std::string from_v = write_all(v);

    auto m2 = iface::query<i_node1_t>(read_one(from_m));
    ASSERT_TRUE(m2);
    ASSERT_EQ(plug(m2, "first")->connections().size(), 1u);
    auto v2 = *plug(m2, "first")->connections().begin();
    EXPECT_EQ(value_of(v2), 5);
    EXPECT_TRUE(connected(plug(m2, "first"), v2));
    // The connection is stored on both sides, in the plug and in the source's dependents, but must
    // come out as one entry.
    EXPECT_EQ(v2->dependents().size(), 1u);
    for (const auto& [index, p] : m2->plugs()) {
        EXPECT_EQ(p->owner(), m2);
        EXPECT_EQ(dynamic_cast<mixer_imp_t&>(*m2).plug_table().at(index), p) << "one plug object in both maps";
    }
    // nothing was updated before writing, so the copy writes the same bytes
    EXPECT_EQ(to_hex(write_all(m2)), to_hex(from_m));

    // from the source, the dependents lead to the rest of the graph
    auto stream = test_bytes::stream_of(from_v);
    // The reader is made by hand here because its lifetime is part of the test: it keeps the
    // objects it has read alive.
    auto reader = iface::make_reader(stream, test_registry(), 66052);
    iptr<iface::i_serializable_t> object;
    reader->read_object(object);
    auto v3 = iface::query<i_node1_t>(object);
    ASSERT_EQ(v3->dependents().size(), 1u);
    // The dependents hold plain pointers, so this takes a counted one to keep the plug while the
    // test looks at it.
    iptr<i_plug1_t> dependent(*v3->dependents().begin());
    auto m3 = dependent->owner();
    ASSERT_TRUE(m3);
    EXPECT_EQ(dependent, plug(m3, "first"));
    EXPECT_TRUE(connected(dependent, v3));
    // only the reader held the nodes downstream: when it goes, they go, and the source keeps no pointer
    dependent.reset();
    m3.reset();
    object.reset();
    // With the test's own pointers dropped, releasing the reader lets the mixer go. `v3` is still
    // held, so its dependents can be checked for a leftover pointer.
    reader.reset();
    EXPECT_TRUE(v3->dependents().empty());
}

TEST_F(NodeTest, ReadingAnOlderBodyAddsTheDeclaredPlugsItLacks)
{
    // a mixer stored before "first" and "others" existed: only "second", at index 1
    const std::string body = node_version + u32(1) + u32(1) + new_object(1, api::clsids::plug) + node_version +
                             back_reference(0) + u32(1) + id(plug_type_id) + text("second") + u32(0) + u32(0) +
                             u32(1) + u32(0) + u32(1) + u32(1) + back_reference(1) + u32(0) + u32(0);
    auto m = iface::query<i_node1_t>(read_one(hex(new_object(0, mixer_clsid) + body)));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->plugs().size(), 3u);
    EXPECT_EQ(dynamic_cast<mixer_imp_t&>(*m).plug_table().size(), 3u);
    // the added plug with a default is connected to it at once, the other is left open
    ASSERT_EQ(plug(m, "first")->connections().size(), 1u);
    // 7 is the value of the declared default. A fresh node gets it at its first update, but here
    // it is in place with no update run.
    EXPECT_EQ(value_of(*plug(m, "first")->connections().begin()), 7);
    EXPECT_TRUE(plug(m, "others")->connections().empty());
    // The stream says nothing about this plug, so its properties must have come from the class
    // declaration.
    EXPECT_TRUE(plug(m, "others")->is_multiple());
    EXPECT_EQ(plug(m, "others")->owner(), m);

    // a plug that only the plug map holds is entered in the plug table too, and the other way round
    const std::string second_plug = new_object(1, api::clsids::plug) + node_version + back_reference(0) + u32(1) +
                                    id(plug_type_id) + text("second") + u32(0) + u32(0) + u32(1) + u32(0);
    // The plug is written in full in whichever of the two maps holds it, and the other map has a
    // count of 0.
    for (bool in_map : {true, false}) {
        const std::string entry = u32(1) + u32(1) + second_plug;
        const std::string maps = in_map ? entry + u32(0) : u32(0) + entry;
        auto read = iface::query<i_node1_t>(read_one(hex(new_object(0, mixer_clsid) + node_version + maps + u32(0) +
                                                         u32(0))));
        auto& imp = dynamic_cast<mixer_imp_t&>(*read);
        // One stored plug plus the two that the class declares and the stream lacks.
        ASSERT_EQ(read->plugs().size(), 3u) << in_map;
        ASSERT_EQ(imp.plug_table().size(), 3u) << in_map;
        EXPECT_EQ(read->plugs().at(1), imp.plug_table().at(1)) << in_map;
        EXPECT_EQ(read->plugs().at(1)->owner(), read) << in_map;
    }
}

TEST_F(NodeTest, RefusesBadNodeBodiesWithClearErrors)
{
    const std::string value_header = new_object(0, value_clsid) + node_version;
    const std::string mixer_header = new_object(0, mixer_clsid) + node_version;
    // The owner is passed as text, so a case can give a back-reference to a node already read or
    // place a whole new node inside the plug.
    auto mixer_plug = [](std::uint32_t index, const std::string& owner) {
        return new_object(index, api::clsids::plug) + node_version + owner + u32(0) + id(plug_type_id) +
               text("first") + u32(0) + u32(0) + u32(1) + u32(0);
    };
    struct case_t {
        const char* what;
        std::string bytes;
        const char* message;
    };
    // The first three bodies stop right after the count, so the count itself must be refused: a
    // reader that went on to the entries would report the end of the stream. In the case of two
    // nodes, mixer 0 holds plug 1, and mixer 2 stands where a dependent would. Its own map then
    // names plug 1 again, which fails while mixer 2 is being read, before its place among the
    // dependents is judged.
    const case_t cases[] = {
        {"a plug count beyond any node", value_header + u32(0xFFFFFFFF), "plug map count 4294967295"},
        {"a table count beyond any node", value_header + u32(0) + u32(1u << 25), "plug table count"},
        {"a dependents count beyond any node", value_header + u32(0) + u32(0) + u32(0x80000000),
         "dependents count"},
        {"no object where a plug stands", value_header + u32(1) + u32(0) + no_object, "not a plug"},
        {"a node where a plug stands",
         value_header + u32(1) + u32(0) + new_object(1, value_clsid) + node_version + "00000000 00000000 00000000 "
                                                                                        "00000000 00000000",
         "not a plug"},
        {"a text where a dependent plug stands",
         value_header + u32(0) + u32(0) + u32(1) + new_object(1, iface::basic_string_t::class_id) + "00000100 " + text("x"),
         "not a plug"},
        {"no object where a dependent plug stands", value_header + u32(0) + u32(0) + u32(1) + no_object,
         "not a plug"},
        {"one plug in the maps of two nodes",
         mixer_header + u32(1) + u32(0) + mixer_plug(1, back_reference(0)) + u32(0) + u32(1) +
             new_object(2, mixer_clsid) + node_version + u32(1) + u32(0) + back_reference(1) + u32(0) + u32(0) +
             u32(0),
         "held by two nodes"},
        {"a plug held by a node other than the owner it names",
         mixer_header + u32(1) + u32(0) + mixer_plug(1, new_object(2, value_clsid) + node_version + u32(0) + u32(0) +
                                                            u32(0) + u32(0) + u32(0)),
         "other than the owner it names"},
    };
    for (const case_t& c : cases)
        EXPECT_TRUE(read_fails_with(hex(c.bytes), c.message)) << c.what;

    // a body cut short: the stream's own error, whatever field it ends in
    const std::string whole = hex(value_header + u32(0) + u32(0) + u32(0) + u32(1) + u32(42));
    // The object header takes 24 bytes (two words and a 16-byte id), so the first cut comes just
    // before the version. Steps of 3 over 4-byte fields end both between fields, as at 24 and 36,
    // and inside them, as at 27.
    for (std::size_t cut = 24; cut < whole.size(); cut += 3)
        EXPECT_THROW(read_one(whole.substr(0, cut)), iface::end_of_stream) << cut;
}
