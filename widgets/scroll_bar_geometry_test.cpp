// The scroll bar's geometry: thumb layout, moves and page steps, paint shapes and opacity, and the
// conversions that keep absurd sizes defined.
#include "widgets/scroll_bar_geometry.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace OstrandWidgets {
namespace {

// Checks the geometry with tables of cases whose expected numbers follow from the formulas in
// lay_out, move and scroll_bar_paint. Most tests start from laid_out, which returns a fresh
// geometry after one layout, so no state passes from one case to the next. The conversions that
// the geometry relies on have a test of their own, and the last test runs extreme integers through
// the whole chain of layout, moves and painting.
scroll_geometry_t laid_out(int length, int position, int range)
{
    scroll_geometry_t geometry;
    geometry.lay_out(length, position, range);
    return geometry;
}

TEST(ScrollBarGeometry, Layout)
{
    // With track 300 and overflow 100 the thumb is 200 long, and `end` is start + 200 - 1, hence 0
    // and 199. At overflow 1000 the difference of 300 - 1000 is negative, so the least thumb of 40
    // applies and the scale becomes 1000 / 260; position 520 / 3.846 is 135.2, cut to 135, with
    // its end at 174.
    struct case_t {
        const char* name;
        int length, position, range;
        int start, end;
        double scale;
    } cases[] = {
        {"one track pixel per content pixel", 300, 0, 100, 0, 199, 1.0},
        {"halfway", 300, 50, 100, 50, 249, 1.0},
        {"at the end", 300, 100, 100, 100, 299, 1.0},
        {"least thumb, scale grows", 300, 0, 1000, 0, 39, 1000.0 / 260},
        {"least thumb inside", 300, 520, 1000, 135, 174, 1000.0 / 260},
        {"least thumb at the end", 300, 1000, 1000, 260, 299, 1000.0 / 260},
        {"overflow just leaves the least thumb", 300, 0, 260, 0, 39, 1.0},
        {"content that fits", 300, 0, 0, 0, 0, 1.0},
        {"content smaller than the track", 300, 20, -50, 0, 0, 1.0},
        // tracks no longer than the least thumb: the thumb fills the track, the scale stays finite
        {"track of the least thumb", 40, 0, 100, 0, 39, 100.0},
        {"track of the least thumb at the end", 40, 100, 100, 1, 39, 100.0},
        {"tiny track", 30, 0, 5, 0, 29, 5.0},
        {"one pixel", 1, 0, 5, 0, 0, 5.0},
        {"no track", 0, 0, 5, 0, 0, 5.0},
        {"negative track taken as none", -7, 3, 5, 0, 0, 5.0},
        {"track one longer than the least thumb", 41, 100, 100, 1, 40, 100.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const scroll_geometry_t g = laid_out(c.length, c.position, c.range);
        EXPECT_EQ(g.thumb_start, c.start);
        EXPECT_EQ(g.thumb_end, c.end);
        // Where the content fits, lay_out returns before it touches the scale, so these rows
        // expect the initial 1.0 of a fresh geometry.
        EXPECT_DOUBLE_EQ(g.scale, c.scale);
        EXPECT_TRUE(std::isfinite(g.scale));
        EXPECT_LE(g.thumb_end, std::max(c.length, 0));
        EXPECT_EQ(g.range, c.range);
        EXPECT_EQ(g.track_length, std::max(c.length, 0));
        // A track of one pixel counts as having no thumb: its thumb of length 1 starts at 0 and
        // also ends at 0 + 1 - 1 = 0.
        EXPECT_EQ(g.has_thumb(), c.start != c.end);
    }
}

TEST(ScrollBarGeometry, ScaleOfAFormerLayoutStaysWhenTheContentFits)
{
    scroll_geometry_t g = laid_out(300, 0, 1000);
    // The second layout leaves the scale at 1000 / 260 from the first. The offset is 0 all the
    // same, because it is the product of that scale and a thumb start reset to 0.
    g.lay_out(300, 0, 0);
    EXPECT_FALSE(g.has_thumb());
    EXPECT_EQ(g.content_offset(), 0);
}

TEST(ScrollBarGeometry, MovesAndPages)
{
    struct case_t {
        const char* name;
        int length, position, range; // layout before the move
        // The limit is the largest thumb end permitted. A thumb with a drawn length of 199
        // therefore stops at 100 for limit 299 and at 101 for limit 300.
        int delta, limit;            // the base is the thumb's start
        // The offset is start times scale, cut to a whole number. Paging back from 135 by 39 gives
        // 96, and 96 x 1000 / 260 = 369.2 becomes 369.
        int start, end, offset;
    } cases[] = {
        {"drag forward", 300, 0, 100, 50, 299, 50, 249, 50},
        {"drag back past the start", 300, 30, 100, -100, 299, 0, 199, 0},
        {"vertical drag stops at the end", 300, 0, 100, 500, 299, 100, 299, 100},
        {"horizontal drag goes one pixel further", 300, 0, 100, 500, 300, 101, 300, 101},
        {"page forward by the drawn length", 300, 0, 1000, 39, 299, 39, 78, 150},
        {"page back by the drawn length", 300, 520, 1000, -39, 299, 96, 135, 369},
        {"page back stops at the start", 300, 20, 100, -199, 299, 0, 199, 0},
        {"page forward stops at the end", 300, 60, 100, 199, 299, 100, 299, 100},
        {"no thumb stays at 0", 300, 0, 0, 0, 299, 0, 0, 0},
        {"scaled offset", 300, 0, 1000, 130, 299, 130, 169, 500},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        scroll_geometry_t g = laid_out(c.length, c.position, c.range);
        g.move(c.delta, g.thumb_start, c.limit);
        EXPECT_EQ(g.thumb_start, c.start);
        EXPECT_EQ(g.thumb_end, c.end);
        EXPECT_EQ(g.content_offset(), c.offset);
    }
}

TEST(ScrollBarGeometry, ThumbHits)
{
    const scroll_geometry_t g = laid_out(300, 50, 100); // thumb 50 .. 248
    struct case_t {
        int along;
        bool hit;
    } cases[] = {{49, false}, {50, true}, {248, true}, {249, false}, {-1, false}};
    // The thumb's end of 249 is the first pixel that misses, so the two pairs 49, 50 and 248, 249
    // pin down both edges.
    for (const case_t& c : cases)
        EXPECT_EQ(g.on_thumb(c.along), c.hit) << c.along;
    EXPECT_FALSE(laid_out(300, 0, 0).on_thumb(0)); // no thumb: nothing to grab
}

TEST(ScrollBarGeometry, PaintShapes)
{
    // The cases below hold references to these two geometries, so both have to outlive the table.
    const scroll_geometry_t thumb = laid_out(300, 0, 100), none = laid_out(300, 0, 0);
    struct case_t {
        const char* name;
        const scroll_geometry_t& geometry;
        bool vertical;
        int width, height;
        bool hover, dragging;
        double radius_setting;
        // A bar 10 wide has its track at (10 - 1) x 0.5 - 1 = 3.5. The thumb is 10 - 1 = 9 thick
        // and 199 long; the horizontal one loses a further pixel of length and becomes 198.
        // Without a thumb the paint returns early, leaving an empty rectangle and radius 0.
        rect_t track, thumb;
        double radius;
        int alpha;
    } cases[] = {
        {"vertical at rest", thumb, true, 10, 300, false, false, -1, {3.5, 0, 2, 300}, {0, 0, 9, 199}, 2.25, 100},
        {"horizontal, one pixel narrower", thumb, false, 300, 10, false, false, -1, {0, 3.5, 300, 2}, {0, 0, 198, 9}, 2.25, 100},
        {"hovered", thumb, true, 10, 300, true, false, 1.5, {3.5, 0, 2, 300}, {0, 0, 9, 199}, 1.5, 255},
        {"dragged", thumb, true, 10, 300, false, true, 0, {3.5, 0, 2, 300}, {0, 0, 9, 199}, 0, 255},
        {"hovered without a thumb", none, true, 10, 300, true, false, -1, {3.5, 0, 2, 300}, {}, 0, 100},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const scroll_paint_t p =
            scroll_bar_paint(c.geometry, c.vertical, 0, 0, c.width, c.height, c.hover, c.dragging, c.radius_setting);
        EXPECT_TRUE(p.track == c.track);
        EXPECT_EQ(p.thumb, c.geometry.has_thumb());
        EXPECT_TRUE(p.thumb_rect == c.thumb);
        EXPECT_DOUBLE_EQ(p.corner_radius, c.radius);
        EXPECT_EQ(p.alpha, c.alpha);
    }
}

TEST(ScrollBarGeometry, TargetViewStart)
{
    scroll_geometry_t g = laid_out(300, 25, 100);
    // The -1 is a marker: still finding it after the refused call shows that a false result leaves
    // the output untouched.
    int view_start = -1;
    EXPECT_FALSE(target_view_start(g, 0, view_start)); // a target without a scroll rate is not scrolled
    EXPECT_EQ(view_start, -1);
    ASSERT_TRUE(target_view_start(g, 10, view_start));
    EXPECT_EQ(view_start, 3); // 2.5 units rounded up
    // The layout cuts the thumb start from 135.2 to 135, which scales back to just 519.2. Rounding
    // up in target_view_start recovers the original 520; truncating would scroll the target one
    // unit short.
    g = laid_out(300, 520, 1000);
    ASSERT_TRUE(target_view_start(g, 1, view_start));
    EXPECT_EQ(view_start, 520); // 135 track pixels x 1000 / 260, rounded up
}

TEST(ScrollBarGeometry, AlphaOnlyWhereTheSystemDrawsIt)
{
    // The version counts only together with Windows: 5 gives true there and false elsewhere, and 6
    // is the first Windows version that gives false.
    struct case_t {
        bool windows;
        int major;
        bool without;
    } cases[] = {{true, 5, true}, {true, 6, false}, {true, 10, false}, {false, 5, false}, {false, 6, false}, {false, 2, false}};
    for (const case_t& c : cases)
        EXPECT_EQ(draws_without_alpha(c.windows, c.major), c.without) << c.windows << " " << c.major;
}

TEST(GeometrySupport, Conversions)
{
    EXPECT_EQ(truncate_to_int(2.9), 2);
    EXPECT_EQ(truncate_to_int(-2.9), -2);
    EXPECT_EQ(truncate_to_int(std::numeric_limits<double>::quiet_NaN()), 0);
    // Values outside the int range end at its nearest limit, and a NaN becomes 0, so neither
    // reaches a plain cast, whose result would be undefined.
    EXPECT_EQ(truncate_to_int(std::numeric_limits<double>::infinity()), INT_MAX);
    EXPECT_EQ(truncate_to_int(-DBL_MAX), INT_MIN);
    EXPECT_EQ(clamp_to_int(1LL << 40), INT_MAX);
    EXPECT_EQ(clamp_to_int(-(1LL << 40)), INT_MIN);

    // The result lies between `under` and `over` in the proportion alpha / 255, without its
    // fraction: 20 + 40 x 100 / 255 = 35.7 gives 35, and 60 - 20 x 100 / 255 = 52.2 gives 52. An
    // alpha of 300 acts like full opacity.
    struct blend_t {
        int under, over, alpha, result;
    } blends[] = {{20, 60, 100, 35}, {60, 40, 100, 52}, {20, 40, 255, 40}, {20, 40, 0, 20}, {0, 255, 300, 255}};
    for (const blend_t& b : blends)
        EXPECT_EQ(blend_channel(b.under, b.over, b.alpha), b.result) << b.under << " " << b.over << " " << b.alpha;
    // The channel rises by 60 and stops at 255; 194 and 195 lie on either side of the point where
    // the cap is reached.
    struct light_t {
        int channel, light;
    } lights[] = {{0, 60}, {100, 160}, {194, 254}, {195, 255}, {255, 255}};
    for (const light_t& l : lights)
        EXPECT_EQ(light_channel(l.channel), l.light) << l.channel;
}

TEST(ScrollBarGeometry, AbsurdValuesStayDefined)
{
    // Besides the extremes, the values surround 0 and the least thumb of 40, where lay_out changes
    // its course. The three loops try 8 x 8 x 8 = 512 combinations.
    const int values[] = {INT_MIN, -1, 0, 1, 39, 40, 41, INT_MAX};
    for (int length : values)
        for (int position : values)
            for (int range : values) {
                scroll_geometry_t g = laid_out(length, position, range);
                EXPECT_TRUE(std::isfinite(g.scale));
                // Length 41, range 1 and position INT_MAX put the start far beyond the track;
                // lay_out then raises the end to the start, so the thumb vanishes instead of
                // getting a negative length.
                EXPECT_LE(g.thumb_start, g.thumb_end);
                // Adding INT_MAX to a positive start exceeds an int, which exercises the 64-bit
                // sum in move. The second move sets out from wherever the first one ended.
                g.move(INT_MAX, g.thumb_start, length);
                g.move(INT_MIN, g.thumb_start, length);
                (void)g.content_offset();
                (void)g.on_thumb(position);
                // The results are discarded, as the aim is just to run the arithmetic; an
                // undefined conversion or overflow here would typically show under a sanitizer
                // rather than as a failed expectation.
                for (bool vertical : {false, true})
                    (void)scroll_bar_paint(g, vertical, position, range, length, length, true, false, -1);
            }
}

} // namespace
} // namespace OstrandWidgets
