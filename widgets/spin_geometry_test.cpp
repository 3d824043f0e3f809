// The spin control's buttons, hover, step labels and the rules of presses, drags and clicks.
#include "widgets/spin_geometry.h"

#include <gtest/gtest.h>

namespace OstrandWidgets {
namespace {

using std::chrono::milliseconds;

// Pins down the spin control's polygons, hit boxes, label texts and mouse rules. Times are offsets
// from this fixed point, so the drag delay and the throttle are tested without waiting. Most state
// tests set hover directly to choose a button, and the last one checks how a mouse position
// changes it. Shapes and hit tests share the size 28 by 16, so the polygon numbers explain the hit
// results.
const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

TEST(SpinGeometry, ButtonsOfTheAttributeEditorsSize)
{
    const auto buttons = spin_buttons(28, 16);
    // W' = 23, H' = 15; the third and the sixth are single-precision constants
    const double a = 23 * 0.3333333432674408, b = 15 * 0.1666666716337204;
    const std::vector<point_t> expected[4] = {
        {{0, 7.5}, {a, b}, {a, 15 - b}},
        {{23 - a + 4, b}, {27, 7.5}, {23 - a + 4, 15 - b}},
        {{13.5, 0}, {23 - a + 2, b}, {23 - a + 2, 6.5}, {a + 2, 6.5}, {a + 2, b}},
        {{13.5, 15}, {a + 2, 15 - b}, {a + 2, 8.5}, {23 - a + 2, 8.5}, {23 - a + 2, 15 - b}},
    };
    for (int i = 0; i < 4; ++i) {
        // Stops the test on a size mismatch, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(buttons[i].size(), expected[i].size()) << i;
        for (std::size_t j = 0; j < expected[i].size(); ++j) {
            // This comparison allows a difference of only four units in the last place, so a
            // double-precision third in the expected values would fail it.
            EXPECT_DOUBLE_EQ(buttons[i][j].x, expected[i][j].x) << i << " " << j;
            EXPECT_DOUBLE_EQ(buttons[i][j].y, expected[i][j].y) << i << " " << j;
        }
    }
}

TEST(SpinGeometry, ButtonUnderTheMouse)
{
    // The side buttons cover x from 0 to 7.67 and 19.33 to 27, the middle ones 9.67 to 17.33.
    // Between them x = 8 hits nothing, and y = 7 falls in the gap between the coarser button's end
    // at 6.5 and the finer one's start at 8.5.
    struct case_t {
        int x, y, button;
    } cases[] = {
        {2, 7, decrease_button},  {0, 3, decrease_button}, {25, 7, increase_button}, {27, 12, increase_button},
        {13, 0, coarser_button},  {13, 6, coarser_button}, {13, 9, finer_button},    {13, 15, finer_button},
        {13, 7, no_button},       {8, 3, no_button},       {28, 7, no_button},       {-1, 7, no_button},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(spin_button_at(28, 16, c.x, c.y), c.button) << c.x << ", " << c.y;
}

TEST(SpinState, StepLabelsOfCoarserAndFinerClicks)
{
    struct case_t {
        int button;
        // The last label repeats because the step has reached its limit, 1000 or 0.001, and
        // further clicks leave it there.
        std::vector<std::string> labels; // after each click
    } cases[] = {
        {coarser_button, {"±1", "±10", "±100", "±1000", "±1000"}},
        {finer_button, {"±0.01", "±0.001", "±0.001"}},
    };
    for (const case_t& c : cases) {
        spin_state_t s(0.1f, 10, 0.001f, 1000);
        EXPECT_EQ(step_label(s.step, false), "±0.1");
        s.hover = c.button;
        for (const std::string& label : c.labels) {
            const spin_state_t::click_t click = s.click();
            EXPECT_FALSE(click.changes_value);
            EXPECT_EQ(step_label(s.step, false), label);
        }
    }
}

TEST(SpinState, LabelFormats)
{
    // The general format keeps two significant digits, so 10 still reads in full. 12.7 is above 10
    // and is rounded to a whole number, as is 0.4 when the integer flag is set.
    struct case_t {
        float step;
        bool integer;
        const char* label;
    } cases[] = {{0.25f, false, "±0.25"}, {1.5f, false, "±1.5"}, {10, false, "±10"}, {12.7f, false, "±13"},
                 {3, true, "±3"},         {0.4f, true, "±0"},     {1e-5f, false, "±1E-05"}};
    for (const case_t& c : cases)
        EXPECT_EQ(step_label(c.step, c.integer), c.label) << c.step;
}

TEST(SpinState, ClicksOnDecreaseAndIncrease)
{
    struct case_t {
        int button;
        float amount;
    } cases[] = {{decrease_button, -0.5f}, {increase_button, 0.5f}};
    for (const case_t& c : cases) {
        spin_state_t s(0.5f, 2, 0.1f, 10);
        s.hover = c.button;
        ASSERT_TRUE(s.press(4, 3.0f, t0));
        const spin_state_t::click_t click = s.click();
        EXPECT_TRUE(click.changes_value);
        EXPECT_FLOAT_EQ(click.amount, c.amount);
        // Clicks on these two buttons hand out the step without changing it.
        EXPECT_FLOAT_EQ(s.step, 0.5f);
    }
    // the step a constructor gave outside the limits changes the value once, then it is held
    spin_state_t s(50, 2, 0.1f, 10);
    s.hover = increase_button;
    EXPECT_FLOAT_EQ(s.click().amount, 50);
    EXPECT_FLOAT_EQ(s.step, 10);
    s.hover = no_button;
    EXPECT_FALSE(s.click().changes_value);
}

TEST(SpinState, PressesOnlyOnDecreaseAndIncrease)
{
    for (int button : {no_button, coarser_button, finer_button}) {
        spin_state_t s(1, 10, 0.1f, 100);
        s.hover = button;
        EXPECT_FALSE(s.press(4, 1, t0)) << button;
    }
    spin_state_t s(1, 10, 0.1f, 100);
    // With a button that takes presses under the mouse, only the running drag can be the reason
    // for the refusal.
    s.hover = increase_button;
    s.dragging = true;
    EXPECT_FALSE(s.press(4, 1, t0)); // not while a drag runs
}

TEST(SpinState, DragsAfterTwoHundredMilliseconds)
{
    struct step_t {
        int x;
        milliseconds at;
        bool started, applies;
        // Compared only where applies is true. With a step of 0.1 and a press at 10, a move to 50
        // is 40 pixels and gives 5.0 + 0.2 = 5.2.
        float value;
    };
    struct case_t {
        const char* name;
        int button;
        // Steps of one case share a state, so their order and times matter: the drag starts and
        // applies at 300, 350 is too soon for another update, and 401 is 101 milliseconds after
        // the last one.
        std::vector<step_t> steps;
    } cases[] = {
        {"increase held, then right",
         increase_button,
         {{15, milliseconds(150), false, false, 0},
          {10, milliseconds(200), false, false, 0}, // 200 whole milliseconds are not more than 200
          {50, milliseconds(300), true, true, 5.2f},
          {70, milliseconds(350), false, false, 0},
          {70, milliseconds(401), false, true, 5.3f}}},
        {"increase held, then left", increase_button, {{-30, milliseconds(300), true, true, 5.0f}}},
        {"decrease held, then left", decrease_button, {{-30, milliseconds(300), true, true, 4.8f}}},
        {"decrease held, then right", decrease_button, {{50, milliseconds(300), true, true, 5.0f}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        spin_state_t s(0.1f, 10, 0.001f, 1000);
        s.hover = c.button;
        ASSERT_TRUE(s.press(10, 5.0f, t0));
        for (const step_t& step : c.steps) {
            const spin_state_t::motion_t motion = s.captured_motion(step.x, t0 + step.at);
            EXPECT_EQ(motion.drag_started, step.started) << step.x;
            EXPECT_EQ(motion.apply, step.applies) << step.x;
            if (step.applies) {
                EXPECT_FLOAT_EQ(motion.value, step.value) << step.x;
            }
        }
        // Each case ends with the drag still running, because moving toward the wrong side holds
        // the value at 5.0 but does not end the drag.
        EXPECT_TRUE(s.dragging);
    }
}

TEST(SpinState, HoverChanges)
{
    spin_state_t s(1, 10, 0.1f, 100);
    EXPECT_TRUE(s.update_hover(28, 16, 25, 7));
    EXPECT_EQ(s.hover, increase_button);
    EXPECT_FALSE(s.update_hover(28, 16, 26, 8)); // still increase: no repaint
    // Leaving a button for the gap between the middle ones counts as a change too, although no new
    // button is reached.
    EXPECT_TRUE(s.update_hover(28, 16, 13, 7));
    EXPECT_EQ(s.hover, no_button);
}

} // namespace
} // namespace OstrandWidgets
