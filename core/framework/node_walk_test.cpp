// The node walks: classes that take a step of a walk themselves, marks that do not depend on the order in
// which a change spreads, hooks that edit or release nodes while a walk runs, deep graphs, failed updates.
#include "core/framework/node.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quorvel;
using namespace iface::literals;
using api::i_node1_t;
using api::i_plug1_t;
using iface::iptr;
using ::testing::ElementsAre;
using log_t = std::vector<std::string>;

log_t& events()
{
    static log_t log;
    return log;
}
log_t take_events() { return std::exchange(events(), {}); }

// What every test node has: a label for the log, actions a test may run from its hooks, and a count of
// the updates of all test nodes.
struct walk_record_t {
    virtual ~walk_record_t() { note("destroyed"); }
    void note(const std::string& event) const
    {
        if (!quiet)
            events().push_back(label + " " + event);
    }
    std::string label = "?";
    bool quiet = false;
    std::function<void()> at_update_begin, at_update, at_told;
    static inline std::size_t updates = 0;
};

// Inputs "a" and "b" take one source each, "many" any number; the update hooks log and run their actions.
template <class Class>
class walk_node_t : public node_t<Class>, public walk_record_t {
public:
    using node_t<Class>::node_t;
    using update_context_t = i_node1_t::update_context_t;
    static const node_class_data_t& class_data()
    {
        static const node_class_data_t data(
            {Class::clsid, iface::make_class_info("WalkNode", node_t<Class>::answered_interfaces()), "", {},
             {{0, "a", {}}, {1, "b", {}}, {2, "many", {}, true}}});
        return data;
    }
    void on_update_begin(update_context_t, bool) override
    {
        if (at_update_begin)
            at_update_begin();
    }
    void on_update(update_context_t) override
    {
        ++updates;
        note("update");
        if (at_update)
            at_update();
    }
};

// Leaves every step of both walks to the node base.
class plain_imp_t : public walk_node_t<plain_imp_t> {
public:
    static constexpr iface::guid_t clsid = "{6E3C2B1A-9D4F-4E21-8C7B-5A0F1D2E3C41}"_guid;
    using walk_node_t::walk_node_t;
};

// Hears of the changes of its inputs.
class told_imp_t : public walk_node_t<told_imp_t> {
public:
    static constexpr iface::guid_t clsid = "{1F2E3D4C-5B6A-4978-8695-A4B3C2D1E0F9}"_guid;
    using walk_node_t::walk_node_t;
    void on_input_changed(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>&) override
    {
        note("told " + plug->name());
        if (at_told)
            at_told();
    }
};

// The same hook, where the class's users cannot name it.
class hidden_told_imp_t : public walk_node_t<hidden_told_imp_t> {
public:
    static constexpr iface::guid_t clsid = "{2A3B4C5D-6E7F-4081-92A3-B4C5D6E7F809}"_guid;
    using walk_node_t::walk_node_t;

private:
    void on_input_changed(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>&) override
    {
        note("told " + plug->name());
    }
};

class own_invalidate_imp_t : public walk_node_t<own_invalidate_imp_t> {
public:
    static constexpr iface::guid_t clsid = "{3B4C5D6E-7F80-4192-A3B4-C5D6E7F8091A}"_guid;
    using walk_node_t::walk_node_t;
    void invalidate() override
    {
        note("invalidate");
        node_imp_t::invalidate();
    }
};

class own_input_changed_imp_t : public walk_node_t<own_input_changed_imp_t> {
public:
    static constexpr iface::guid_t clsid = "{4C5D6E7F-8091-42A3-B4C5-D6E7F8091A2B}"_guid;
    using walk_node_t::walk_node_t;
    void input_changed(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>& source) override
    {
        note("input_changed " + plug->name());
        node_imp_t::input_changed(plug, source);
    }
};

class own_update_imp_t : public walk_node_t<own_update_imp_t> {
public:
    static constexpr iface::guid_t clsid = "{5D6E7F80-91A2-43B4-C5D6-E7F8091A2B3C}"_guid;
    using walk_node_t::walk_node_t;
    void update(update_context_t context, bool forced) override
    {
        note("before");
        node_imp_t::update(context, forced);
        note("after");
    }
};

// A class derived from one that leaves the walks to the base, with a hook of its own.
class derived_told_imp_t : public plain_imp_t {
public:
    using plain_imp_t::plain_imp_t;
    void on_input_changed(const iptr<i_plug1_t>& plug, const iptr<i_node1_t>&) override
    {
        note("told " + plug->name());
    }
};

