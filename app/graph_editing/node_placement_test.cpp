// Where placed nodes land among the boxes of the nodes already there, and the same on a graph of wrapped
// core nodes, whose own items do not count as obstacles.
#include "app/graph_editing/node_placement.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/graph_editing/graph_editing_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

box2f moved_by(const box2f& b, const vector2f& offset)
{
    return box2f{b.min_x + offset[0], b.min_y + offset[1], b.max_x + offset[0], b.max_y + offset[1]};
}

// Whether `moved` keeps the gap from every other box; the failure names the first it comes near.
::testing::AssertionResult clear_of(const box2f& moved, const std::vector<box2f>& others)
{
    for (std::size_t i = 0; i < others.size(); ++i) {
        const box2f& o = others[i];
        if (!keeps_gap(moved, o))
            return ::testing::AssertionFailure() << "within the gap of box " << i << " (" << o.min_x << ", " << o.min_y
                                                 << ")-(" << o.max_x << ", " << o.max_y << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(node_placement, TwoBoxesKeepTheGapOnOneSideAtLeast)
{
    const box2f a = box2f{0, 0, 4, 1};
    struct case_t {
        box2f b;
        bool kept;
    };
    const case_t cases[] = {
        {box2f{5, 0, 9, 1}, true},          // a gap to the right
        {box2f{4.5f, 0, 9, 1}, false},      // half a gap
        {box2f{-5, 0, -1, 1}, true},        // a gap to the left
        {box2f{0, 2, 4, 3}, true},          // above
        {box2f{0, -1.5f, 4, -0.5f}, false}, // below, too near
        {box2f{4.5f, 1.5f, 6, 3}, false},   // near on a corner, on neither side a gap
        {box2f{1, 0.2f, 2, 0.8f}, false},   // inside
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(keeps_gap(a, c.b), c.kept) << c.b.min_x << ", " << c.b.min_y;
        EXPECT_EQ(keeps_gap(c.b, a), c.kept) << c.b.min_x << ", " << c.b.min_y;
    }
}

TEST(node_placement, TheNearestPlaceClearOfTheOthers)
{
    // a node of 4 x 1 asked to go to (0, 0)
    const box2f node = box2f{-2, -0.5f, 2, 0.5f};
    struct case_t {
        const char* name;
        std::vector<box2f> others;
        vector2f expected;
    };
    const case_t cases[] = {
        {"nothing there: where asked", {}, {{0, 0}}},
        {"a neighbour a gap away: where asked", {box2f{3, -0.5f, 7, 0.5f}}, {{0, 0}}},
        // left and right are as near (5): the right one, as a row goes on
        {"on a node of its size: beside it", {box2f{-2, -0.5f, 2, 0.5f}}, {{5, 0}}},
        {"on the first of a row of two with no room between: left of the row, not past both",
         {box2f{-1, -0.5f, 3, 0.5f}, box2f{4.5f, -0.5f, 8.5f, 0.5f}}, {{-4, 0}}},
        // sideways it would have to pass 12 units; up is 2, which counts 8
        {"on a wide node: above it", {box2f{-10, -0.5f, 10, 0.5f}}, {{0, 2}}},
        {"in a gap just wide enough: in the gap", {box2f{-9, -0.5f, -3, 0.5f}, box2f{3, -0.5f, 9, 0.5f}}, {{0, 0}}},
        {"into a gap one unit too narrow: above, not past either side",
         {box2f{-9, -0.5f, -2.5f, 0.5f}, box2f{2.5f, -0.5f, 9, 0.5f}}, {{0, 2}}},
        {"on a node between two rows: beside it, not into a row", {box2f{-2, 1.5f, 2, 2.5f}, box2f{-2, -2.5f, 2, -1.5f}, box2f{-2, -0.2f, 2, 0.2f}},
         {{5, 0}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const vector2f at = clear_offset(node, c.others, vector2f{{0, 0}});
        EXPECT_FLOAT_EQ(at[0], c.expected[0]);
        EXPECT_FLOAT_EQ(at[1], c.expected[1]);
        EXPECT_TRUE(clear_of(moved_by(node, at), c.others));
    }
    // an empty box (nothing with a shape moved) keeps the offset
    const vector2f kept = clear_offset(box2f(), {box2f{-2, -0.5f, 2, 0.5f}}, vector2f{{3, 4}});
    EXPECT_EQ(kept[0], 3.0f);
    EXPECT_EQ(kept[1], 4.0f);
}

TEST(node_placement, ACrowdedGraphStillAnswersClear)
{
    // 100 x 100 nodes packed without a gap, asked into the middle: no place near is free
    std::vector<box2f> grid;
    for (int row = 0; row < 100; ++row)
        for (int column = 0; column < 100; ++column)
            grid.push_back(box2f{5.0f * float(column), 2.0f * float(row), 5.0f * float(column) + 4.5f, 2.0f * float(row) + 1.5f});
    const box2f node = box2f{-2, -0.5f, 2, 0.5f};
    const vector2f asked{{250, 100}};
    const vector2f at = clear_offset(node, grid, asked);
    EXPECT_TRUE(clear_of(moved_by(node, at), grid));
    // past the grid on its nearest side, the right one: above or below it is 100 units away, which counts 400
    EXPECT_FLOAT_EQ(at[0], 502.5f);
    EXPECT_FLOAT_EQ(at[1], 100.0f);
}

struct node_placement_graph_test : ::testing::Test, controller_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }
};

TEST_F(node_placement_graph_test, NewNodesMoveClearOfTheGraphsNodesButNotOfEachOther)
{
    auto there = node(api::clsids::SRTTransform, "there");
    // two new nodes, one on the other's place and one a little apart, not yet in the graph
    auto first = make_graph_node(iface::query<iface::i_unknown_t>(root), registry, api::clsids::Float3, "first",
                                 vector2f{{0, 0}});
    auto second = make_graph_node(iface::query<iface::i_unknown_t>(root), registry, api::clsids::Float3, "second",
                                  vector2f{{0, 3}});
    place_clear_of_other_nodes(item_set{item(first), item(second)}, root);
    EXPECT_TRUE(clear_of(bounds(first), {bounds(there)}));
    EXPECT_TRUE(clear_of(bounds(second), {bounds(there)}));
    // moved together: three units apart as they were made
    EXPECT_FLOAT_EQ(position(second)[0] - position(first)[0], 0.0f);
    EXPECT_FLOAT_EQ(position(second)[1] - position(first)[1], 3.0f);
    EXPECT_EQ(position(there)[0], 0.0f);

    // the moved items themselves are no obstacle: a node moved by nothing stays
    const vector2f none = clear_of_other_nodes(item_set{item(there)}, root, vector2f{{0, 0}});
    EXPECT_EQ(none[0], 0.0f);
    EXPECT_EQ(none[1], 0.0f);
}

} // namespace
} // namespace dorevezuvi
