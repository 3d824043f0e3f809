// Value-change commands on real constant value nodes: do and undo write through the node's value
// interface and tell the panels once per step.
#include "app/commands/value_commands.h"

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Ties a command class to the value interface it writes and the type of its value. It is only a
// compile-time tag and no object of it is made: the typed suite runs on a list of these, and the
// helper struct below is specialised on them.
template <class Command, class Interface, class Value>
struct case_t {
    using command = Command;
    using interface = Interface;
    using value = Value;
};

// The node class and two different values of each command.
template <class Case>
struct values;
// Each use defines one full specialisation. The primary template is only declared, so a case
// listed in the suite without a matching use here fails to compile instead of running with default
// values.
#define VALUE_CASE(Command, Interface, Value, Class, First, Second)                                                    \
    template <>                                                                                                        \
    struct values<case_t<Command, Interface, Value>> {                                                                 \
        static iface::guid_t node_class() { return api::clsids::Class; }                                               \
        static Value first() { return First; }                                                                         \
        static Value second() { return Second; }                                                                       \
    };
// Brace initialisers with commas are wrapped in parentheses, because the preprocessor splits macro
// arguments at commas inside braces. The float values are exactly representable in binary, so the
// tests can compare them with == after a round trip through the node.
VALUE_CASE(float_node_change_command_t, api::i_float_t, float, Float, 0.25f, 7.5f)
VALUE_CASE(float2_node_change_command_t, api::i_float2_t, sml::float2, Float2, (sml::float2{{1, 2}}), (sml::float2{{-3, 4}}))
VALUE_CASE(float3_node_change_command_t, api::i_float3_t, sml::float3, Float3, (sml::float3{{1, 2, 3}}),
           (sml::float3{{-4, 5, 0.5f}}))
VALUE_CASE(int_node_change_command_t, api::i_int_t, std::int32_t, Int, 3, -70000)
VALUE_CASE(int2_node_change_command_t, api::i_int2_t, sml::int2, Int2, (sml::int2{{1, 2}}), (sml::int2{{-3, 9}}))
VALUE_CASE(int3_node_change_command_t, api::i_int3_t, sml::int3, Int3, (sml::int3{{1, 2, 3}}), (sml::int3{{7, -8, 9}}))
VALUE_CASE(bool_node_change_command_t, api::i_bool_t, bool, Bool, false, true)
VALUE_CASE(string_node_change_command_t, api::i_string_t, std::string, String, std::string("before"),
           std::string("after, longer than any small-string buffer"))
#undef VALUE_CASE

template <class Case>
struct value_commands_test : ::testing::Test, graph_fixture_t {
    // A fatal assertion in SetUp keeps the test body from running, so no test tries to create
    // nodes when the core library did not load.
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    using value_t = typename Case::value;
    // Reads through the same interface the command writes to, past the command itself. The query
    // result is not checked, so the node must answer the interface of the case.
    static value_t read(const iptr<GraphEditor::i_node_t>& node)
    {
        value_t value{};
        iface::query<typename Case::interface>(node)->get_value(value);
        return value;
    }
    // The value before comes from the caller and is not read from the node, so undo writes
    // whatever was passed here, even if the node held something else.
    iptr<iface::i_command_t> change(const iptr<GraphEditor::i_node_t>& node, value_t before, value_t after)
    {
        return make_app_command<typename Case::command>(&host, iface::query<iface::i_unknown_t>(node), before, after);
    }
    std::size_t changed_events() const { return host.count(iids::i_qv_node_changed_event_t); }
};

using cases = ::testing::Types<case_t<float_node_change_command_t, api::i_float_t, float>,
                               case_t<float2_node_change_command_t, api::i_float2_t, sml::float2>,
                               case_t<float3_node_change_command_t, api::i_float3_t, sml::float3>,
                               case_t<int_node_change_command_t, api::i_int_t, std::int32_t>,
                               case_t<int2_node_change_command_t, api::i_int2_t, sml::int2>,
                               case_t<int3_node_change_command_t, api::i_int3_t, sml::int3>,
                               case_t<bool_node_change_command_t, api::i_bool_t, bool>,
                               case_t<string_node_change_command_t, api::i_string_t, std::string>>;
// Every typed test below runs once for each listed case. The colour command is not among them,
// because its node takes and returns intensity and colour as two arguments, which the one-argument
// read above cannot call.
TYPED_TEST_SUITE(value_commands_test, cases);

