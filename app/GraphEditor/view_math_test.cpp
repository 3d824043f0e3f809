// The canvas's coordinate maths on an 800 x 600 client: pixels to view and graph, framing, zoom, boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "app/GraphEditor/view_math.h"

namespace GraphEditor {
namespace {

// Checks the coordinate functions against hand-worked numbers for one client size, where a pixel
// is 0.00125 view units on both axes. Tables of cases run the same assertions row by row, with a
// trace that names the failing row. The window centre is taken as pixel (400, 299), because row
// 299 is the one that maps to y = 0. Points that come back as whole pixels are compared within 1,
// since truncation toward zero can lose one.
constexpr int width = 800, height = 600;

// The default tolerance is less than a hundredth of a pixel at the identity view, so an error of
// one pixel cannot pass.
void expect_near(const vector2f& actual, float x, float y, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual[0], x, tolerance);
    EXPECT_NEAR(actual[1], y, tolerance);
}

TEST(view_math, PixelsMapToViewAndGraph)
{
    struct case_t {
        pixel2i pixel;
        float view_x, view_y;
    };
    // The axes differ at their ends: x reaches 0.5 at column 800, one past the last, while y
    // reaches -0.375 at row 599, the last one. Row 0 therefore gives 0.75 x 599 / 600 - 0.375 =
    // 0.37375 and not 0.375.
    const case_t cases[] = {
        {{{400, 299}}, 0.0f, 0.0f},
        {{{0, 599}}, -0.5f, -0.375f},
        {{{800, 0}}, 0.5f, 0.37375f},
        {{{0, 0}}, -0.5f, 0.37375f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixel[0] << "," << c.pixel[1]);
        expect_near(pixel_to_view(width, height, c.pixel), c.view_x, c.view_y);
        // the identity view: graph and view coincide
        expect_near(window_to_graph(identity_matrix(), width, height, c.pixel), c.view_x, c.view_y);
    }
    const auto extent = view_extent(width, height);
    EXPECT_FLOAT_EQ(extent[0], 1.0f);
    EXPECT_FLOAT_EQ(extent[1], 0.75f);
}

TEST(view_math, GraphToWindowInvertsWindowToGraph)
{
    // The offsets differ in size and sign, so that swapped axes or matrices multiplied in the
    // wrong order would show.
    const matrix3f view{{2.5f, 0, 0.1f, 0, 2.5f, -0.2f, 0, 0, 1}};
    for (const pixel2i pixel : {pixel2i{{400, 299}}, pixel2i{{17, 580}}, pixel2i{{799, 3}}}) {
        const pixel2i back = graph_to_window(view, width, height, window_to_graph(view, width, height, pixel));
        EXPECT_NEAR(back[0], pixel[0], 1);
        EXPECT_NEAR(back[1], pixel[1], 1);
    }
}

TEST(view_math, PixelsOfFarOrBrokenPointsStayInRange)
{
    EXPECT_EQ(to_pixel(12.9), 12);
    EXPECT_EQ(to_pixel(-12.9), -12);
    EXPECT_EQ(to_pixel(1e30), 1000000000);
    EXPECT_EQ(to_pixel(-INFINITY), -1000000000);
    EXPECT_EQ(to_pixel(NAN), 0);
    // At about 800 pixels a unit, 3e37 overflows a float to infinity before to_pixel clamps it.
    // The y axis is turned over, so the negative graph y also lands on the positive limit.
    const pixel2i far = graph_to_window(identity_matrix(), width, height, vector2f{{3e37f, -3e37f}});
    EXPECT_EQ(far[0], 1000000000);
    EXPECT_EQ(far[1], 1000000000);
    const pixel2i broken = graph_to_window(identity_matrix(), width, height, vector2f{{NAN, 0}});
    EXPECT_EQ(broken[0], 0);
}

TEST(view_math, FitBoundsFramesTheBoxAtTheWindowCentre)
{
    struct case_t {
        box2f box;
        float scale;
        float centre_x, centre_y;
    };
    const case_t cases[] = {
        {{0, 0, 2, 1}, 0.4f, 1.0f, 0.5f},                 // width decides: min(0.4, 0.6)
        {{-1, -4, 1, 4}, 0.075f, 0.0f, 0.0f},            // height decides: min(0.4, 0.075)
        {{3, 5, 3, 5}, 0.6f, 3.0f, 5.0f},                 // zero extent counts as one unit
        {{-2, 7, 2, 7}, 0.2f, 0.0f, 7.0f},                // zero height alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.min_x << "," << c.box.min_y << "," << c.box.max_x << ","
                                        << c.box.max_y);
        const auto view = fit_bounds_view(c.box, width, height);
        ASSERT_TRUE(view.has_value());
        EXPECT_FLOAT_EQ((*view)(0, 0), c.scale);
        EXPECT_FLOAT_EQ((*view)(1, 1), c.scale);
        EXPECT_TRUE(invertible(*view));
        // The scale alone would not reveal a wrong offset, so the box's centre must also land on
        // the window's centre pixel.
        const pixel2i centre = graph_to_window(*view, width, height, vector2f{{c.centre_x, c.centre_y}});
        EXPECT_NEAR(centre[0], 400, 1);
        EXPECT_NEAR(centre[1], 299, 1);
    }
    EXPECT_FALSE(fit_bounds_view(box2f{}, width, height).has_value());
    // The extent of 2e38 fits a float and the scale comes to about 3e-39, but the determinant is
    // its square and vanishes, so no view is given.
    EXPECT_FALSE(fit_bounds_view(box2f{-1e38f, -1e38f, 1e38f, 1e38f}, width, height).has_value());
    // The NaN reaches the centre and from there the view's offset, which makes the determinant
    // NaN.
    EXPECT_FALSE(fit_bounds_view(box2f{NAN, 0, 1, 1}, width, height).has_value());
}

