// What decides, without OpenGL, whether items are drawn: the shown graph's edge test and the icon outline.
#include <gtest/gtest.h>

#include "app/GraphEditor/contexts.h"
#include "app/GraphEditor/icon_outline.h"
#include "app/GraphEditor/item_drawing.h"
#include "app/GraphEditor/model_testing.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/view_math.h"

namespace GraphEditor {
namespace {

using namespace testing;

// A traversal over an 800 x 600 window that shows the graph plane from -5 to 5 across.
iface::iptr<i_traversal_context_t> traversal_over(const iface::iptr<i_graph_t>& graph)
{
    iface::iptr<i_pick_context_t> pick;
    pick_context_t::create(nullptr, graph, {800, 600}, view_extent(800, 600), scaling(0.1f),
                           inverse(pixel_to_view_matrix(800, 600)), i_pick_context_t::iid, pick.slot());
    return iface::query<i_traversal_context_t>(pick);
}

TEST(edge_in_view, NearOrVisibleEndsAreDrawn)
{
    struct case_t {
        const char* what;
        vector2f from, to;
        bool drawn;
    };
    const case_t cases[] = {
        {"both ends in view", {{0, 0}}, {{2, 1}}, true},
        {"one end in view, the other far", {{0, 0}}, {{500, 0}}, true},
        {"both out of view, near each other", {{100, 100}}, {{120, 100}}, true},
        {"both out of view, 31.6 apart", {{100, 100}}, {{131.7f, 100}}, false},
        {"both out of view on either side", {{-300, 0}}, {{300, 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto graph = make_graph();
        auto a = make_node(to_item(graph)), b = make_node(to_item(graph));
        // the points sit 0.645 above their node's centre
        iface::query<i_shape_t>(a)->set_position({{c.from[0], c.from[1] - 0.645f}});
        iface::query<i_shape_t>(b)->set_position({{c.to[0], c.to[1] - 0.645f}});
        auto p = make_point(a, 0), q = make_point(b, 0);
        a->add_top_connection_point(p);
        b->add_top_connection_point(q);
        const auto traversal = traversal_over(graph);
        const box2f visible = iface::query<i_viewport_context_t>(traversal)->visible_box();
        EXPECT_EQ(edge_in_view(traversal, visible, make_edge(graph, p, q)), c.drawn);
    }
}

TEST(edge_in_view, AnEdgeWhoseEndHasNoPlaceIsNotDrawn)
{
    auto graph = make_graph();
    auto a = make_node(to_item(graph));
    auto p = make_point(a, 0);
    a->add_top_connection_point(p);
    auto loose = make_point(iface::iptr<i_node_t>(), 0);
    const auto traversal = traversal_over(graph);
    const box2f visible = iface::query<i_viewport_context_t>(traversal)->visible_box();
    EXPECT_FALSE(edge_in_view(traversal, visible, make_edge(graph, p, loose)));
}

TEST(edge_in_view, APortWithTheLargestIndexLiesFarBeyondTheWindow)
{
    // a port index read from a file, shown on the window's top edge of the shown graph
    auto graph = make_graph();
    auto port = make_point(graph, 2147483647);
    to_node(graph)->add_top_connection_point(port);
    auto node = make_node(to_item(graph));
    auto p = make_point(node, 0);
    node->add_top_connection_point(p);
    const auto traversal = traversal_over(graph);
    const vector2f at = to_node(graph)->connection_point_position(traversal, port);
    EXPECT_GT(at[0], 1e5f);
    const box2f visible = iface::query<i_viewport_context_t>(traversal)->visible_box();
    EXPECT_TRUE(edge_in_view(traversal, visible, make_edge(graph, port, p))); // the node's end is in view
}

TEST(icon_outline, EdgePixelsShadeByTheirTransparentNeighbours)
{
    // a 4 x 3 picture: a transparent column on the left, the rest opaque
    const int w = 4, h = 3;
    const std::uint8_t alpha[w * h] = {0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255};
    std::uint8_t rgb[w * h * 3];
    std::fill(std::begin(rgb), std::end(rgb), 240);
    outline_pixels(w, h, rgb, alpha, {200, 200, 200});
    struct case_t {
        int x, y;
        std::uint8_t value;
    };
    const case_t cases[] = {
        {0, 0, 240},  // transparent pixels stay as filled
        {1, 0, 220},  // two transparent neighbours: half the outline colour
        {1, 1, 210},  // three: three quarters
        {2, 1, 240},  // none: the fill colour
        {3, 2, 240},  // neighbours outside the picture do not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(rgb[3 * (c.y * w + c.x)], c.value) << c.x << "," << c.y;

    // one transparent neighbour gives a quarter; four or more the outline colour alone
    const std::uint8_t dot[9] = {255, 255, 255, 255, 255, 255, 255, 255, 0};
    std::uint8_t grey[27];
    std::fill(std::begin(grey), std::end(grey), 240);
    outline_pixels(3, 3, grey, dot, {0, 0, 0});
    EXPECT_EQ(grey[3 * 4], 180);
    const std::uint8_t ring[9] = {0, 0, 0, 0, 255, 0, 0, 0, 0};
    std::fill(std::begin(grey), std::end(grey), 240);
    outline_pixels(3, 3, grey, ring, {10, 20, 30});
    EXPECT_EQ(grey[3 * 4], 10);
    EXPECT_EQ(grey[3 * 4 + 2], 30);
}

} // namespace
} // namespace GraphEditor