// Goes through the manager, so one command object is executed, undone and redone. The node is
// never set to the first value beforehand; seeing that value after the undo shows that undo writes
// the stored old value and does not depend on the node's state.
TYPED_TEST(value_commands_test, DoAndUndoWriteAndTellThePanels)
{
    using V = values<TypeParam>;
    auto node = this->node(V::node_class(), "value");
    auto command = this->change(node, V::first(), V::second());
    this->manager.execute_and_push(command);
    EXPECT_TRUE(this->read(node) == V::second());
    this->manager.undo();
    EXPECT_TRUE(this->read(node) == V::first());
    this->manager.redo();
    EXPECT_TRUE(this->read(node) == V::second());
    // one event per step, carrying the node, straight to the panels
    ASSERT_EQ(this->host.broadcast.size(), 3u);
    for (const auto& event : this->host.broadcast) {
        // The query is asserted before use, since an event of another kind would give an empty
        // pointer and the next line would dereference it.
        auto changed = iface::query<i_qv_node_changed_event_t>(event);
        ASSERT_TRUE(changed);
        // The command keeps its node as i_unknown_t, so the test node is queried to that same
        // interface before the pointers are compared.
        EXPECT_EQ(changed->node(), iface::query<iface::i_unknown_t>(node));
    }
    EXPECT_EQ(this->host.root.depth, 0);
}

// Old and new are the same here, and the command must not take that as a reason to skip the write
// or the event. It is executed directly, without the manager, so exactly one event is expected.
TYPED_TEST(value_commands_test, EqualValuesStillWriteAndNotify)
{
    using V = values<TypeParam>;
    auto node = this->node(V::node_class(), "value");
    this->change(node, V::second(), V::second())->execute();
    EXPECT_TRUE(this->read(node) == V::second());
    EXPECT_EQ(this->changed_events(), 1u);
}

TYPED_TEST(value_commands_test, NodeWithoutTheInterfaceIsLeftAlone)
{
    using V = values<TypeParam>;
    // A transform node answers none of the value interfaces in the cases, so the query inside the
    // command comes back empty and the write is skipped.
    auto other = this->node(api::clsids::SRTTransform, "not a value");
    auto command = this->change(other, V::first(), V::second());
    EXPECT_NO_THROW(command->execute());
    EXPECT_NO_THROW(command->undo());
    // One event from execute and one from undo: the notification does not depend on whether a
    // value was written.
    EXPECT_EQ(this->changed_events(), 2u);
}

struct rgb_command_test : ::testing::Test, graph_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
};

// Follows the colour command through one do and one undo, checking both parts of the value after
// each step.
TEST_F(rgb_command_test, IntensityAndColourAreWrittenTogether)
{
    auto node = this->node(api::clsids::RGBSpectrum, "colour");
    auto rgb = iface::query<api::i_rgb_spectrum_t>(node);
    // a change of the colour alone keeps the intensity on both sides
    const rgb_value_t before{2.0f, sml::float3{{0.5f, 0.25f, 1.0f}}}, after{2.0f, sml::float3{{0.0f, 1.0f, 0.5f}}};
    // Puts the node into the old state directly, without a command. This write reaches no panel,
    // which is why the event count at the end is two and not three.
    rgb->set_value(before.intensity, before.color);
    auto command = make_app_command<rgb_node_change_command_t>(&host, iface::query<iface::i_unknown_t>(node), before, after);
    // Checks intensity and all three colour components with a tolerance of 1e-4, so small rounding
    // inside the node does not fail the test; the streamed index tells which component was off.
    const auto expect = [&](const rgb_value_t& value) {
        float intensity = 0;
        sml::float3 color{};
        rgb->get_value(intensity, color);
        EXPECT_NEAR(intensity, value.intensity, 1e-4f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(color[i], value.color[i], 1e-4f) << i;
    };
    manager.execute_and_push(command);
    expect(after);
    manager.undo();
    expect(before);
    EXPECT_EQ(host.count(iids::i_qv_node_changed_event_t), 2u);
}

// The three steps are executed but never pushed, and each has 1.0 as its old value. Only the last
// command enters the undo stack, so a single undo goes from 2.5 straight to 1.0 without stopping
// at 2.0 or 1.5.
TEST_F(rgb_command_test, DragRecordedAfterItsStepsUndoesToTheStart)
{
    auto node = this->node(api::clsids::Float, "dragged");
    auto value = iface::query<api::i_float_t>(node);
    value->set_value(1.0f);
    // the control applies each intermediate value, then records the whole drag once
    for (float step : {1.5f, 2.0f, 2.5f})
        make_app_command<float_node_change_command_t>(&host, iface::query<iface::i_unknown_t>(node), 1.0f, step)->execute();
    // Pushed, not executed: the last step already wrote 2.5, so this entry only has to remember
    // the two ends of the drag.
    manager.push(make_app_command<float_node_change_command_t>(&host, iface::query<iface::i_unknown_t>(node), 1.0f, 2.5f));
    manager.undo();
    float now = 0;
    value->get_value(now);
    EXPECT_EQ(now, 1.0f);
    // An empty stack after one undo proves that the intermediate steps left no entries of their
    // own.
    EXPECT_TRUE(manager.undo_stack().empty());
}

} // namespace
} // namespace dorevezuvi
