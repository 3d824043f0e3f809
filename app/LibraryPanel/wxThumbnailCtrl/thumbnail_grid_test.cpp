#include "app/LibraryPanel/wxThumbnailCtrl/thumbnail_grid.h"

#include <gtest/gtest.h>

#include <sstream>

namespace dorevezuvi {
namespace {

// Records the events as "kind:index:flags" and the repaints asked for.
struct recording_host_t : thumbnail_grid_t::host_t {
    std::vector<std::string> events;
    std::vector<int> refreshed;
    int full_refreshes = 0, scrollbar_setups = 0;

    void refresh_cell(int n) override { refreshed.push_back(n); }
    void refresh_all() override { ++full_refreshes; }
    void setup_scrollbars() override { ++scrollbar_setups; }
    void send(thumbnail_event_kind kind, int index, int flags) override
    {
        static const char* names[] = {"sel", "desel", "down", "up", "right", "middle", "dclick", "return"};
        std::ostringstream text;
        text << names[static_cast<int>(kind)] << ":" << index << ":" << flags;
        events.push_back(text.str());
    }
};

using strings = std::vector<std::string>;

struct grid_fixture : ::testing::Test {
    recording_host_t host;

    thumbnail_grid_t make(long style, int count)
    {
        thumbnail_grid_t grid(host, style);
        for (int i = 0; i < count; ++i)
            grid.appended(true);
        return grid;
    }
};

TEST_F(grid_fixture, CellHeightsWithAndWithoutTheInfoLine)
{
    const int t = 13;
    thumbnail_grid_t info(host, wxTHC_SHOW_INFO), label(host, wxTHC_SHOW_LABEL);
    info.set_text_height(t);
    label.set_text_height(t);
    EXPECT_EQ(info.cell_height(), 96 + 2 * t + 12);
    EXPECT_EQ(label.cell_height(), 96 + t + 9);
    EXPECT_EQ(label.cell_width(), 102);
}

TEST_F(grid_fixture, CellsPicturesAndHits)
{
    auto grid = make(wxTHC_SHOW_LABEL, 5);
    grid.set_text_height(12);
    // 102 + 3 per column: a 320-pixel window holds three columns
    EXPECT_EQ(grid.per_row(320), 3);
    EXPECT_EQ(grid.per_row(50), 1); // narrower than a cell: still one column
    grid_rect cell, picture;
    ASSERT_TRUE(grid.item_rect(4, 320, cell));
    EXPECT_EQ(cell, (grid_rect{3 + 105, 3 + (grid.cell_height() + 3), 102, grid.cell_height()}));
    ASSERT_TRUE(grid.image_rect(4, 320, picture));
    EXPECT_EQ(picture.x, cell.x + 3);
    EXPECT_EQ(picture.y, cell.y + (grid.cell_height() - 96) / 2 - 6); // moved up by half a text line
    EXPECT_FALSE(grid.item_rect(5, 320, cell));

    EXPECT_EQ(grid.hit_test(10, 10, 320, 0), 0);
    EXPECT_EQ(grid.hit_test(1, 10, 320, 0), -1);          // in the spacing
    EXPECT_EQ(grid.hit_test(316, 10, 320, 0), -1);        // right of the last column
    EXPECT_EQ(grid.hit_test(300, 10 + 120, 320, 0), -1);  // past the last item
    EXPECT_EQ(grid.hit_test(110, 10, 320, grid.cell_height() + 3), 4); // scrolled down one row
}

TEST_F(grid_fixture, WithoutSpacingTheFirstCellStartsAtTheCorner)
{
    auto grid = make(wxTHC_SHOW_LABEL, 1);
    grid.set_spacing(0);
    grid_rect cell;
    ASSERT_TRUE(grid.item_rect(0, 500, cell));
    EXPECT_EQ(cell.x, 0);
    EXPECT_EQ(cell.y, 0);
}

TEST_F(grid_fixture, PlainClickEventOrder)
{
    auto grid = make(wxTHC_MULTIPLE_SEL, 10);
    grid.select(7);
    grid.select(2);
    grid.left_down(4, 0);
    EXPECT_EQ(host.events, (strings{"desel:7:0", "desel:2:0", "sel:4:0", "down:4:0"}));
    host.events.clear();
    grid.left_down(4, 0); // the only selected item again
    EXPECT_EQ(host.events, (strings{"sel:4:0", "down:4:0"}));
    host.events.clear();
    grid.left_down(-1, 0); // empty space
    EXPECT_EQ(host.events, (strings{"down:-1:0"}));
    EXPECT_EQ(grid.selections(), (std::vector<int>{4}));
    EXPECT_EQ(grid.focus_item(), 4);
}

TEST_F(grid_fixture, ShiftClicksSpanFromTheAnchor)
{
    auto grid = make(wxTHC_MULTIPLE_SEL, 8);
    grid.left_down(2, 0);
    host.events.clear();
    grid.left_down(5, wxTHC_SEL_SHIFT);
    EXPECT_EQ(host.events, (strings{"sel:2:0", "sel:3:0", "sel:4:0", "sel:5:0", "down:5:1"}));
    EXPECT_EQ(grid.first_selection(), 2);
    host.events.clear();
    grid.left_down(0, wxTHC_SEL_SHIFT);
    EXPECT_EQ(host.events, (strings{"sel:2:0", "sel:1:0", "sel:0:0", "down:0:1"}));
    EXPECT_EQ(grid.selections(), (std::vector<int>{2, 1, 0}));
}

TEST_F(grid_fixture, ShiftWithoutAnAnchorAndCtrlToggles)
{
    auto grid = make(wxTHC_MULTIPLE_SEL, 4);
    grid.left_down(3, wxTHC_SEL_SHIFT);
    EXPECT_EQ(grid.selections(), (std::vector<int>{3}));
    host.events.clear();
    grid.left_down(3, wxTHC_SEL_CTRL | wxTHC_SEL_SHIFT);
    EXPECT_EQ(host.events, (strings{"desel:3:0", "down:3:3"}));
    EXPECT_TRUE(grid.selections().empty());
}

TEST_F(grid_fixture, WithoutMultipleSelectionModifiersClickPlainly)
{
    auto grid = make(0, 4);
    grid.left_down(1, 0);
    grid.left_down(3, wxTHC_SEL_CTRL);
    EXPECT_EQ(grid.selections(), (std::vector<int>{3}));
    grid.left_down(0, wxTHC_SEL_SHIFT);
    EXPECT_EQ(grid.selections(), (std::vector<int>{0}));
}

TEST_F(grid_fixture, RightClickMovesOnlyTheFocusAndOtherButtonsNeedAnItem)
{
    auto grid = make(0, 4);
    grid.left_down(1, 0);
    host.events.clear();
    grid.right_down(2, 0);
    grid.middle_down(-1, 0);
    grid.left_dclick(-1, 0);
    grid.left_dclick(2, 2);
    grid.return_key(0);
    EXPECT_EQ(host.events, (strings{"right:2:0", "dclick:2:2", "return:-1:0"}));
    EXPECT_EQ(grid.focus_item(), 2);
    EXPECT_EQ(grid.selections(), (std::vector<int>{1}));
}

TEST_F(grid_fixture, DeleteRenumbersAndOutOfRangeCallsDoNothing)
{
    auto grid = make(wxTHC_MULTIPLE_SEL, 6);
    grid.select(1);
    grid.select(4);
    grid.tag(5);
    grid.set_focus_item(3);
    grid.deleted(2);
    EXPECT_EQ(grid.count(), 5);
    EXPECT_EQ(grid.selections(), (std::vector<int>{1, 3}));
    EXPECT_EQ(grid.tags(), (std::vector<int>{4}));
    EXPECT_EQ(grid.focus_item(), 2); // still the same item
    grid.deleted(2);
    EXPECT_EQ(grid.focus_item(), -1);
    for (const int bad : {-1, 4, 99}) {
        grid.deleted(bad);
        grid.select(bad);
        grid.set_focus_item(bad);
        grid.tag(bad);
    }
    EXPECT_EQ(grid.count(), 4);
    EXPECT_EQ(grid.selections(), (std::vector<int>{1, 2}));
}

TEST_F(grid_fixture, SortByFileNameIgnoringCaseAndFolders)
{
    auto grid = make(wxTHC_MULTIPLE_SEL, 4);
    const strings keys = {"/lib/b.qvn", "C:\\x\\A.qvn", "/z/a.qvn", "/a/c.qvn"};
    const auto order = grid.sort_order(keys);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 3})); // A, a, b, c: the equal names keep their order
    grid.select(0); // b
    grid.reordered(order);
    EXPECT_EQ(grid.selections(), (std::vector<int>{2}));
    EXPECT_EQ(grid.focus_item(), 2);
    EXPECT_TRUE(host.events.empty()); // sorting sends nothing
}

