// The render view's arithmetic without a display: placement and scroll ranges, the status line, the
// camera steps, the manipulator's drags and hit records, typed resolutions, menu entries and save limits.
#include "app/RenderView/view_math.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace dorevezuvi::view_math {
namespace {

// Single precision matches the float angles the functions take. Its half turned into a sine and
// cosine is not exactly 1 and 0, so the tests that use it compare with a small tolerance.
constexpr float pi = 3.14159265358979323846f;

// Compares component by component and names the failing one. A tolerance of 0 demands equal
// values, though -0.0 still equals 0.0; a NaN component fails at any tolerance.
void expect_near3(const float3& actual, const float3& expected, float tolerance, const char* what)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[std::size_t(i)], expected[std::size_t(i)], tolerance) << what << " component " << i;
}

// A placement of the image and canvas sizes, the margin and the two bars.
placement_t at(bool fit, int image_width, int image_height, int canvas_width, int canvas_height, int margin = 20,
               scroll_bar_t horizontal = {}, scroll_bar_t vertical = {})
{
    // Starting from a default placement_t and assigning by name keeps this helper independent of
    // the field order. The one row below that brace-initialises a placement directly does depend
    // on that order.
    placement_t p;
    p.fit = fit;
    p.image_width = image_width;
    p.image_height = image_height;
    p.canvas_width = canvas_width;
    p.canvas_height = canvas_height;
    p.margin = margin;
    p.horizontal = horizontal;
    p.vertical = vertical;
    return p;
}

// --- placement

TEST(Placement, RectangleAndPixelUnderAPoint)
{
    // `drawn` counts y up from the canvas bottom, while `point` counts y down from its top, so the
    // two columns of a row cannot be compared without converting.
    struct row_t {
        const char* name;
        placement_t placement;
        rect_t drawn;
        point_t point;
        point_t pixel;
    };
    scroll_bar_t h_bar{true, 707, 1415}, v_bar{true, 100, 200};
    // Fit leaves one pixel free at the limiting sides: 202 - 2 = 200 columns for 400, scale 0.5,
    // height 100, y = (202 - 100) / 2 = 51. Point (101, 101) is then 100 right of and 50 below the
    // drawn corner, which is pixel (200, 100). Scrolled, the corner is margin minus offset: 20 -
    // 707 = -687 across and 20 - 100 = -80 down, so y up is 480 + 80 - 1000 = -440.
    const row_t rows[] = {
        {"fit, wide image", at(true, 400, 200, 202, 202), {1, 51, 200, 100}, {101, 101}, {200, 100}},
        {"fit, tall image", at(true, 200, 400, 202, 202), {51, 1, 100, 200}, {51, 1}, {0, 0}},
        {"one to one, centred", at(false, 100, 100, 300, 200), {100, 50, 100, 100}, {100, 50}, {0, 0}},
        // an odd spare height: the drawn rows and the reported rows still agree (no row between them)
        {"one to one, odd spare height", at(false, 100, 100, 300, 201), {100, 51, 100, 100}, {100, 50}, {0, 0}},
        {"one to one, scrolled", {false, 2000, 1000, 640, 480, 20, h_bar, v_bar}, {-687, -440, 2000, 1000},
         {0, 0}, {687, 80}},
        {"fit without image", at(true, 0, 0, 202, 202), {0, 0, 0, 0}, {10, 10}, {-1, -1}},
    };
    // EXPECT lets the loop go on after a failure, so the row name in the message is what tells the
    // cases apart.
    for (const row_t& row : rows) {
        EXPECT_EQ(image_rect(row.placement), row.drawn) << row.name;
        EXPECT_EQ(window_to_image(row.placement, row.point), row.pixel) << row.name;
    }
}

// The pixel drawn at a window row is the pixel a click on that row reports, in every mode.
TEST(Placement, DrawnAndPickedRowsAgree)
{
    // The set covers the places where rounding or sign could separate the two mappings: an odd
    // spare height, a corner scrolled off the canvas, the vertical bar at the end of its range,
    // and a scaled image.
    const placement_t placements[] = {
        at(false, 100, 100, 300, 201),
        at(false, 2000, 1000, 640, 480, 20, {true, 707, 1415}, {true, 100, 535}),
        at(false, 2000, 1000, 640, 480, 20, {true, 0, 1415}, {true, 535, 535}),
        at(true, 400, 200, 202, 202),
    };
    for (const placement_t& p : placements) {
        const rect_t drawn = image_rect(p);
        // Turns the y-up rectangle into a y-down row. For the odd spare height that is 201 - 51 -
        // 100 = 50; for a vertical offset of 100 it is -80, above the canvas, and must still
        // report row 0.
        const int window_top = p.canvas_height - drawn.y - drawn.height; // the image's top row on screen
        EXPECT_EQ(window_to_image(p, {drawn.x, window_top}), (point_t{0, 0}))
            << p.image_width << " x " << p.image_height << " fit " << p.fit;
    }
}