template <class Imp>
iptr<i_node1_t> make(const std::string& label)
{
    iptr<i_node1_t> node;
    create_node<node_object_t<Imp>>(nullptr, i_node1_t::iid, node.slot());
    dynamic_cast<walk_record_t&>(*node).label = label;
    return node;
}
using maker_t = iptr<i_node1_t> (*)(const std::string&);

walk_record_t& record(const iptr<i_node1_t>& node) { return dynamic_cast<walk_record_t&>(*node); }
bool dirty(const iptr<i_node1_t>& node) { return static_cast<node_imp_t&>(*node).is_dirty(); }
iptr<i_plug1_t> plug(const iptr<i_node1_t>& node, const std::string& name) { return node->find_plug(name); }

void link(const iptr<i_node1_t>& to, const std::string& plug_name, const iptr<i_node1_t>& from)
{
    EXPECT_TRUE(to->connect(plug(to, plug_name), from)) << record(to).label << "." << plug_name;
}

// A plug of another implementation, as an application could enter among a node's dependents.
class foreign_plug_imp_t : public iface::inner_t<i_plug1_t> {
public:
    foreign_plug_imp_t(iface::i_unknown_t* controller, i_node1_t* owner) : inner_t(controller), owner_(owner) {}
    const std::string& name() const override { return name_; }
    void set_name(const std::string& name) override { name_ = name; }
    const std::int32_t& index() const override { return index_; }
    const iface::guid_t& type_id() const override { return plug_type_id; }
    iptr<i_node1_t> owner() const override { return iptr<i_node1_t>(owner_); }
    const iface::guid_set& accepted_interfaces() const override { return accepted_; }
    void set_accepted_interfaces(const iface::guid_set& ids) override { accepted_ = ids; }
    connections_t& connections() override { return connections_; }
    const connections_t& connections() const override { return connections_; }
    bool is_changed() const override { return changed_; }
    bool is_multiple() const override { return false; }
    void set_changed() override { changed_ = true; }
    void clear_changed() override { changed_ = false; }

private:
    i_node1_t* owner_;
    std::string name_ = "foreign";
    std::int32_t index_ = 0;
    iface::guid_set accepted_;
    connections_t connections_;
    bool changed_ = false;
};

iptr<i_plug1_t> make_foreign_plug(const iptr<i_node1_t>& owner)
{
    iptr<i_plug1_t> made;
    iface::create_object<iface::outer_t<foreign_plug_imp_t>>(nullptr, i_plug1_t::iid, made.slot(), owner.get());
    return made;
}

class NodeWalkTest : public ::testing::Test {
protected:
    void SetUp() override { events().clear(); }
    void TearDown() override { events().clear(); }
};

} // namespace

