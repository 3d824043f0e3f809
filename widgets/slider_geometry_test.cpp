// The slider's geometry and mouse rules: knob places and values of pixels (empty ranges and sliders too
// short for their knob included), shapes, clicks, drags with their throttled notifications, highlights.
#include "widgets/slider_geometry.h"

#include <climits>

#include <gtest/gtest.h>

namespace OstrandWidgets {
namespace {

using std::chrono::milliseconds;

// Checks the conversions, shapes and mouse rules with tables of small cases worked out by hand.
// This builder goes through slider_state_t::geometry, so the copying of the state's settings is
// exercised too, with the knob left at its default 10 by 10. The state tests call press, drag and
// release in the order real events arrive. Time is passed in as a fixed point plus milliseconds,
// so throttling is tested without waiting.
slider_geometry_t geometry(int width, int arrow_zone, int minimum, int maximum, int height = 20)
{
    slider_state_t state(minimum, minimum, maximum);
    state.arrow_zone = arrow_zone;
    return state.geometry(width, height);
}

TEST(SliderGeometry, KnobOfAValue)
{
    struct case_t {
        const char* name;
        int width, arrow_zone, minimum, maximum, value;
        // The usable length is the raw difference and may be negative: width 5 less a 10-pixel
        // knob is -5. The knob's start includes the arrow zone: 200 - 20 - 10 leaves 170, so the
        // maximum sits at 10 + 169 = 179.
        int usable, knob_start;
    } cases[] = {
        {"maximum at the last pixel", 200, 0, 0, 255, 255, 190, 189},
        {"minimum at the start", 200, 0, 0, 255, 0, 190, 0},
        {"truncated", 200, 0, 0, 255, 128, 190, 94},
        {"after the arrow zone", 200, 10, 0, 255, 255, 170, 179},
        {"beyond the range held to the end", 200, 0, 0, 255, 400, 190, 189},
        {"below the range held to the start", 200, 0, 0, 255, -9, 190, 0},
        {"angles", 200, 10, 0, 360, 180, 170, 94},
        {"empty range: knob at the start", 200, 0, 50, 50, 50, 190, 0},
        {"empty range after arrows", 200, 10, 50, 50, 50, 170, 10},
        {"one usable pixel: knob at the start", 11, 0, 0, 255, 200, 1, 0},
        {"too short for the knob", 5, 0, 0, 255, 200, -5, 0},
        {"too short for the arrows", 25, 10, 0, 255, 255, -5, 10},
        {"widest range", 200, 0, INT_MIN, INT_MAX, INT_MAX, 190, 189},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const slider_geometry_t g = geometry(c.width, c.arrow_zone, c.minimum, c.maximum);
        EXPECT_EQ(g.usable(), c.usable);
        EXPECT_EQ(g.knob_start(c.value), c.knob_start);
    }
}

TEST(SliderGeometry, ValueOfAPixel)
{
    struct case_t {
        const char* name;
        // The pixel is counted from the client edge, arrow zone included, and stands for a knob
        // start rather than the knob's middle. That is why 189, not 199, already gives the maximum
        // on a 200-pixel slider without arrows.
        int width, arrow_zone, minimum, maximum, pixel;
        int value;
    } cases[] = {
        {"last pixel", 200, 0, 0, 255, 189, 255},
        {"inside, truncated", 200, 0, 0, 255, 95, 128},
        {"before the start", 200, 0, 0, 255, -5, 0},
        {"beyond the end", 200, 0, 0, 255, 500, 255},
        {"after the arrow zone", 200, 10, 0, 255, 100, 135},
        {"negative range", 200, 0, -100, -50, 189, -50},
        {"empty range", 200, 0, 7, 7, 100, 7},
        {"one usable pixel: the minimum", 11, 0, 0, 255, 5, 0},
        {"no usable pixel: the minimum", 3, 0, 0, 255, 5, 0},
        {"widest range", 200, 0, INT_MIN, INT_MAX, 189, INT_MAX},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometry(c.width, c.arrow_zone, c.minimum, c.maximum).value_at(c.pixel), c.value);
    }
}

TEST(SliderGeometry, Shapes)
{
    const slider_geometry_t g = geometry(200, 10, 0, 255);
    EXPECT_EQ(g.knob(0), (box_t{10, 5, 10, 10}));
    // The track starts under the middle of a knob at the minimum, 10 / 2 + 10 = 15, and is as long
    // as the usable length, 200 - 20 - 10 = 170.
    EXPECT_EQ(g.track(), (box_t{15, 10, 170, 1}));
    const auto left = g.left_arrow(), right = g.right_arrow();
    // The arrow's box starts at (20 - 10) / 2 = 5, and its tip lies half a zone lower, at 10.
    EXPECT_EQ(left[0], (point_t{0, 10}));
    EXPECT_EQ(left[1], (point_t{8, 5}));
    EXPECT_EQ(left[2], (point_t{8, 15}));
    // The right arrow does not mirror the left one exactly: its tip is at 200 - 2 = 198 and its
    // base at 200 - 10 + 1 = 191.
    EXPECT_EQ(right[0], (point_t{198, 10}));
    EXPECT_EQ(right[1], (point_t{191, 5}));
    EXPECT_EQ(right[2], (point_t{191, 15}));
    const auto pointer = g.pointer(g.knob(0));
    // Corners are compared by index, so their order counts: bottom left, bottom right, right
    // shoulder, tip, left shoulder. The shoulder is at 5 + 10 - 1 - 2 * 3 = 8.
    const point_t expected[] = {{10, 14}, {20, 14}, {20, 8}, {15, 5}, {10, 8}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pointer[i], expected[i]) << i;
    // odd sizes divide toward zero
    const slider_geometry_t odd = geometry(101, 10, 0, 255, 21);
    // Height 21 gives 21 / 2 - 10 / 2 = 5, the same row as height 20.
    EXPECT_EQ(odd.knob(0), (box_t{10, 5, 10, 10}));
    EXPECT_EQ(odd.left_arrow()[0], (point_t{0, 10}));
}

TEST(SliderState, SetValueAndPage)
{
    slider_state_t s(10, 0, 255);
    const struct {
        int set, stored;
    } values[] = {{300, 255}, {-3, 0}, {128, 128}};
    for (const auto& v : values) {
        s.set_value(v.set);
        EXPECT_EQ(s.value, v.stored) << v.set;
    }
    // Shows that the zone starts empty, so the 10 below can only come from set_page_size.
    EXPECT_EQ(s.arrow_zone, 0);
    s.set_page_size(5);
    EXPECT_EQ(s.arrow_zone, 10);
    s.set_page_size(0);
    EXPECT_EQ(s.page, 0);
    EXPECT_EQ(s.arrow_zone, 10); // the arrows stay once given
}

TEST(SliderState, Clicks)
{
    struct case_t {
        const char* name;
        // Only release looks at y; press decides by x alone.
        int height, value, press_x, y;
        bool notifies;
        int value_after;
    } cases[] = {
        {"left arrow steps down", 20, 100, 5, 10, true, 95},
        {"left arrow stops at the minimum", 20, 2, 5, 10, true, 0},
        {"right arrow steps up", 20, 100, 196, 10, true, 105},
        {"right arrow stops at the maximum", 20, 253, 196, 10, true, 255},
        {"track jumps to the press", 20, 0, 100, 10, true, 135},
        {"band's first row", 40, 0, 100, 15, true, 135},
        {"band's last row", 40, 0, 100, 25, true, 135},
        {"above the band", 40, 0, 100, 14, false, 0},
        {"below the band", 40, 0, 100, 26, false, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        slider_state_t s(c.value, 0, 255);
        // Besides the step of 5, this opens the 10-pixel arrow zones that the arrow rows depend
        // on.
        s.set_page_size(5);
        // A press on the knob would start a drag, and release would then skip the arrow, track and
        // band rules. Value 100 puts the knob at 76 to 85, clear of both 5 and 196.
        EXPECT_FALSE(s.press(c.press_x, 200, c.height)); // not on the knob
        EXPECT_EQ(s.release(c.press_x, c.y, 200, c.height), c.notifies);
        EXPECT_EQ(s.value, c.value_after);
    }
}

TEST(SliderState, DragFollowsTheMouseWithThrottledNotifications)
{
    slider_state_t s(0, 0, 255);
    EXPECT_FALSE(s.press(10, 200, 20)); // beside the knob (0 .. 9)
    EXPECT_FALSE(s.dragging);
    ASSERT_TRUE(s.press(5, 200, 20));
    EXPECT_EQ(s.drag_start_knob, 0);
    const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    struct step_t {
        int x;
        milliseconds at;
        bool notifies;
        // The value follows the mouse on every step, including those where notifies is false; the
        // throttle holds back the notification only. At x = 110 the knob start is 105, and 105 /
        // 189 * 255 = 141.7, cut to 141.
        int value;
    } steps[] = {
        {105, milliseconds(0), true, 134},     // the first always
        {110, milliseconds(50), false, 141},
        {120, milliseconds(100), false, 155},  // 100 whole milliseconds are not more than 100
        {130, milliseconds(101), true, 168},
        {0, milliseconds(150), false, 0},      // back beyond the start
        {400, milliseconds(202), true, 255},
    };
    for (const step_t& step : steps) {
        EXPECT_EQ(s.drag(step.x, 200, 20, t0 + step.at), step.notifies) << step.x;
        EXPECT_EQ(s.value, step.value) << step.x;
    }
    // y = 1000 is far outside the click band, which does not apply to a drag. The final value
    // comes from the release position: 60 - 5 = 55 gives 74.2, cut to 74.
    EXPECT_TRUE(s.release(60, 1000, 200, 20)); // a drag's release notifies wherever it ends
    EXPECT_FALSE(s.dragging);
    EXPECT_EQ(s.value, 74);

    // a new drag starts its throttle afresh
    ASSERT_TRUE(s.press(60, 200, 20));
    // The last notification was at 202 milliseconds, only 8 earlier, so this is true only because
    // the press reset the throttle.
    EXPECT_TRUE(s.drag(61, 200, 20, t0 + milliseconds(210)));
}

TEST(SliderState, Highlight)
{
    slider_state_t s(0, 0, 255);
    s.set_page_size(5); // arrows 0 .. 9 and 191 .. 199, knob 10 .. 19
    struct case_t {
        // Set directly on the state, so highlighting is tested apart from press. The row with both
        // true has the mouse at 100, far from the knob, and still lights it.
        bool hover, dragging;
        int mouse_x;
        slider_part lit;
    } cases[] = {
        {false, false, 15, slider_part::none},       {true, true, 100, slider_part::knob},
        {true, false, 15, slider_part::knob},        {true, false, 10, slider_part::none},
        {true, false, 20, slider_part::none},        {true, false, 9, slider_part::left_arrow},
        {true, false, 191, slider_part::right_arrow}, {true, false, 190, slider_part::none},
    };
    for (const case_t& c : cases) {
        s.hover = c.hover;
        s.dragging = c.dragging;
        EXPECT_EQ(s.highlighted(c.mouse_x, 200, 20), c.lit) << c.mouse_x;
    }
}

} // namespace
} // namespace OstrandWidgets
