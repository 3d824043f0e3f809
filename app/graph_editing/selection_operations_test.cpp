// The nine selection and visibility operations on a small project of wrapped core nodes: two materials
// with visibility values (one hidden inside a container), an instance with its geometry and a chain of
// three transforms above it.
#include "app/graph_editing/selection_operations.h"

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"
#include "core/api/values.h"

namespace dorevezuvi {
namespace {

using namespace testing;
using item_ptr = iptr<GraphEditor::i_item_t>;

// Selection sets hold i_item_t pointers, so nodes and graphs alike are queried for that interface
// before they are put in one.
template <class T>
item_ptr item(const iptr<T>& object)
{
    return iface::query<GraphEditor::i_item_t>(object);
}

// Builds the same scene for each test. The operations run against `host`, whose selection the
// tests write directly, and the results are read from its selection, its undo stack and its
// recorded events.
struct selection_operations_test : ::testing::Test, graph_fixture_t {
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // core.
        ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY;
        shown = material("shown", true);
        inner = container("group");
        // Starts hidden and sits inside the container, so it shows both that hiding leaves hidden
        // materials alone and that unhiding reaches nested graphs.
        hidden = material("hidden", false, inner);
        geometry = node(api::clsids::SphereSurface, "sphere");
        instance = node(api::clsids::SurfaceInstance, "instance");
        // The source's output goes into the consumer's plug. The chain below is wired the same
        // way: own feeds the instance, middle feeds own, top feeds middle.
        connect(out(geometry), plug(instance, "geometry"));
        own = node(api::clsids::SRTTransform, "own");
        middle = node(api::clsids::SRTTransform, "middle");
        top = node(api::clsids::SRTTransform, "top");
        connect(out(own), plug(instance, "transform"));
        connect(out(middle), plug(own, "parent"));
        connect(out(top), plug(middle, "parent"));
        // Connected to nothing, so it is a transform that lies off the instance's chain.
        stray = node(api::clsids::SRTTransform, "stray");
        // Drops the steps and events left from building the scene. The walk test relies on this
        // when it expects a total of zero focus events.
        manager.clear();
        host.handler.events.clear();
        // Keeps the items of the latest focus event, so a test can compare them with the
        // selection.
        host.handler.forward = [this](const iptr<iface::i_event_t>& event) {
            if (auto focus = iface::query<GraphEditor::i_focus_event_t>(event))
                focused = focus->items();
        };
    }

    // Visibility is a separate Bool node wired to the "visible" plug, made in the same graph as
    // the material. Its starting value is set directly, not by a command.
    iptr<GraphEditor::i_node_t> material(const std::string& name, bool visible, iptr<GraphEditor::i_graph_t> graph = nullptr)
    {
        auto made = node(api::clsids::GenericMaterial, name, graph);
        auto value = node(api::clsids::Bool, name + " visible", graph);
        iface::query<api::i_bool_t>(value)->set_value(visible);
        connect(out(value), plug(made, "visible"));
        return made;
    }
    // Follows the plug to its value and uses the result without a null check, so pass only
    // materials made by material() above.
    static bool visible(const iptr<GraphEditor::i_node_t>& material)
    {
        bool value = false;
        iface::query<api::i_bool_t>(get_connected_node_as(iface::query<iface::i_unknown_t>(material), "visible",
                                                          api::iids::i_bool_t))
            ->get_value(value);
        return value;
    }
    std::size_t undo_steps() const { return host.commands.undo_stack().size(); }
    std::size_t focus_events() const { return host.count(GraphEditor::iids::i_focus_event_t); }
    // Replaces the selection without a command, so arranging a test adds no undo step.
    void select(std::initializer_list<item_ptr> items) { host.selected = GraphEditor::item_set(items); }