// The comparison that places one item among sorted ones orders each pair as the sort does.
TEST_F(grid_fixture, TheFileNameOrderOfTwoKeysIsTheSorts)
{
    const struct {
        const char *a, *b;
        bool a_first, b_first;
    } cases[] = {
        {"b.qvn", "A.qvn", false, true},
        {"a.qvn", "A.qvn", false, false}, // the same name in either case
        {"/lib/b.qvn", "C:\\x\\c.qvn", true, false},
        {"/zeta/a.qvn", "alpha/b.qvn", true, false}, // the folders count for nothing
        {"/x/", "a", true, false},                   // nothing after the slash
        {"ab", "a", false, true},                    // a name before any longer one it begins
        {"z", "\xc3\xa9", true, false},                // past the ASCII letters, byte by byte
        {"", "a", true, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.a) + " against " + t.b);
        EXPECT_EQ(file_name_less(t.a, t.b), t.a_first);
        EXPECT_EQ(file_name_less(t.b, t.a), t.b_first);
        auto grid = make(0, 2);
        const auto order = grid.sort_order({t.a, t.b});
        EXPECT_EQ(order, (std::vector<int>{t.b_first ? 1 : 0, t.b_first ? 0 : 1})) << "the sort orders them otherwise";
    }
}

// An item inserted at its sorted place leaves the selection, tags, focus and selection ends as appending
// it and sorting would.
TEST_F(grid_fixture, InsertingLeavesTheStateThatAppendingAndSortingLeaves)
{
    const auto prepared = [this] {
        auto grid = make(wxTHC_MULTIPLE_SEL, 4);
        grid.select(3);
        grid.select(0); // the selection out of order, the focus on its first item
        grid.tag(1);
        return grid;
    };
    const auto state = [](const thumbnail_grid_t& grid) {
        std::ostringstream text;
        text << grid.count() << " items; selected";
        for (const int n : grid.selections())
            text << " " << n;
        text << "; tagged";
        for (const int n : grid.tags())
            text << " " << n;
        text << "; focus " << grid.focus_item() << ", ends " << grid.first_selection() << " " << grid.last_selection();
        return text.str();
    };
    for (const int n : {0, 2, 4}) {
        SCOPED_TRACE(n);
        auto inserted = prepared(), sorted = prepared();
        inserted.inserted(n);
        sorted.appended(true);
        std::vector<int> order{0, 1, 2, 3};
        order.insert(order.begin() + n, 4); // the appended item, brought to n
        sorted.reordered(order);
        EXPECT_EQ(state(inserted), state(sorted));
    }
    auto grid = prepared();
    const std::string before = state(grid);
    grid.inserted(-1);
    grid.inserted(5);
    EXPECT_EQ(state(grid), before) << "out of range";
    EXPECT_TRUE(host.events.empty());
}