TEST_F(NodeWalkTest, ClassesThatTakeAStepOfTheWalksAreCalledForIt)
{
    struct case_t {
        const char* what;
        maker_t make_middle;
        log_t told;
        log_t updated;
    };
    const log_t in_order = {"a update", "b update", "c update"};
    const case_t cases[] = {
        {"every step the base's", make<plain_imp_t>, {}, in_order},
        {"on_input_changed", make<told_imp_t>, {"b told a"}, in_order},
        {"a private on_input_changed", make<hidden_told_imp_t>, {"b told a"}, in_order},
        {"invalidate", make<own_invalidate_imp_t>, {"b invalidate"}, in_order},
        {"input_changed", make<own_input_changed_imp_t>, {"b input_changed a"}, in_order},
        {"a hook of a class derived from a plain one", make<derived_told_imp_t>, {"b told a"}, in_order},
        {"update: the base's update runs whole inside it",
         make<own_update_imp_t>,
         {},
         {"b before", "a update", "b update", "b after", "c update"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // a -> b -> c, with b of the class under test
        auto a = make<plain_imp_t>("a");
        auto b = c.make_middle("b");
        auto last = make<plain_imp_t>("c");
        link(b, "a", a);
        link(last, "a", b);
        last->update(nullptr, false);
        take_events();

        a->invalidate();
        EXPECT_EQ(take_events(), c.told);
        for (const auto& node : {a, b, last})
            EXPECT_TRUE(dirty(node)) << record(node).label;
        EXPECT_TRUE(plug(b, "a")->is_changed());
        EXPECT_TRUE(plug(last, "a")->is_changed());

        last->update(nullptr, false);
        EXPECT_EQ(take_events(), c.updated);
        for (const auto& node : {a, b, last})
            EXPECT_FALSE(dirty(node)) << record(node).label;
    }
}

TEST_F(NodeWalkTest, AChangeMarksTheSameNodesAndPlugsWhateverOrderItSpreadsIn)
{
    // top feeds x and y, both feed z and the multiple plug of m; z feeds `blocked` through a plug that has
    // not yet handed on its last change, and `held`, which is dirty already; y also lists a plug without
    // an owner among its dependents; m feeds `last`. The variants differ in what the walk must call:
    // nothing; the hook of `last`; or a plug of another implementation that y lists, owned by `other`.
    enum class variant_t { plain, told_last, foreign_plug };
    for (variant_t variant : {variant_t::plain, variant_t::told_last, variant_t::foreign_plug}) {
        SCOPED_TRACE(static_cast<int>(variant));
        auto top = make<plain_imp_t>("top"), x = make<plain_imp_t>("x"), y = make<plain_imp_t>("y");
        auto z = make<plain_imp_t>("z"), m = make<plain_imp_t>("m");
        auto blocked = make<plain_imp_t>("blocked"), held = make<plain_imp_t>("held");
        auto last = variant == variant_t::told_last ? make<told_imp_t>("last") : make<plain_imp_t>("last");
        auto other = make<told_imp_t>("other");
        link(x, "a", top);
        link(y, "a", top);
        link(z, "a", x);
        link(z, "b", y);
        link(m, "many", x);
        link(m, "many", y);
        link(blocked, "a", z);
        link(held, "a", z);
        link(last, "a", m);
        for (const auto& node : {last, blocked, held, other})
            node->update(nullptr, false);

        iptr<i_plug1_t> loose;
        ASSERT_TRUE(plug_t::create(nullptr, nullptr, 0, plug_type_id, "loose", {}, false, i_plug1_t::iid,
                                   loose.slot()));
        loose->clear_changed();
        y->dependents().insert(loose.get());
        iptr<i_plug1_t> foreign = make_foreign_plug(other);
        if (variant == variant_t::foreign_plug)
            y->dependents().insert(foreign.get());
        plug(blocked, "a")->set_changed();
        held->invalidate();
        take_events();

        top->invalidate();

        EXPECT_EQ(take_events(), variant == variant_t::told_last      ? log_t{"last told a"}
                                 : variant == variant_t::foreign_plug ? log_t{"other told foreign"}
                                                                      : log_t{});
        for (const auto& node : {top, x, y, z, m, held, last})
            EXPECT_TRUE(dirty(node)) << record(node).label;
        EXPECT_FALSE(dirty(blocked));
        EXPECT_EQ(dirty(other), variant == variant_t::foreign_plug);
        for (const auto& [node, name] : std::vector<std::pair<iptr<i_node1_t>, std::string>>{
                 {x, "a"}, {y, "a"}, {z, "a"}, {z, "b"}, {m, "many"}, {blocked, "a"}, {held, "a"}, {last, "a"}})
            EXPECT_TRUE(plug(node, name)->is_changed()) << record(node).label << "." << name;
        for (const auto& [node, name] : std::vector<std::pair<iptr<i_node1_t>, std::string>>{
                 {x, "b"}, {top, "a"}, {last, "b"}})
            EXPECT_FALSE(plug(node, name)->is_changed()) << record(node).label << "." << name;
        EXPECT_FALSE(loose->is_changed());
        EXPECT_EQ(foreign->is_changed(), variant == variant_t::foreign_plug);

        y->dependents().erase(loose.get());
        y->dependents().erase(foreign.get());
    }
}

TEST_F(NodeWalkTest, AChangeGoesRoundACycleThatAStreamBroughtInOnce)
{
    auto p = make<plain_imp_t>("p"), q = make<plain_imp_t>("q");
    p->update(nullptr, false);
    q->update(nullptr, false);
    // entered through the plugs' own entries, as reading a stream can: q takes p and p takes q
    auto enter = [](const iptr<i_node1_t>& to, const iptr<i_node1_t>& from) {
        plug(to, "a")->connections().insert(from);
        from->dependents().insert(plug(to, "a").get());
    };
    enter(q, p);
    enter(p, q);
    p->invalidate();
    EXPECT_TRUE(dirty(p));
    EXPECT_TRUE(dirty(q));
    EXPECT_TRUE(plug(p, "a")->is_changed());
    EXPECT_TRUE(plug(q, "a")->is_changed());
    // the cycle is taken apart again, so that both nodes can go
    ASSERT_TRUE(p->disconnect(plug(p, "a"), q));
}

TEST_F(NodeWalkTest, AHookThatReleasesANodeTheChangePassesThroughLeavesTheWalkSound)
{
    // top -> middle -> told; only the plug of `told` holds `middle`, and the hook of `told` disconnects it
    auto top = make<plain_imp_t>("top");
    auto told = make<told_imp_t>("told");
    {
        auto middle = make<plain_imp_t>("middle");
        link(middle, "a", top);
        link(told, "a", middle);
    }
    told->update(nullptr, false);
    record(told).at_told = [&] {
        auto source = *plug(told, "a")->connections().begin();
        EXPECT_TRUE(told->disconnect(plug(told, "a"), source));
    };
    take_events();

    top->invalidate();
    // the walk held `middle` through the hook and let it go when it was done with it
    EXPECT_THAT(take_events(), ElementsAre("told told a", "middle destroyed"));
    EXPECT_TRUE(dirty(told));
    EXPECT_TRUE(top->dependents().empty());
    EXPECT_TRUE(plug(told, "a")->connections().empty());
}

TEST_F(NodeWalkTest, DeepChainsAreWalkedWithoutRecursion)
{
    // deeper than any thread's stack could follow one call per node
    constexpr std::size_t depth = 100000;
    for (bool told_bottom : {false, true}) {
        SCOPED_TRACE(told_bottom);
        std::vector<iptr<i_node1_t>> chain;
        chain.reserve(depth);
        for (std::size_t i = 0; i + 1 < depth; ++i) {
            chain.push_back(make<plain_imp_t>("n"));
            record(chain.back()).quiet = true;
            if (i > 0)
                link(chain.back(), "a", chain[i - 1]);
        }
        chain.push_back(told_bottom ? make<told_imp_t>("bottom") : make<plain_imp_t>("bottom"));
        link(chain.back(), "a", chain[depth - 2]);

        walk_record_t::updates = 0;
        chain.back()->update(nullptr, false);
        EXPECT_EQ(walk_record_t::updates, depth);
        take_events();

        chain.front()->invalidate();
        EXPECT_TRUE(dirty(chain[depth / 2]));
        EXPECT_TRUE(dirty(chain.back()));
        EXPECT_EQ(take_events(), told_bottom ? log_t{"bottom told a"} : log_t{});

        walk_record_t::updates = 0;
        chain.back()->update(nullptr, false);
        EXPECT_EQ(walk_record_t::updates, depth);
        EXPECT_FALSE(dirty(chain.front()));
        // let go from the bottom up, so that no release runs down the chain
        while (!chain.empty())
            chain.pop_back();
        take_events();
    }
}

TEST_F(NodeWalkTest, AnUpdateThatFailsInsideTheWalkLeavesEveryNodeReadyForTheNext)
{
    struct case_t {
        const char* what;
        std::function<void()> walk_record_t::*hook;
        // what updating b, then c, runs once the hook no longer fails
        log_t b_after, c_after;
    };
    const case_t cases[] = {
        {"at the start of b's update, before its sources", &walk_record_t::at_update_begin,
         {"a update", "b update"}, {"c update"}},
        // a hook that failed did not bring b up to date: b stays dirty and runs it again
        {"in b's own update", &walk_record_t::at_update, {"b update"}, {"c update"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // a -> b -> c
        auto a = make<plain_imp_t>("a"), b = make<plain_imp_t>("b"), last = make<plain_imp_t>("c");
        link(b, "a", a);
        link(last, "a", b);
        bool fail = true;
        record(b).*c.hook = [&] {
            if (fail)
                throw std::runtime_error("hook failed");
        };
        EXPECT_THROW(last->update(nullptr, false), std::runtime_error);
        fail = false;
        take_events();
        // no node is left marked as updating (that would read as a cycle), and b updates whole when
        // asked directly, not as a step of the walk that failed
        b->update(nullptr, false);
        EXPECT_EQ(take_events(), c.b_after);
        last->update(nullptr, false);
        EXPECT_EQ(take_events(), c.c_after);
        for (const auto& node : {a, b, last})
            EXPECT_FALSE(dirty(node)) << record(node).label;
    }
}

TEST_F(NodeWalkTest, AnUpdateRunFromAHookWalksItsOwnGraphAndReturns)
{
    // a -> b, and apart from them u -> v; b's update hook brings v up to date
    auto a = make<plain_imp_t>("a"), b = make<plain_imp_t>("b");
    auto u = make<plain_imp_t>("u"), v = make<plain_imp_t>("v");
    link(b, "a", a);
    link(v, "a", u);
    record(b).at_update = [&] { v->update(nullptr, false); };
    take_events();
    b->update(nullptr, false);
    EXPECT_THAT(take_events(), ElementsAre("a update", "b update", "u update", "v update"));
    EXPECT_FALSE(dirty(v));
}