// A bar's range is the image plus two margins minus the visible size, and its position is half of
// that, rounded down.
TEST(Placement, ScrollBarsOnlyWhereTheImageWithItsMarginDoesNotFit)
{
    struct row_t {
        bool fit;
        int image_width, image_height, visible_width, visible_height;
        scroll_layout_t expected;
    };
    // With both bars the expected ranges are 15 larger than the plain difference: 2000 + 40 - 640
    // = 1400 becomes 1415, and 1000 + 40 - 480 = 560 becomes 575. A lone bar gets no such
    // addition: 601 + 40 - 640 = 1, whose half rounds down to position 0.
    const row_t rows[] = {
        {false, 2000, 1000, 640, 480, {true, true, 1415, 707, 575, 287}},
        {false, 600, 100, 640, 480, {}},                       // 600 + 40 margin just fits 640
        {false, 601, 100, 640, 480, {true, false, 1, 0, 0, 0}},
        {false, 100, 100, 640, 480, {}},
        {true, 2000, 1000, 640, 480, {}},
        {false, 100, 600, 640, 480, {false, true, 0, 0, 160, 80}},
    };
    // The fields are compared separately because scroll_layout_t has no equality operator; the
    // message carries the image width to identify the row.
    for (const row_t& row : rows) {
        const scroll_layout_t layout =
            scroll_layout(row.fit, row.image_width, row.image_height, row.visible_width, row.visible_height, 20);
        EXPECT_EQ(layout.horizontal, row.expected.horizontal) << row.image_width;
        EXPECT_EQ(layout.vertical, row.expected.vertical) << row.image_width;
        EXPECT_EQ(layout.horizontal_range, row.expected.horizontal_range) << row.image_width;
        EXPECT_EQ(layout.horizontal_position, row.expected.horizontal_position) << row.image_width;
        EXPECT_EQ(layout.vertical_range, row.expected.vertical_range) << row.image_width;
        EXPECT_EQ(layout.vertical_position, row.expected.vertical_position) << row.image_width;
    }
}

TEST(Placement, HugeValuesSaturateInsteadOfOverflowing)
{
    // The pixel is point minus margin plus offset, here about -6.4e9 in both directions. That is
    // three times beyond the int range, so plain int arithmetic would overflow, which is undefined
    // behaviour.
    const placement_t p = at(false, 32000, 32000, 1, 1, INT32_MAX, {true, INT32_MIN, 0}, {true, INT32_MIN, 0});
    const point_t pixel = window_to_image(p, {INT32_MIN, INT32_MIN});
    EXPECT_EQ(pixel, (point_t{INT32_MIN, INT32_MIN}));
    // The canvas leaves 3 - 2 = 1 pixel for 32000 rows, so a distance on the canvas grows 32000
    // times on its way to an image pixel. The test asks just that the result stays outside the
    // image, not which value it has.
    const placement_t fit = at(true, 1, 32000, 32000, 3);
    const point_t far = window_to_image(fit, {INT32_MAX, INT32_MAX});
    EXPECT_FALSE(inside_image(far, 1, 32000));
}

// --- statistics