TEST_F(grid_fixture, SelectAllAndDeselectAllAreSilentAndRepaintOnce)
{
    auto grid = make(wxTHC_MULTIPLE_SEL, 3);
    grid.select_all();
    EXPECT_EQ(grid.selections().size(), 3u);
    EXPECT_EQ(grid.focus_item(), 2);
    grid.deselect_all();
    EXPECT_TRUE(grid.selections().empty());
    EXPECT_TRUE(host.events.empty());
    EXPECT_TRUE(host.refreshed.empty()); // frozen meanwhile
    EXPECT_EQ(host.full_refreshes, 2);
}

struct nav_case {
    int start, key, expected; // expected -1: no move
};

TEST_F(grid_fixture, NavigationKeys)
{
    // ten items, three per row in a 320-pixel window, two rows per page in a 300-pixel window
    const nav_case cases[] = {{0, key_left, -1},       {1, key_up, -1},       {9, key_right, -1},
                              {8, key_down, -1},       {4, key_left, 3},      {4, key_up, 1},
                              {4, key_down, 7},        {4, key_end, 9},       {4, key_home, 0},
                              {8, key_page_down, 9},   {2, key_page_up, 0},   {1, key_page_down, 7}};
    for (const auto& c : cases) {
        auto grid = make(0, 10);
        grid.set_text_height(12);
        grid.select(c.start);
        host.events.clear();
        EXPECT_TRUE(grid.navigate(c.key, 0, 320, 300));
        if (c.expected == -1)
            EXPECT_TRUE(host.events.empty()) << c.start << " key " << c.key;
        else
            EXPECT_EQ(grid.selections(), (std::vector<int>{c.expected})) << c.start << " key " << c.key;
    }
    auto fresh = make(0, 10);
    EXPECT_TRUE(fresh.navigate(key_down, 0, 320, 300)); // no focus, no last selection: item 0
    EXPECT_EQ(fresh.selections(), (std::vector<int>{0}));
    auto empty = make(0, 0);
    EXPECT_FALSE(empty.navigate(key_down, 0, 320, 300));
}

