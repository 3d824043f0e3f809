// The sides' docking zones of a client area, the room each pane keeps when another docks and a pinned
// pane's place, without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "app/main_window/dock_zone.h"

namespace dorevezuvi {
namespace {

// Checks the dock arithmetic with tables of cases, one test for each group of functions, by
// calling them directly with plain numbers. Each test walks its table and compares the result with
// the row's last field, except the one on proportions, which checks properties of the result
// instead of fixed values. The rows come in pairs around a limit where they can, one pixel inside
// it and one past it, so a changed comparison or rounding shows up. The tests share no state and
// can run in any order.
TEST(DockZone, APointInASidesZoneDocksAtThatSidesOuterPixels)
{
    struct case_t {
        client_point_t at;
        int width, height;
        // Empty where no side takes the pane. The right zone's limit is x 759, since 799 - 759 =
        // 40, and the bottom one's is y 559, since 599 - 559 = 40.
        std::optional<client_point_t> drop;
    } cases[] = {
        // 800 x 600: every zone up to 40 pixels in from the outer pixels
        {{0, 300}, 800, 600, client_point_t{0, 300}},
        {{5, 300}, 800, 600, client_point_t{0, 300}},
        {{40, 300}, 800, 600, client_point_t{0, 300}},
        {{41, 300}, 800, 600, std::nullopt},
        {{799, 300}, 800, 600, client_point_t{799, 300}},
        {{759, 300}, 800, 600, client_point_t{799, 300}},
        {{758, 300}, 800, 600, std::nullopt},
        {{400, 0}, 800, 600, client_point_t{400, 0}},
        {{400, 40}, 800, 600, client_point_t{400, 0}},
        {{400, 41}, 800, 600, std::nullopt},
        {{400, 559}, 800, 600, client_point_t{400, 599}},
        {{400, 558}, 800, 600, std::nullopt},
        {{400, 300}, 800, 600, std::nullopt},
        // where two zones meet, the nearer side; its point stays off the corner
        {{10, 5}, 800, 600, client_point_t{10, 0}},
        {{5, 10}, 800, 600, client_point_t{0, 10}},
        {{0, 0}, 800, 600, client_point_t{0, 1}},
        {{799, 599}, 800, 600, client_point_t{799, 598}},
        // outside the area
        {{-1, 300}, 800, 600, std::nullopt},
        {{800, 300}, 800, 600, std::nullopt},
        {{400, 600}, 800, 600, std::nullopt},
        {{400, -3}, 800, 600, std::nullopt},
        // a small area: a fifth of it across each side
        {{20, 25}, 100, 50, client_point_t{0, 25}},
        {{21, 25}, 100, 50, std::nullopt},
        {{50, 10}, 100, 50, client_point_t{50, 0}},
        {{50, 11}, 100, 50, std::nullopt},
        {{1, 1}, 2, 2, std::nullopt},
    };
    for (const case_t& c : cases) {
        // The rows fail at the same lines, so the trace tells which one it was.
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y << " in " << c.width << " x " << c.height);
        const std::optional<client_point_t> drop = side_drop_point(c.at, c.width, c.height);
        // An assertion rather than an expectation: the lines below read c.drop whenever drop holds
        // a point, so both must hold one. A failure here ends the whole test, and the remaining
        // rows are not run.
        ASSERT_EQ(drop.has_value(), c.drop.has_value());
        if (drop) {
            EXPECT_EQ(drop->x, c.drop->x);
            EXPECT_EQ(drop->y, c.drop->y);
        }
    }
}

TEST(DockZone, APaneKeepsWhatItsKindDeclaresOrLessWhereItIsSmallerButNeverLessThanItsDockedMinimum)
{
    struct case_t {
        const char* what;
        // Empty stands for the pane that docks, which has no present size to hold it down.
        std::optional<extent_t> now;
        // In each row the declared size comes first, then the pane's own minimum, then the
        // expected result. For 150 x 40 now, 200 x 95 declared and a minimum of 380 x 300, the
        // floor is cut to 200 x 95 and lifts the result back to that.
        extent_t usable, minimum, least;
    } cases[] = {
        {"larger than it declares", extent_t{600, 400}, {200, 90}, {60, 0}, {200, 90}},
        {"made smaller by the user", extent_t{150, 40}, {200, 90}, {60, 0}, {150, 40}},
        {"smaller in one direction", extent_t{600, 40}, {200, 90}, {0, 0}, {200, 40}},
        {"below its own minimum", extent_t{30, 10}, {200, 90}, {60, 20}, {60, 20}},
        {"the pane that docks, its minimum wider than it declares", std::nullopt, {200, 90}, {380, 60}, {200, 90}},
        {"the pane that docks, its minimum larger than it declares", std::nullopt, {200, 95}, {380, 300}, {200, 95}},
        {"docked, its minimum larger than it declares", extent_t{600, 400}, {200, 95}, {380, 300}, {200, 95}},
        {"made smaller than its minimum, which is larger than it declares", extent_t{150, 40}, {200, 95}, {380, 300}, {200, 95}},
        {"a window that declares nothing", extent_t{500, 300}, {0, 0}, {0, 0}, {0, 0}},
        {"a window that declares nothing keeps its minimum", extent_t{500, 300}, {0, 0}, {380, 300}, {380, 300}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        const extent_t least = least_window(c.now, c.usable, c.minimum);
        EXPECT_EQ(least.width, c.least.width);
        EXPECT_EQ(least.height, c.least.height);
    }
}

TEST(DockZone, APaneLacksRoomWhenItsWindowIsTooSmallItLeavesTheAreaOrCoversAnother)
{
    // a column of two panes, each a caption of 20 over its window, in an area 300 x 400
    const pane_room_t top{{0, 0, 300, 200}, {0, 20, 300, 180}, {200, 90}};
    // Four pixels lie between the panes, and 204 + 196 = 400 ends exactly at the area's bottom.
    // One pixel more in height therefore reaches out, and an upper pane 205 high overlaps this one
    // by a pixel.
    const pane_room_t below{{0, 204, 300, 196}, {0, 224, 300, 176}, {200, 90}};
    struct case_t {
        const char* what;
        std::vector<pane_room_t> rooms;
        // The index of the pane reported. Where two overlap it is the earlier one, so the upper
        // pane covering the lower gives 0.
        std::optional<std::size_t> squeezed;
    } cases[] = {
        {"both have room", {top, below}, std::nullopt},
        {"the lower window is short", {top, {{0, 204, 300, 196}, {0, 224, 300, 176}, {200, 177}}}, 1},
        {"the lower window is narrow", {top, {{0, 204, 300, 196}, {0, 224, 300, 176}, {301, 90}}}, 1},
        {"the lower pane reaches past the bottom", {top, {{0, 204, 300, 197}, {0, 224, 300, 177}, {200, 90}}}, 1},
        {"the upper pane reaches above the top", {{{0, -1, 300, 200}, {0, 19, 300, 180}, {200, 90}}, below}, 0},
        {"the upper pane covers the lower one's caption", {{{0, 0, 300, 205}, {0, 20, 300, 185}, {200, 90}}, below}, 0},
        {"side by side", {{{0, 0, 150, 400}, {0, 20, 150, 380}, {0, 0}}, {{150, 0, 150, 400}, {150, 20, 150, 380}, {0, 0}}},
         std::nullopt},
        {"a pane of no size", {top, {{0, 400, 0, 0}, {0, 400, 0, 0}, {0, 0}}}, std::nullopt},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        // The area is the same 300 x 400 for all rows, so their rectangles are chosen to fit it.
        // Comparing the optionals covers both the empty result and the index.
        EXPECT_EQ(first_squeezed(c.rooms, 300, 400), c.squeezed);
    }
}

TEST(DockZone, ADocksProportionsGiveBackItsPanesLengthsOnTheToolkitsScale)
{
    // The toolkit divides a dock by its panes' proportions: they must be the lengths times one whole
    // factor, and add up to about the scale asked for, or to the lengths where that is less.
    struct case_t {
        // No length in the table may be 0, because the loop below divides by each of them; a pane
        // of no length has its own check at the end.
        std::vector<int> lengths;
        // {50, 150} at 100 asks for less than the lengths add up to, so the factor stays 1 and the
        // proportions are the lengths themselves.
        long long scale;
    } cases[] = {{{300, 330}, 200000}, {{120, 340, 170}, 300000}, {{7, 3, 991}, 300000}, {{50, 150}, 100}, {{1, 1}, 2}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lengths.size() << " panes to " << c.scale);
        const std::vector<int> proportions = proportions_for_lengths(c.lengths, c.scale);
        // Must hold before the loop, which indexes the lengths by the proportions' count.
        ASSERT_EQ(proportions.size(), c.lengths.size());
        long long total = 0, sum = 0;
        for (std::size_t i = 0; i < proportions.size(); ++i) {
            // This and the next check together mean one whole factor for the dock: no remainder,
            // and the same quotient as the first pane's. For {7, 3, 991} at 300000 the factor is
            // 300 and the proportions are 2100, 900 and 297300.
            EXPECT_EQ(proportions[i] % c.lengths[i], 0) << i;
            EXPECT_EQ(proportions[i] / c.lengths[i], proportions[0] / c.lengths[0]) << i;
            total += c.lengths[i];
            sum += proportions[i];
        }
        EXPECT_GE(proportions[0] / c.lengths[0], 1);
        // A whole factor can only reach the scale in steps of the total, so the sum may miss it by
        // up to one step. In that row the sum is 300300, which is 300 off with 1001 allowed.
        EXPECT_LE(std::llabs(sum - std::max(c.scale, total)), total);
    }
    // a pane of no length still takes a share as its dock grows
    EXPECT_GT(proportions_for_lengths({0, 200}, 200000)[0], 0);
}

TEST(DockZone, APinnedPaneFloatsWhereItStoodOnTheDisplayAndBelowTheMenus)
{
    // The display is the same for all rows, while the client area is given in each, since its top
    // limits how high the pane may stand. Here that top is 26, which leaves 1000 - 26 = 974 pixels
    // of height.
    const area_t display{0, 0, 1600, 1000}, client{4, 26, 1592, 970};
    struct case_t {
        const char* what;
        // A pane keeps its size and is shifted where it can be: at x 1500 and 400 wide it moves to
        // 1600 - 400 = 1200. Only one larger than the room is cut, as 1800 to 1600. With the
        // client's top at -60 the display's own top, 0, is the limit.
        area_t stood, client, place;
    } cases[] = {
        {"where it stood", {4, 706, 794, 290}, client, {4, 706, 794, 290}},
        {"a main window reaching past the display's right", {1500, 300, 400, 250}, {900, 26, 1000, 700}, {1200, 300, 400, 250}},
        {"a main window above the display's top", {10, -40, 400, 250}, {0, -60, 900, 700}, {10, 0, 400, 250}},
        {"a main window left of the display", {-300, 200, 400, 250}, {-400, 26, 900, 700}, {0, 200, 400, 250}},
        {"below the display", {100, 900, 400, 250}, client, {100, 750, 400, 250}},
        {"higher than the display below the menus", {0, 26, 400, 1200}, client, {0, 26, 400, 974}},
        {"wider than the display", {-50, 100, 1800, 300}, client, {0, 100, 1600, 300}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        const area_t place = pinned_place(c.stood, c.client, display);
        EXPECT_EQ(place, c.place);
    }
}

} // namespace
} // namespace dorevezuvi