TEST(StatusText, Fields)
{
    // Written out here instead of taken from status_separator, so a change to that constant shows
    // up as a failure.
    const std::string gap(18, ' ');
    struct row_t {
        const char* name;
        status_values_t values;
        std::string expected;
    };
    // For the half-second pass: 1000000 / 500000 = 2 fps, 262144 samples in 0.5 s = 0.52 msps, 4 *
    // 512 * 512 samples over 512 * 512 pixels = 4 spp, and 12.3 s is cut to 12. Without an image
    // the size field is left out and spp is 0 even with 1000 samples. A pass time of 0 gives rates
    // of 0 instead of a division by zero, and hours run past 99.
    const row_t rows[] = {
        {"no output", {false, 0, 0, 1000, 0, 0, 0}, " 0.00 fps" + gap + " 0.00 msps" + gap + "  0.0 spp" + gap + "00:00:00 s"},
        {"a pass of 0 microseconds", {true, 512, 512, 0, 0, 5, 0},
         "512 x 512 px" + gap + " 0.00 fps" + gap + " 0.00 msps" + gap + "  0.0 spp" + gap + "00:00:00 s"},
        {"half a second, 4 spp", {true, 512, 512, 4 * 512 * 512, 500000, 262144, 12300000},
         "512 x 512 px" + gap + " 2.00 fps" + gap + " 0.52 msps" + gap + "  4.0 spp" + gap + "00:00:12 s"},
        {"3 h 25 min 7 s", {false, 0, 0, 0, 0, 0, (3LL * 3600 + 25 * 60 + 7) * 1000000},
         " 0.00 fps" + gap + " 0.00 msps" + gap + "  0.0 spp" + gap + "03:25:07 s"},
        {"100 hours", {false, 0, 0, 0, 0, 0, 100LL * 3600 * 1000000},
         " 0.00 fps" + gap + " 0.00 msps" + gap + "  0.0 spp" + gap + "100:00:00 s"},
        {"a clock that went back", {false, 0, 0, 0, 0, 0, -5000000},
         " 0.00 fps" + gap + " 0.00 msps" + gap + "  0.0 spp" + gap + "00:00:00 s"},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(status_text(row.values), row.expected) << row.name;
}

// A narrow strip shows whole fields, closer together and then fewer, never a field cut; a character is
// one unit wide here.
TEST(StatusText, FitsAStripByWholeFields)
{
    const std::string gap(18, ' ');
    // The rates are padded with a leading space as status_text writes them. Closing up the fields
    // skips that space along with the separator, which is why the shortened forms have exactly
    // three spaces between fields.
    const std::string text = "512 x 512 px" + gap + " 2.00 fps" + gap + "  4.0 spp" + gap + "00:00:12 s";
    const auto characters = [](const std::string& shown) { return int(shown.size()); };
    struct row_t {
        int width;
        std::string shown;
    };
    // The closed-up lengths are 12, then 12 + 3 + 8 = 23, then 23 + 3 + 7 = 33, then 33 + 3 + 10 =
    // 46. The rows therefore sit on both sides of a limit: 46 still shows the time, 45 drops it,
    // 32 drops the spp, and 11 cannot hold the first field, so nothing is shown.
    const row_t rows[] = {
        {int(text.size()), text},
        {int(text.size()) - 1, "512 x 512 px   2.00 fps   4.0 spp   00:00:12 s"},
        {46, "512 x 512 px   2.00 fps   4.0 spp   00:00:12 s"},
        {45, "512 x 512 px   2.00 fps   4.0 spp"},
        {33, "512 x 512 px   2.00 fps   4.0 spp"},
        {32, "512 x 512 px   2.00 fps"},
        {12, "512 x 512 px"},
        {11, ""},
        {0, ""},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(fit_status_text(text, row.width, characters), row.shown) << "in " << row.width;
}

// --- camera navigation

TEST(CameraSteps, RotationFromAxisAngleIsRightHanded)
{
    // The axis has length 2 on purpose: the result is a pure rotation only if the axis is brought
    // to unit length first.
    const float3 turned = apply(rotation_from_axis_angle({0, 0, 2}, pi / 2), {1, 0, 0});
    expect_near3(turned, {0, 1, 0}, 1e-6f, "x about z");
    // A zero axis has no direction to turn about, so the angle of 1 must have no effect; the
    // comparison is exact.
    const matrix3x3 none = rotation_from_axis_angle({0, 0, 0}, 1.0f);
    EXPECT_EQ(none, identity3());
    const float3 euler = apply(rotation_from_euler_degrees({90, 0, 90}), {0, 1, 0}); // Rz(90) Rx(90) (0,1,0)
    // Rx takes (0, 1, 0) to (0, 0, 1), which Rz leaves alone. In the opposite order Rz would give
    // (-1, 0, 0) and Rx would leave that, so this vector tells the two orders apart.
    expect_near3(euler, {-0.0f, 0.0f, 1.0f}, 1e-6f, "Rz Ry Rx order");
}

TEST(CameraSteps, OrbitByThreeHundredSixtyPixelsTurnsNinetyDegreesAboutTheWorldUp)
{
    const camera_pose_t pose{{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
    drag_frame_t frame = drag_frame(pose);
    expect_near3(frame.forward, {0, 0, -1}, 1e-6f, "forward");
    expect_near3(frame.right, {1, 0, 0}, 1e-6f, "right");
    // The pivot is the caller's to set once the frame is made: drag_frame is given the pose alone,
    // and ray_pivot works out a pivot from a ray.
    frame.pivot = {0, 0, 0};
    // a drag to the right: the recorded x minus the event's x is -360
    const camera_pose_t moved = orbit(pose, frame, -360.0f, 0.0f);
    // At a quarter degree per pixel, -360 pixels are -90 degrees about the world up, which carries
    // the eye from +z to -x. The target lies on the pivot and so stays where it is.
    expect_near3(moved.eye, {-10, 0, 0}, 1e-4f, "eye");
    expect_near3(moved.target, {0, 0, 0}, 1e-5f, "target");
    expect_near3(moved.up, pose.up, 0.0f, "up");
    // pitch by 360 pixels turns about the right vector fixed at the press
    const camera_pose_t pitched = orbit(pose, frame, 0.0f, 360.0f);
    // Distance 10 and z = 0 together show a quarter turn about the x axis at constant radius. They
    // do not fix whether the eye ends above or below the pivot.
    EXPECT_NEAR(length(subtract(pitched.eye, frame.pivot)), 10.0f, 1e-4f);
    EXPECT_NEAR(pitched.eye[2], 0.0f, 1e-4f);
}

TEST(CameraSteps, PanKeepsThePivotUnderTheRay)
{
    const camera_pose_t pose{{0, 0, 10}, {0, 0, 0}, {0, 1, 0}};
    drag_frame_t frame = drag_frame(pose);
    frame.pivot = {0, 0, 0};
    // The ray meets the pivot's plane z = 0 at (2, 0, 0), two units right of the pivot. Eye and
    // target both shift by -2 in x, so the same mouse position sees the pivot again and the view
    // direction is unchanged.
    const auto moved = pan(pose, frame, {2, 0, 10}, {0, 0, -1});
    ASSERT_TRUE(moved);
    expect_near3(moved->eye, {-2, 0, 10}, 1e-5f, "eye");
    expect_near3(moved->target, {-2, 0, 0}, 1e-5f, "target");
    EXPECT_FALSE(pan(pose, frame, {0, 0, 10}, {1, 0, 0})); // parallel to the pivot's plane
}

TEST(CameraSteps, DollyStepAndItsMemory)
{
    dolly_memory_t memory;
    // one wheel notch forward (amount -10) over a surface at distance 6, nothing remembered: 1 towards it
    EXPECT_DOUBLE_EQ(dolly_step(wheel_amount(120, 120), true, 6.0f, memory, 50, 50), -1.0);
    // What is remembered is the picked distance, 6, and not the 5 that remain after the step.
    EXPECT_EQ(memory.distance, 6.0f);
    // the surface has come more than 1000/3 times closer: back by its distance and a millionth of the old one
    EXPECT_NEAR(dolly_step(-10.0f, true, 0.01f, memory, 55, 52), 0.01 + 6e-6, 1e-9);
    // FLT_MAX stands for nothing remembered. The mouse at (55, 52) was within 10 pixels of (50,
    // 50), so the old distance still counted, and 6 / 0.01 = 600 exceeds 1000 / 3. After the step
    // back the memory starts afresh.
    EXPECT_EQ(memory.distance, FLT_MAX);
    // moving more than 10 pixels away forgets the remembered distance
    dolly_step(-10.0f, true, 6.0f, memory, 50, 50);
    // The mouse went 20 pixels across, so the step follows the new distance alone: half the
    // distance of the first step, 3 instead of 6, gives half its length.
    EXPECT_DOUBLE_EQ(dolly_step(-10.0f, true, 3.0f, memory, 70, 50), -0.5);
    EXPECT_EQ(memory.distance, 3.0f);
    EXPECT_EQ(memory.x, 70);
    // no surface: the raw amount
    EXPECT_DOUBLE_EQ(dolly_step(-10.0f, false, 0.0f, memory, 0, 0), -0.5f);
    // A negative step moves along the direction, towards the scene: the eye goes from z = 10 to 9.
    // The target moves by the same amount, so the eye-target distance, which ray_pivot relies on,
    // stays 10.
    const camera_pose_t moved = dolly({{0, 0, 10}, {0, 0, 0}, {0, 1, 0}}, {0, 0, -1}, -1.0);
    expect_near3(moved.eye, {0, 0, 9}, 0.0f, "eye");
    expect_near3(moved.target, {0, 0, -1}, 0.0f, "target");
}

TEST(CameraSteps, WheelAndOrthographicZoom)
{
    struct row_t {
        int rotation, delta;
        float amount;
    };
    // The amount is -10 * rotation / delta. The half notch must give -5, so the division may not
    // be done in integers, where 60 / 120 would be 0. A delta of 0 gives 0 instead of a division
    // by zero.
    const row_t rows[] = {{120, 120, -10.0f}, {-240, 120, 20.0f}, {60, 120, -5.0f}, {120, 0, 0.0f}};
    for (const row_t& row : rows)
        EXPECT_EQ(wheel_amount(row.rotation, row.delta), row.amount) << row.rotation << "/" << row.delta;
    EXPECT_NEAR(ortho_zoom_factor(-10.0f), std::exp(-0.1f), 1e-7f);
    // Opposite amounts give reciprocal factors, so zooming in and then out by as much returns to
    // the starting size.
    EXPECT_NEAR(ortho_zoom_factor(10.0f) * ortho_zoom_factor(-10.0f), 1.0f, 1e-6f);
}

TEST(CameraSteps, DegenerateCamerasGiveFiniteVectors)
{
    // Eye and target coincide, so target minus eye has zero length and no direction. The zero
    // vector must come back, not the NaN a division by that length would give.
    const camera_pose_t same{{1, 1, 1}, {1, 1, 1}, {0, 1, 0}};
    const drag_frame_t frame = drag_frame(same);
    EXPECT_EQ(frame.forward, (float3{0, 0, 0}));
    EXPECT_EQ(frame.right, (float3{0, 0, 0}));
    const camera_pose_t straight_down{{0, 10, 0}, {0, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(drag_frame(straight_down).right, (float3{0, 0, 0})); // forward parallel to the world up
    // With a zero right vector the pitch rotation becomes the identity and the yaw about the world
    // up still applies, so a drag in this pose keeps the camera finite.
    EXPECT_TRUE(finite(orbit(straight_down, drag_frame(straight_down), 10, 10).eye));
    // a pick distance that is not a number gives a step that the camera writer refuses
    dolly_memory_t memory;
    const double step = dolly_step(-10, true, std::numeric_limits<float>::quiet_NaN(), memory, 0, 0);
    // The NaN has to travel through step and dolly into the eye, so that a check with finite() can
    // catch it; replacing it on the way would hide the bad pick.
    EXPECT_FALSE(finite(dolly(same, {0, 0, 1}, step).eye));
}

// --- manipulator

TEST(ManipulatorDrags, ClosestLineParameters)
{
    float t_a = 0, t_b = 0;
    // Line A is the x axis; line B drops along -z at x = 3, y = 5 and never meets it. The nearest
    // points are (3, 0, 0) and (3, 5, 0), reached after 3 along A and 1 along B.
    ASSERT_TRUE(closest_line_parameters({0, 0, 0}, {1, 0, 0}, {3, 5, 1}, {0, 0, -1}, t_a, t_b));
    EXPECT_NEAR(t_a, 3.0f, 1e-6f);
    EXPECT_NEAR(t_b, 1.0f, 1e-6f);
    // The directions are opposite and of different length, so neither the sign nor the scale of a
    // direction may keep it from counting as parallel.
    EXPECT_FALSE(closest_line_parameters({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-2, 0, 0}, t_a, t_b));
}

TEST(ManipulatorDrags, TranslateAlongTheAxisUnderTheRay)
{
    const float3 center{1, 2, 3};
    // The grab point lies 3 units from the centre. Keeping it for the whole drag lets the centre
    // move by the difference to it, not jump under the mouse.
    const float3 grab = grab_point(center, 0, {4, 2, 10}, {0, 0, -1});
    expect_near3(grab, {4, 2, 3}, 1e-5f, "grab point");
    // The axis point nearest this ray has x = 6, so the centre moves by 6 - 4 = 2, from 1 to 3.
    // The ray's y of 7 has no effect, since a step changes the handle's axis alone.
    const auto moved = translate_center(center, 0, grab, {6, 7, 10}, {0, 0, -1});
    ASSERT_TRUE(moved);
    expect_near3(*moved, {3, 2, 3}, 1e-5f, "centre");
    // a ray along the axis: no grab point, the centre; no step
    expect_near3(grab_point(center, 0, {0, 2, 3}, {1, 0, 0}), center, 0.0f, "parallel grab");
    EXPECT_FALSE(translate_center(center, 0, grab, {0, 2, 3}, {-1, 0, 0}));
}

TEST(ManipulatorDrags, WorldOffsetInTheParentsFrame)
{
    // a parent scaled by 2 and turned 90 degrees about z: its inverse halves and turns back
    const matrix4x4 inverse{0, 0.5f, 0, 0, -0.5f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    // The first column of the inverse is (0, -0.5, 0), and 2 times that is (0, -1, 0). These
    // values are exact in binary, hence the tolerance of 0.
    expect_near3(parent_frame_delta(inverse, {2, 0, 0}), {0, -1, 0}, 0.0f, "turned and halved");
    // The 7, 8, 9 in the fourth column would shift a position. An offset is a difference of two
    // positions, in which a translation cancels out.
    const matrix4x4 identity{1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1};
    expect_near3(parent_frame_delta(identity, {1, 2, 3}), {1, 2, 3}, 0.0f, "translation not applied");
}

TEST(ManipulatorDrags, RotateTurnsAboutTheObjectsOwnAxis)
{
    // an object turned 90 degrees about z: its own x is the world y; 90 degrees about it
    const float3 angles = rotate_about_own_axis({0, 0, 90}, 3, pi / 2);
    // The test turns the angles back into a matrix and checks where the axes go, because different
    // Euler angles can describe the same rotation.
    const float3 own_x = apply(rotation_from_euler_degrees(angles), {1, 0, 0});
    expect_near3(own_x, {0, 1, 0}, 1e-5f, "own x stays");
    // Own y tells a turn about the own x from no turn at all: before it, own y pointed to -x of
    // the world.
    const float3 own_y = apply(rotation_from_euler_degrees(angles), {0, 1, 0});
    expect_near3(own_y, {0, 0, 1}, 1e-5f, "own y turned up");
}

TEST(ManipulatorDrags, ScaleFactorAndItsFloor)
{
    struct row_t {
        float accumulated, factor;
    };
    // 50 gives 1 + 0.02 * 50 = 2, and -49.5 lands exactly on the floor of 0.01. For -1000 the
    // formula gives -19, which would mirror the object; the floor keeps the factor positive.
    const row_t rows[] = {{0, 1}, {50, 2}, {-25, 0.5f}, {-49.5f, 0.01f}, {-1000, 0.01f}};
    for (const row_t& row : rows)
        EXPECT_NEAR(scale_factor(row.accumulated), row.factor, 1e-6f) << row.accumulated;
    expect_near3(scaled_value({1, 2, 3}, 9, 2), {2, 4, 6}, 0, "uniform");
    // Handles 6, 7 and 8 stand for x, y and z, so 7 doubles the second component and leaves the
    // others as they were.
    expect_near3(scaled_value({1, 2, 3}, 7, 2), {1, 4, 3}, 0, "along y");
    // 50 pixels up and back down: the start value again
    expect_near3(scaled_value({1, 2, 3}, 9, scale_factor(50 - 50)), {1, 2, 3}, 0, "back at the start");
}

TEST(ManipulatorDrags, DepthRangeFittedToTheBox)
{
    const matrix4x4 view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10, 0, 0, 0, 1}; // eye at z = 10 looking down -z
    const float inf = std::numeric_limits<float>::infinity();
    struct row_t {
        const char* name;
        std::array<float, 6> box;
        std::array<float, 2> expected;
    };
    // The box is minimum corner, then maximum corner, and with this view a point's depth is 10 -
    // z: z from -1 to 1 gives 9 to 11. Around the eye the depths run from -5 to 5, and the near
    // distance is raised to 0.001 because a perspective projection needs it above zero. A NaN x
    // spoils the depth of its corners, as NaN times 0 is NaN, while the corners at x = 1 still
    // give 9 to 11.
    const row_t rows[] = {
        {"empty box", {inf, inf, inf, -inf, -inf, -inf}, {0.01f, 10000.0f}},
        {"in front", {-1, -1, -1, 1, 1, 1}, {9, 11}},
        {"behind the camera", {-1, -1, 20, 1, 1, 30}, {0.01f, 10000.0f}},
        {"around the eye", {-1, -1, 5, 1, 1, 15}, {0.001f, 5}},
        {"NaN corner", {std::nanf(""), -1, -1, 1, 1, 1}, {9, 11}},
    };
    for (const row_t& row : rows) {
        const auto range = fit_depth_range(view, row.box);
        EXPECT_NEAR(range[0], row.expected[0], 1e-5f) << row.name;
        EXPECT_NEAR(range[1], row.expected[1], 1e-3f) << row.name;
    }
}

TEST(ManipulatorDrags, NearestHitRecord)
{
    // A record is its number of names, the nearest depth, the farthest depth and then the names,
    // so its length varies and the next one is found by walking past the names.
    struct row_t {
        const char* name;
        std::vector<std::uint32_t> buffer;
        int records;
        int handle;
    };
    // The nearest depth decides: 400 beats 500 although that record's farthest depth is larger.
    // Handle 0 is a valid result, so "none" has to be -1. In the last row the second record claims
    // 5 names with no words left; it is passed over despite its nearer depth of 10.
    const row_t rows[] = {
        {"none", {}, 0, -1},
        {"one", {1, 500, 600, 3}, 1, 3},
        {"nearer later record", {1, 500, 600, 3, 1, 400, 900, 6}, 2, 6},
        {"tie: the first wins", {1, 400, 600, 0, 1, 400, 600, 9}, 2, 0},
        {"farthest depth never taken", {1, 0xffffffffu, 0xffffffffu, 4}, 1, -1},
        {"first record without names", {0, 100, 200, 1, 50, 60, 7}, 2, -1},
        {"overflowed count", {1, 500, 600, 3}, -1, -1},
        {"count beyond the buffer", {1, 500, 600, 3, 5, 10, 20}, 4, 3},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(nearest_hit(row.buffer.data(), row.buffer.size(), row.records), row.handle) << row.name;
}

// --- typed values and menus

TEST(DefaultOutput, PreferredNamesInOrderThenTheSmallestName)
{
    struct row_t {
        std::vector<std::string> images;
        const char* chosen;
    };
    // The preferred order goes before the alphabet: "rgba" wins over the smaller "beauty(alpha)".
    // Otherwise bytes are compared, so capitals sort before small letters and "Beauty(RGBA)" comes
    // before "beauty(rgba) ".
    const row_t rows[] = {
        {{"rgb", "rgba", "beauty(rgb)", "beauty(rgba)", "a"}, "beauty(rgba)"},
        {{"rgba", "beauty(rgb)"}, "beauty(rgb)"}, // a renderer listing no "beauty(rgba)"
        {{"beauty(alpha)", "rgb", "rgba"}, "rgba"},
        {{"z", "rgb", "a"}, "rgb"},
        {{"out"}, "out"}, // an imaging node's one output
        {{"direct(rgb)", "beauty(alpha)", "direct(alpha)"}, "beauty(alpha)"},
        {{"Beauty(RGBA)", "beauty(rgba) "}, "Beauty(RGBA)"}, // only the exact names are preferred
        {{}, ""},
    };
    for (const row_t& row : rows) {
        std::string list;
        // The quotes make a trailing space in a name visible in the failure message.
        for (const std::string& name : row.images)
            list += '"' + name + "\" ";
        EXPECT_EQ(default_output_name(row.images), row.chosen) << list;
        // the choice is the list's, whatever order the node hands its outputs out in
        std::vector<std::string> reversed(row.images.rbegin(), row.images.rend());
        EXPECT_EQ(default_output_name(reversed), row.chosen) << list;
    }
}

TEST(Menus, CustomResolutionText)
{
    struct row_t {
        const char* text;
        int value;
    };
    // Reading takes leading spaces and a sign and stops at the first other character, so " 800px"
    // is 800. Text that gives 0 or less is raised to 16 like any small number, and the 20-digit
    // text saturates to 32000 instead of wrapping.
    const row_t rows[] = {{"640", 640},   {"5", 16},          {"40000", 32000}, {"", 16},
                          {"abc", 16},    {" 800px", 800},    {"-300", 16},     {"99999999999999999999", 32000},
                          {"+1024", 1024}, {"16", 16},        {"32000", 32000}};
    for (const row_t& row : rows)
        EXPECT_EQ(parse_resolution(row.text), row.value) << '"' << row.text << '"';
}

TEST(Menus, ResolutionPresetsAndThreadEntries)
{
    // ASSERT ends the test here if the table has another size, before the next line indexes into
    // it. Adding or removing a preset means changing this count too.
    ASSERT_EQ(resolution_presets().size(), 14u);
    EXPECT_STREQ(resolution_presets()[checked_preset(1280, 720)].label, "1280 x 720 (HDTV)");
    EXPECT_EQ(checked_preset(1000, 1000), -1);
    EXPECT_EQ(checked_preset(-1, -1), -1); // "Custom" is never checked
    const auto eight = thread_entries(8, -1);
    // Eight counts plus "Auto" in front make nine, so an entry's index equals its thread count,
    // which the check of entry 3 below relies on.
    ASSERT_EQ(eight.size(), 9u);
    EXPECT_EQ(eight.front(), (menu_entry_t{"Auto", -1, true}));
    EXPECT_EQ(eight.back(), (menu_entry_t{"8", 8, false}));
    int checked = 0;
    for (const auto& entry : thread_entries(8, 12))
        checked += entry.checked;
    // A current count of 12 exceeds the 8 processors and matches no entry; "Auto" must not be
    // checked in its place.
    EXPECT_EQ(checked, 0);
    EXPECT_TRUE(thread_entries(8, 3)[3].checked);
}

TEST(Menus, SaveLimitsByExtension)
{
    struct row_t {
        const char* path;
        bool high_dynamic_range;
    };
    // The extension belongs to the last path component: in "/tmp/b.exr/a" the dot is part of a
    // directory name, so the file counts as having none.
    const row_t rows[] = {{"/tmp/a.exr", true}, {"/tmp/a.hdr", true},    {"x.EXR", true},     {"/tmp/a.png", false},
                          {"/tmp/a", false},    {"/tmp/b.exr/a", false}, {"a.tiff", false}};
    for (const row_t& row : rows) {
        EXPECT_EQ(is_high_dynamic_range(row.path), row.high_dynamic_range) << row.path;
        const save_limits_t limits = save_limits(row.path);
        EXPECT_EQ(limits.lower[3], 0.0f);
        EXPECT_EQ(limits.upper[0], row.high_dynamic_range ? FLT_MAX : 1.0f) << row.path;
        // 0.45454544f is 1 / 2.2 in single precision and is compared exactly; a high dynamic range
        // file keeps its linear values with gamma 1.
        EXPECT_EQ(limits.gamma, row.high_dynamic_range ? 1.0f : 0.45454544f) << row.path;
    }
}

TEST(MarkedBounds, CoverTheMarkedBytesGrownByTheMarginInsideTheMask)
{
    // a 6 x 4 mask, rows top first
    const std::uint8_t none[24] = {};
    std::uint8_t corner[24] = {};
    corner[0] = 255;
    std::uint8_t two[24] = {};
    two[1 * 6 + 2] = 255; // row 1, column 2
    // 128 instead of 255 shows that a byte counts as marked when it is non-zero, not just when it
    // is full.
    two[2 * 6 + 4] = 128; // row 2, column 4
    struct case_t {
        const char* what;
        const std::uint8_t* bytes;
        int margin;
        rect_t expected;
    } cases[] = {
        {"nothing marked", none, 2, {}},
        {"the first byte", corner, 0, {0, 0, 1, 1}},
        {"the first byte, grown inside the mask", corner, 2, {0, 0, 3, 3}},
        {"two bytes on other rows and columns", two, 0, {2, 1, 3, 2}},
        {"grown to the far edges", two, 5, {0, 0, 6, 4}},
        {"a negative margin as none", two, -3, {2, 1, 3, 2}},
    };
    // The two bytes span columns 2 to 4 and rows 1 to 2, which gives {2, 1, 3, 2}. For the corner
    // with margin 2, columns and rows -2 to 2 are cut to 0 to 2, hence 3 x 3: the part outside the
    // mask is dropped, not moved to the other side.
    for (const auto& c : cases) {
        const rect_t r = marked_bounds(c.bytes, 6, 4, c.margin);
        EXPECT_EQ(r, c.expected) << c.what << ": " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    // A null mask must return the empty rectangle without being read, whatever size is passed with
    // it.
    EXPECT_EQ(marked_bounds(nullptr, 6, 4, 1), rect_t{});
    EXPECT_EQ(marked_bounds(two, 0, 4, 1), rect_t{});
}

} // namespace
} // namespace dorevezuvi::view_math
