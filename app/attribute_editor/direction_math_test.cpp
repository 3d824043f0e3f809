// The direction picker's arithmetic.
#include "app/attribute_editor/direction_math.h"

#include <cmath>

#include <gtest/gtest.h>

namespace dorevezuvi {
namespace {

void expect_direction(const direction_t& got, const direction_t& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << i;
}

TEST(DirectionRows, AnglesAndSliders)
{
    const struct {
        direction_t direction;
        float theta, phi;
        int x_slider;
    } cases[] = {
        {{{0, 1, 0}}, 90.0f, 0.0f, 128},
        {{{1, 0, 0}}, 0.0f, 0.0f, 255},
        {{{0, 0, -1}}, 0.0f, 270.0f, 128},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(direction_row_value(direction_row::theta, c.direction), c.theta, 1e-4f);
        EXPECT_NEAR(direction_row_value(direction_row::phi, c.direction), c.phi, 1e-4f);
        EXPECT_EQ(direction_slider_position(direction_row::x, c.direction), c.x_slider);
    }
    // below the horizon: a negative elevation, the slider held at 0
    const direction_t below{{0, -0.5f, 0.866f}};
    EXPECT_LT(direction_row_value(direction_row::theta, below), 0.0f);
    EXPECT_EQ(direction_slider_position(direction_row::theta, below), 0);
    EXPECT_EQ(direction_slider_position(direction_row::x, direction_t{{std::nanf(""), 0, 0}}), 0);
}

TEST(DirectionFromRow, TypedValuesAreClampedIntoTheRowsRange)
{
    const direction_t zenith{{0, 1, 0}};
    const direction_t east{{1, 0, 0}};
    expect_direction(direction_from_row(direction_row::theta, 95, east), zenith);
    expect_direction(direction_from_row(direction_row::theta, -10, east), east);
    // at the zenith the azimuth is 0, so a new Y leans toward +x
    expect_direction(direction_from_row(direction_row::y, 0.6f, zenith), direction_t{{0.8f, 0.6f, 0}});
    // a horizontal part too small to square has no azimuth either: no NaN
    const direction_t nearly{{1e-30f, 1.0f, 1e-30f}};
    expect_direction(direction_from_row(direction_row::y, 0.6f, nearly), direction_t{{0.8f, 0.6f, 1e-30f * 0.8f}});
    // x and z beyond the unit circle go to the horizon, renormalised
    const direction_t tilted{{0, 0.6f, 0.8f}};
    const direction_t horizon = direction_from_row(direction_row::x, 0.8f, tilted);
    EXPECT_EQ(horizon[1], 0.0f);
    EXPECT_NEAR(horizon[0] * horizon[0] + horizon[2] * horizon[2], 1.0f, 1e-5f);
    // at the zenith the Phi slider cannot move the direction
    expect_direction(direction_from_slider(direction_row::phi, 100, 255, zenith), zenith, 1e-6f);
    expect_direction(direction_from_slider(direction_row::x, 255, 255, direction_t{{0, 1, 0}}), east);
}

TEST(Dome, MapsThePointerOntoTheUpperHemisphere)
{
    // a 170 x 170 panel with a 150 x 150 picture
    expect_direction(*dome_direction(84, 84, 170, 170, 150, 150), direction_t{{-1.0f / 150, 0.99991f, -1.0f / 150}}, 1e-4f);
    const direction_t outside = *dome_direction(169, 85, 170, 170, 150, 150);
    EXPECT_EQ(outside[1], 0.0f);
    EXPECT_NEAR(outside[0], 1.0f, 1e-4f);
    EXPECT_NEAR(outside[2], 0.0f, 1e-2f);
    // without its picture the dome gives no direction rather than NaN
    EXPECT_FALSE(dome_direction(84, 84, 170, 170, 0, 0));

    const dome_marker_t top = dome_marker(direction_t{{0, 1, 0}}, 170, 170, 150, 150);
    EXPECT_EQ(top.x, 85);
    EXPECT_EQ(top.y, 85);
    EXPECT_EQ(top.inner_grey, 0);
    EXPECT_EQ(top.outer_grey, 255);
    const dome_marker_t rim = dome_marker(direction_t{{0, 0, -1}}, 170, 170, 150, 150);
    EXPECT_EQ(rim.y, 10);
    // a stored NaN or a far component stays on the picture
    const dome_marker_t held = dome_marker(direction_t{{std::nanf(""), 5.0f, 1e30f}}, 170, 170, 150, 150);
    EXPECT_EQ(held.x, 85);
    EXPECT_EQ(held.y, 160);
    EXPECT_EQ(held.outer_grey, 255);
}

TEST(DragThrottle, PassesAfterMoreThanOneHundredWholeMilliseconds)
{
    using namespace std::chrono;
    drag_throttle_t throttle;
    const auto t0 = drag_throttle_t::clock::time_point(seconds(1000));
    EXPECT_TRUE(throttle.due(t0));
    EXPECT_FALSE(throttle.due(t0 + milliseconds(100)));
    EXPECT_FALSE(throttle.due(t0 + microseconds(100999)));
    EXPECT_TRUE(throttle.due(t0 + milliseconds(101)));
    EXPECT_FALSE(throttle.due(t0)); // earlier than the last step never passes
}

} // namespace
} // namespace dorevezuvi