    iptr<GraphEditor::i_node_t> shown, hidden, geometry, instance, own, middle, top, stray;
    GraphEditor::item_set focused; // the items of the last focus event
    iptr<GraphEditor::i_graph_t> inner;
};

TEST_F(selection_operations_test, HideTouchesSelectedVisibleMaterialsOnly)
{
    struct case_t {
        const char* name;
        std::vector<item_ptr> selected;
        // Expected visibility of `shown` right after the operation. `hidden` is expected to stay
        // hidden in all the cases.
        bool shown_after;
    };
    const case_t cases[] = {
        {"nothing selected: an empty step", {}, true},
        {"instance and geometry only: an empty step", {item(instance), item(geometry)}, true},
        {"the container of a hidden material: not looked into", {item(inner)}, true},
        {"a visible and a hidden material", {item(shown), item(hidden)}, false},
    };
    for (const auto& c : cases) {
        host.selected = GraphEditor::item_set(c.selected.begin(), c.selected.end());
        manager.execute_and_push(make_app_command<multi_command_t>(&host, std::vector<iptr<iface::i_command_t>>{}));
        manager.undo(); // leaves a redo step that the operation must clear
        // Taken after the undo above, so the difference counts the step of hide_selected alone.
        const std::size_t steps = undo_steps();
        hide_selected(host);
        EXPECT_EQ(undo_steps(), steps + 1) << c.name;
        EXPECT_TRUE(host.commands.redo_stack().empty()) << c.name;
        EXPECT_EQ(visible(shown), c.shown_after) << c.name;
        EXPECT_FALSE(visible(hidden)) << c.name;
        // Undo must bring back `shown` and leave `hidden` hidden. Had the operation recorded a
        // change for the hidden material too, this undo would make it visible. It also resets the
        // scene for the next case.
        manager.undo();
        EXPECT_TRUE(visible(shown)) << c.name;
        EXPECT_FALSE(visible(hidden)) << c.name;
    }
}

TEST_F(selection_operations_test, UnhideAllReachesNestedContainers)
{
    // First an empty hide, then a real one, so the unhide below has one material hidden by an
    // operation and one that was hidden from the start.
    select({});
    hide_selected(host); // nothing
    select({item(shown)});
    hide_selected(host);
    ASSERT_FALSE(visible(shown));
    select({});
    unhide_all(host);
    EXPECT_TRUE(visible(shown));
    EXPECT_TRUE(visible(hidden)); // inside a container nobody selected
    const std::size_t steps = undo_steps();
    unhide_all(host); // nothing hidden: still one step
    EXPECT_EQ(undo_steps(), steps + 1);
    // The first undo takes back the empty step and the second the real unhide. Both materials are
    // hidden again: `shown` because its earlier hide still stands, `hidden` because it began that
    // way.
    manager.undo();
    manager.undo();
    EXPECT_FALSE(visible(shown));
    EXPECT_FALSE(visible(hidden));
}

TEST_F(selection_operations_test, SelectNoneAlwaysAddsAStep)
{
    // The first pass clears two selected items, the second clears a selection that is empty
    // already. Both must add one step.
    for (bool empty : {false, true}) {
        if (!empty)
            select({item(shown), item(instance)});
        const auto before = host.selected;
        const std::size_t steps = undo_steps();
        select_none(host);
        EXPECT_TRUE(host.selected.empty());
        EXPECT_EQ(undo_steps(), steps + 1);
        manager.undo();
        EXPECT_EQ(host.selected, before);
        // The undo has put the two items back, so they are removed here for the pass that starts
        // empty.
        select({});
    }
}

TEST_F(selection_operations_test, GeometryInstanceAndTransformNeedExactlyOneMatch)
{
    // `second` makes the count of instances ambiguous, while `lonely` is a single instance whose
    // geometry plug is left unconnected.
    auto second = node(api::clsids::SurfaceInstance, "second");
    auto lonely = node(api::clsids::SurfaceInstance, "no geometry");
    struct case_t {
        const char* name;
        void (*operation)(command_host_t&);
        std::vector<item_ptr> selected;
        std::vector<item_ptr> after; // empty: unchanged, no step
    };
    // Extra items of other kinds are mixed in on purpose: they must not block an operation, yet
    // they must be gone from the result. The refusing rows have zero or two matches, or no
    // geometry.
    const case_t cases[] = {
        {"geometry of the one instance", select_geometry, {item(instance), item(shown), item(stray)}, {item(geometry)}},
        {"geometry with two instances", select_geometry, {item(instance), item(second)}, {}},
        {"geometry with no instance", select_geometry, {item(shown)}, {}},
        {"geometry unconnected", select_geometry, {item(lonely)}, {}},
        {"instance keeps only the instance", select_instance, {item(instance), item(own)}, {item(instance)}},
        {"instance without geometry", select_instance, {item(lonely)}, {}},
        {"transform keeps only the transform", select_transform, {item(own), item(instance), item(shown)}, {item(own)}},
        {"two transforms", select_transform, {item(own), item(stray)}, {}},
    };
    for (const auto& c : cases) {
        const GraphEditor::item_set before(c.selected.begin(), c.selected.end());
        host.selected = before;
        const std::size_t steps = undo_steps(), focus = focus_events();
        c.operation(host);
        // An empty expectation stands for a refusal: the selection, the undo count and the focus
        // count must all stay as they were.
        if (c.after.empty()) {
            EXPECT_EQ(host.selected, before) << c.name;
            EXPECT_EQ(undo_steps(), steps) << c.name;
            EXPECT_EQ(focus_events(), focus) << c.name;
            continue;
        }
        EXPECT_EQ(host.selected, GraphEditor::item_set(c.after.begin(), c.after.end())) << c.name;
        EXPECT_EQ(undo_steps(), steps + 1) << c.name;
        EXPECT_EQ(focus_events(), focus + 1) << c.name;
        EXPECT_EQ(focused, host.selected) << c.name; // the new selection itself is brought into view
        // A single undo must restore the full earlier selection, including the extra items the
        // operation dropped.
        manager.undo();
        EXPECT_EQ(host.selected, before) << c.name;
    }
}

TEST_F(selection_operations_test, ParentAndChildWalkTheInstanceChain)
{
    // `shown` takes no part in the walk. It is there to prove that a move replaces the transform
    // and keeps the rest.
    select({item(instance), item(own), item(shown)});
    select_parent(host);
    EXPECT_EQ(host.selected, (GraphEditor::item_set{item(instance), item(middle), item(shown)}));
    select_parent(host);
    EXPECT_EQ(host.selected, (GraphEditor::item_set{item(instance), item(top), item(shown)}));
    // Counted at the top of the chain, after two moves up. The refused third move must not change
    // it.
    const std::size_t steps = undo_steps();
    select_parent(host); // the top of the chain
    EXPECT_EQ(undo_steps(), steps);
    EXPECT_EQ(host.selected, (GraphEditor::item_set{item(instance), item(top), item(shown)}));

    select_child(host);
    EXPECT_EQ(host.selected, (GraphEditor::item_set{item(instance), item(middle), item(shown)}));
    select_child(host);
    EXPECT_EQ(host.selected, (GraphEditor::item_set{item(instance), item(own), item(shown)}));
    select_child(host); // the instance's own transform: the bottom
    // Two moves down were made, from top to middle and from middle to own. The refused moves at
    // either end add nothing, so the count is two higher.
    EXPECT_EQ(undo_steps(), steps + 2);
    EXPECT_EQ(host.selected, (GraphEditor::item_set{item(instance), item(own), item(shown)}));

    manager.undo(); // one step restores the previous selection exactly
    EXPECT_EQ(host.selected, (GraphEditor::item_set{item(instance), item(middle), item(shown)}));
    // Walking the chain never asks for a focus change, unlike the geometry, instance and transform
    // operations.
    EXPECT_EQ(focus_events(), 0u);
}

TEST_F(selection_operations_test, ParentAndChildRefuseOtherSelections)
{
    auto second = node(api::clsids::SurfaceInstance, "second");
    const std::vector<item_ptr> refused[] = {
        {item(instance), item(stray)},                 // not on the chain
        {item(own)},                                   // no instance
        {item(instance), item(second), item(own)},     // two instances
        {item(instance), item(own), item(middle)},     // two transforms
    };
    for (const auto& selected : refused) {
        const GraphEditor::item_set before(selected.begin(), selected.end());
        // Both directions share the same precondition, so each refused selection is tried with
        // both. The selection is set again before each call to keep the runs independent.
        for (auto operation : {select_parent, select_child}) {
            host.selected = before;
            const std::size_t steps = undo_steps();
            operation(host);
            EXPECT_EQ(host.selected, before);
            EXPECT_EQ(undo_steps(), steps);
        }
    }
}

TEST_F(selection_operations_test, ParentSelectedMakesOneStep)
{
    // The core node feeding the "parent" plug of `stray`, or null when nothing is connected. It is
    // read afresh at each call, so it follows the operation and its undo.
    const auto parent_of_stray = [this] {
        const auto& sources = core_of(stray)->find_plug("parent")->connections();
        return sources.empty() ? nullptr : sources.begin()->get();
    };
    const auto* before = parent_of_stray();
    select({item(stray)});
    const std::size_t steps = undo_steps();
    parent_selected(host);
    EXPECT_EQ(undo_steps(), steps + 1);
    ASSERT_NE(parent_of_stray(), before);
    // The new parent carries the display name "SRT Transform", which none of the transforms made
    // in SetUp was given.
    EXPECT_EQ(get_node_display_name(iface::query<iface::i_unknown_t>(iptr<api::i_node1_t>(parent_of_stray()))), "SRT Transform");
    manager.undo();
    EXPECT_EQ(parent_of_stray(), before);
    select({item(shown)}); // no root transform: an empty group, still a step
    parent_selected(host);
    // The undo above took the count back to `steps`, so one more step here comes from the empty
    // group.
    EXPECT_EQ(undo_steps(), steps + 1);
}

} // namespace
} // namespace dorevezuvi
