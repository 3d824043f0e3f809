// One interaction, one undo step: spin and slider drags executed step by step and recorded once, also
// when the interaction ends without its final step.
#include "app/attribute_editor/value_recorder.h"

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

struct recorder_test : ::testing::Test, graph_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    iptr<GraphEditor::i_node_t> value_node = node(api::clsids::Float, "value");
    iptr<iface::i_unknown_t> target = iface::query<iface::i_unknown_t>(value_node);
    value_recorder_t<float_node_change_command_t, float> recorder{&host, target};

    float value() const
    {
        float v = 0;
        iface::query<api::i_float_t>(value_node)->get_value(v);
        return v;
    }
    // Runs a spin drag as the control does: ten intermediate texts, then the final one.
    void spin_drag(float start, int steps)
    {
        float shown = start;
        for (int i = 1; i <= steps; ++i) {
            const float next = start + 0.1f * float(i);
            const commit_t<float> commit =
                commit_float_text(std::to_string(next), shown, start, {}, /*intermediate*/ i < steps);
            recorder.apply(commit.action, commit.old_value, commit.new_value);
            shown = value();
        }
    }
};

TEST_F(recorder_test, TenSpinStepsChangeTheNodeTenTimesAndLeaveOneUndoEntry)
{
    iface::query<api::i_float_t>(value_node)->set_value(1.0f);
    spin_drag(1.0f, 10);
    EXPECT_EQ(host.count(iids::i_qv_node_changed_event_t), 10u);
    EXPECT_EQ(manager.undo_stack().size(), 1u);
    EXPECT_NEAR(value(), 2.0f, 1e-5f);
    manager.undo();
    EXPECT_EQ(value(), 1.0f);
    manager.redo();
    EXPECT_NEAR(value(), 2.0f, 1e-5f);
}

TEST_F(recorder_test, AnInteractionEndedWithoutItsLastStepIsRecordedOnce)
{
    const slider_map_t map{0.0f, 1.0f, false};
    float shown = 0.0f;
    for (int position : {10, 20, 30}) {
        const commit_t<float> commit = commit_float_slider(map, position, shown, 0.0f, slider_event::track);
        recorder.apply(commit.action, commit.old_value, commit.new_value);
        shown = value();
    }
    EXPECT_TRUE(recorder.holds_unrecorded_values());
    EXPECT_TRUE(manager.undo_stack().empty());
    // the control goes (page rebuilt, capture lost) before the release
    recorder.end_interaction(0.0f, shown);
    recorder.end_interaction(0.0f, shown); // a second end records nothing more
    ASSERT_EQ(manager.undo_stack().size(), 1u);
    manager.undo();
    EXPECT_EQ(value(), 0.0f);
}

TEST_F(recorder_test, EndingWithoutAChangeOrAfterTheFinalStepRecordsNothing)
{
    recorder.end_interaction(0.0f, 0.0f);
    recorder.execute(0.0f, 0.5f);
    recorder.execute(0.5f, 0.0f);
    recorder.end_interaction(0.0f, value()); // back at the start
    EXPECT_TRUE(manager.undo_stack().empty());
    recorder.execute(0.0f, 0.5f);
    recorder.push(0.0f, 0.5f);
    recorder.end_interaction(0.0f, value());
    EXPECT_EQ(manager.undo_stack().size(), 1u);
}

} // namespace
} // namespace dorevezuvi