// For every cell, from every view, at window heights whose cells' edges fall between scroll units: the
// position asked for shows the cell whole, and the units set up reach the grid's last pixel. The last
// window is the lowest that can: a cell, the spacing below it and all but a pixel of a unit.
TEST_F(grid_fixture, ScrollPositionsShowTheCellWhole)
{
    struct case_t {
        int spacing, text_height, client_height;
    } cases[] = {{3, 12, 200}, {0, 12, 200}, {0, 15, 333}, {0, 17, 281}, {3, 13, 118 + 3 + 9}};
    for (const case_t& t : cases) {
        auto grid = make(0, 30); // ten rows of three
        grid.set_spacing(t.spacing);
        grid.set_text_height(t.text_height);
        const int client_width = 3 * (grid.cell_width() + t.spacing), unit = 10;
        const int height = grid.total_height(client_width);
        SCOPED_TRACE("spacing " + std::to_string(t.spacing) + ", cell " + std::to_string(grid.cell_height()) + ", window " +
                     std::to_string(t.client_height));
        EXPECT_GE(grid.scroll_units(client_width, unit) * unit, height) << "the last row's bottom out of reach";
        EXPECT_LT(grid.scroll_units(client_width, unit) * unit, height + unit);
        // the furthest position kept shows the grid's bottom
        const int end = grid.clamped_position(client_width, t.client_height, 1000, unit);
        EXPECT_GE(end * unit + t.client_height, height) << "the furthest position stops short of the grid's bottom";
        EXPECT_LT((end - 1) * unit + t.client_height, height) << "the furthest position goes a unit past the grid's bottom";
        for (int n = 0; n < 30; ++n)
            for (int view_top = 0; view_top + t.client_height <= height + unit; view_top += 7)
                for (const int key : {0, int(key_home), int(key_end), int(key_down), int(key_up)}) {
                    grid_rect cell;
                    ASSERT_TRUE(grid.item_rect(n, client_width, cell));
                    const int position = grid.position_showing(n, key, client_width, t.client_height, view_top, unit);
                    const int top = position < 0 ? view_top : position * unit;
                    ASSERT_TRUE(cell.y >= top && cell.y + cell.height <= top + t.client_height)
                        << "cell " << n << " from " << view_top << " with key " << key << ": position " << position
                        << " shows " << top << " to " << top + t.client_height << ", the cell is " << cell.y << " to "
                        << cell.y + cell.height;
                }
    }
    auto grid = make(0, 30);
    EXPECT_EQ(grid.position_showing(30, 0, 320, 200, 0, 10), -1); // past the end
}

// The cells a view meets, from the first row it touches to the last, and none without items.
TEST_F(grid_fixture, TheVisibleRangeHoldsEveryCellAViewMeets)
{
    auto grid = make(0, 25);
    grid.set_spacing(0);
    grid.set_text_height(12);
    const int client_width = 3 * grid.cell_width(), client_height = 250;
    for (int view_top = 0; view_top < grid.total_height(client_width); view_top += 13) {
        int first = 0, last = 0;
        grid.visible_range(client_width, client_height, view_top, first, last);
        for (int n = 0; n < 25; ++n) {
            grid_rect cell;
            grid.item_rect(n, client_width, cell);
            const bool meets = cell.y < view_top + client_height && cell.y + cell.height > view_top;
            EXPECT_TRUE(!meets || (n >= first && n < last)) << n << " from " << view_top;
        }
        EXPECT_LE(last, 25);
        // no more than the rows the view can touch
        EXPECT_LE(last - first, 3 * (client_height / grid.cell_height() + 2));
    }
    auto empty = make(0, 0);
    int first = -1, last = -1;
    empty.visible_range(300, 200, 0, first, last);
    EXPECT_EQ(first, last);
}

TEST_F(grid_fixture, FrozenGridsRepaintOnceAtTheLastThaw)
{
    auto grid = make(0, 3);
    grid.freeze();
    grid.freeze();
    grid.select(1);
    EXPECT_FALSE(grid.thaw());
    EXPECT_TRUE(host.refreshed.empty());
    EXPECT_TRUE(grid.thaw());
    EXPECT_EQ(host.full_refreshes, 1);
    EXPECT_EQ(host.scrollbar_setups, 1);
    EXPECT_FALSE(grid.thaw()); // unbalanced: ignored
}

} // namespace
} // namespace dorevezuvi