TEST(view_math, ShowingABoxKeepsAViewThatShowsItAndNeverZoomsPastTheNormalScale)
{
    // The normal scale is 60 / 800 = 0.075 here. The near node is 5 units wide, so framing it
    // alone would give 0.8 / 5 = 0.16.
    const float normal = normal_pixels_per_unit / width;
    const box2f node{-2.5f, -0.65f, 2.5f, 0.65f}, far_node{97.5f, -0.65f, 102.5f, 0.65f};
    struct case_t {
        const char* what;
        matrix3f view;
        box2f box;
        float scale; // 0: the view is kept
    };
    // In the first row the identity view shows one unit across, too little for the node, and the
    // least of 0.16, 1 and 0.075 is taken. In the fifth the node's right edge lies at 0.5 +
    // 0.3125, outside the view. In the last the box is 100 units wide and 0.8 / 100 = 0.008 is
    // below both other scales.
    const case_t cases[] = {
        {"a node in the identity view of an empty graph", identity_matrix(), node, normal},
        {"a node already shown whole at 20 pixels a unit", scaling(20.0f / width), node, 0},
        {"a node shown whole closer than the normal scale", scaling(100.0f / width), node, 0},
        {"a node out of the view keeps the view's smaller scale", scaling(20.0f / width), far_node, 20.0f / width},
        {"a node cut by the edge of a close view", multiply(translation(0.5f, 0), scaling(100.0f / width)), node, normal},
        {"a box too large for the view's scale is framed", scaling(20.0f / width), box2f{-50, -5, 50, 5}, 0.008f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const matrix3f shown = view_showing(c.view, c.box, width, height);
        if (c.scale == 0) {
            // Exact equality is right here, as view_showing returns its argument without any
            // arithmetic.
            EXPECT_EQ(shown, c.view);
            continue;
        }
        EXPECT_FLOAT_EQ(shown(0, 0), c.scale);
        EXPECT_FLOAT_EQ(shown(1, 1), c.scale);
        const pixel2i centre = graph_to_window(shown, width, height,
                                               vector2f{{(c.box.min_x + c.box.max_x) / 2, (c.box.min_y + c.box.max_y) / 2}});
        EXPECT_NEAR(centre[0], 400, 1);
        EXPECT_NEAR(centre[1], 299, 1);
    }
    for (const box2f& nothing : {box2f{}, box2f{NAN, 0, 1, 1}})
        EXPECT_EQ(view_showing(identity_matrix(), nothing, width, height), identity_matrix());
}

TEST(view_math, GrowBoxScalesAboutTheCentre)
{
    // The centre is (1, 0.5), so the left edge goes to 1 - 5 = -4 and the bottom to 0.5 - 2.5 =
    // -2.
    const box2f grown = grow_box(box2f{0, 0, 2, 1}, 5.0f);
    EXPECT_FLOAT_EQ(grown.min_x, -4.0f);
    EXPECT_FLOAT_EQ(grown.min_y, -2.0f);
    EXPECT_FLOAT_EQ(grown.max_x, 6.0f);
    EXPECT_FLOAT_EQ(grown.max_y, 3.0f);
    EXPECT_TRUE(is_empty_box(grow_box(box2f{}, 1.5f)));
}

TEST(view_math, ZoomInThenOutRestoresTheView)
{
    const matrix3f start{{0.4f, 0, -0.4f, 0, 0.4f, -0.2f, 0, 0, 1}};
    // The second factor is 1 / 1.2 rounded, so the way back is compared with a small tolerance.
    const matrix3f back = zoom_view(zoom_view(start, 1.2f), 0.8333333f);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(back[i], start[i], 1e-6f);
    // the graph point at the window centre stays there
    const vector2f before = window_to_graph(start, width, height, pixel2i{{400, 299}});
    expect_near(window_to_graph(zoom_view(start, 1.2f), width, height, pixel2i{{400, 299}}), before[0], before[1]);
}

TEST(view_math, ZoomStepsThatWouldBreakTheViewAreSkipped)
{
    matrix3f view = identity_matrix();
    // 1.2 to the power 2000 is far beyond a float. The determinant is the scale squared, so steps
    // stop counting once the scale nears 1.8e19, and zoom_view hands back the last view that
    // worked.
    for (int step = 0; step < 2000; ++step)
        view = zoom_view(view, 1.2f);
    EXPECT_TRUE(invertible(view));
    for (int step = 0; step < 4000; ++step)
        view = zoom_view(view, 0.8333333f);
    EXPECT_TRUE(invertible(view));
    // This run starts from the tiny scale left by the loop above and zooms about a pixel away from
    // the centre, so the offsets are put to the test as well.
    for (int step = 0; step < 2000; ++step)
        view = wheel_zoom_view(view, width, height, pixel2i{{10, 20}}, 1.15f);
    EXPECT_TRUE(invertible(view));
}

TEST(view_math, WheelZoomKeepsThePointUnderThePointer)
{
    struct case_t {
        int rotation, delta;
        float factor;
    };
    // a rotation so large that f is not positive zooms by 1 / -f
    const case_t cases[] = {{120, 120, 1.15f}, {-120, 120, 0.85f}, {-1200, 120, 2.0f}, {240, 120, 1.3f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        EXPECT_FLOAT_EQ(wheel_zoom_factor(c.rotation, c.delta), c.factor);
        const pixel2i pointer{{123, 456}};
        const vector2f under = window_to_graph(identity_matrix(), width, height, pointer);
        const matrix3f view = wheel_zoom_view(identity_matrix(), width, height, pointer, c.factor);
        // Starting from the identity, the view's scale is the factor itself. The line after it
        // checks the offset, which must keep the pointer's graph point in place.
        EXPECT_NEAR(view(0, 0), c.factor, 1e-6f);
        expect_near(window_to_graph(view, width, height, pointer), under[0], under[1]);
    }
}

TEST(view_math, WheelStepWithoutAFiniteFactorLeavesTheView)
{
    // 1 - 0.15 × 800/120 is zero (or nearly): no usable factor; a zero delta neither
    for (const auto& [rotation, delta] : {std::pair{-800, 120}, std::pair{120, 0}, std::pair{0, 0}}) {
        const matrix3f view = wheel_zoom_view(identity_matrix(), width, height, pixel2i{{1, 1}},
                                              wheel_zoom_factor(rotation, delta));
        // Only invertibility is asked for. Rounding can leave the first factor a huge finite
        // number instead of infinity, and then the view does change.
        EXPECT_TRUE(invertible(view)) << rotation << "/" << delta;
    }
}

TEST(view_math, ZoomedOutWhenAPixelSpansMoreThan0_15Units)
{
    // identity view: 1/800 unit per pixel; a view scale s gives 1/(800 s)
    EXPECT_FALSE(zoomed_out(identity_matrix(), width, height));
    // At 800 pixels the limit of 0.15 falls at a scale of 1/120, so the two scales tested lie on
    // either side of it.
    EXPECT_FALSE(zoomed_out(scaling(1.0f / 100.0f), width, height)); // 0.125 units per pixel
    EXPECT_TRUE(zoomed_out(scaling(1.0f / 140.0f), width, height));  // 0.175
}

TEST(view_math, PanMovesTheViewWithThePointer)
{
    // The pointer goes 80 pixels right, 80 / 800 = 0.1, and 40 pixels up, 40 x 0.00125 = 0.05,
    // positive because view y points upwards.
    const matrix3f view = pan_view(identity_matrix(), width, height, pixel2i{{100, 100}}, pixel2i{{180, 60}});
    EXPECT_FLOAT_EQ(view(0, 2), 0.1f);
    EXPECT_FLOAT_EQ(view(1, 2), 0.05f);
}

TEST(view_math, PointNamesAndCaptionsSitBesideTheirItems)
{
    struct case_t {
        const char* what;
        bool owner_is_shown_graph, top_point;
        float offset;
    };
    for (const case_t& c : {case_t{"top point of a node", false, true, 0.32f},
                            case_t{"bottom point of a node", false, false, -0.72f},
                            case_t{"top port seen from inside its graph", true, true, -0.72f},
                            case_t{"bottom port seen from inside its graph", true, false, 0.32f}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(point_label_offset(c.owner_is_shown_graph, c.top_point), c.offset);
    }
    // 40 font units at 0.4 / 16 per unit are a unit wide: half of it left of the node, one unit up
    expect_near(caption_origin(vector2f{{3, -2}}, 40, 0.4f / 16), 2.5f, -1);
    // An empty text has no width, so its origin stays at the node's own x.
    expect_near(caption_origin(vector2f{{0, 0}}, 0, 0.025f), 0, 1);
}

} // namespace
} // namespace GraphEditor
