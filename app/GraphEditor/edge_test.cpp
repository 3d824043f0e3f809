// The edge: its S-shaped curve, the strip it traces and its stored body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/GraphEditor/model_testing.h"

namespace GraphEditor {
namespace {

using namespace testing;

// Tests the curve on its own, then the edge that uses it, and last an edge written and read back
// with its graph. Tests that need placed ends build a two_nodes_t, whose nodes are set so that
// their points land on the given ends, and call trace with a null traversal context. This box is
// wide enough that no edge here is rejected as out of view, which leaves the strip to depend on
// the ends and the scale alone.
const box2f everything{-1e9f, -1e9f, 1e9f, 1e9f};

edge_imp_t& imp_of(const iface::iptr<i_edge_t>& edge)
{
    // the edge made by make_edge controls itself, so its i_edge_t is the inner object's base
    return static_cast<edge_imp_t&>(*edge);
}

// An edge between two nodes placed so that the from point sits at `from` and the to point at `to`.
struct two_nodes_t {
    // Members are made in the order they are declared: the graph first, since the nodes take it as
    // owner, then the points, which take the nodes.
    iface::iptr<i_graph_t> graph = make_graph();
    iface::iptr<i_node_t> a = make_node(iface::query<i_item_t>(graph)), b = make_node(iface::query<i_item_t>(graph));
    iface::iptr<i_connection_point_t> out = make_point(a, 0), in = make_point(b, 0);
    iface::iptr<i_edge_t> edge;

    two_nodes_t(vector2f from, vector2f to)
    {
        a->add_bottom_connection_point(out);
        b->add_top_connection_point(in);
        // a single point of a width-1 node sits at the centre's x, 0.643 below or 0.645 above it
        iface::query<i_shape_t>(a)->set_position(vector2f{{from[0], from[1] + 0.643f}});
        // An end at (5, 3) puts this node at (5, 2.355); a from end at (0, 0) puts the other at
        // (0, 0.643).
        iface::query<i_shape_t>(b)->set_position(vector2f{{to[0], to[1] - 0.645f}});
        edge = make_edge(graph, out, in);
    }
};

TEST(GraphEditorEdge, CurveRunsFromEndToEndWithVerticalTangents)
{
    // The keys have the same angle and lengths that build_curve gives a rightward edge.
    key_curve_t curve;
    curve.build({{0.0f, 0.0f, 0, 0, -1.5707964f, 2.0f, -1.5707964f, 2.0f},
                 {4.0f, 10.0f, 0, 0, -1.5707964f, 2.0f, -1.5707964f, 2.0f}});
    ASSERT_EQ(curve.keys().size(), 2u);
    // A length of 2 at this angle puts the control point 2 below the key, and a cubic Bezier's
    // first derivative is three times that offset: −6.
    EXPECT_NEAR(curve.keys()[0].out_dy, -6.0f, 1e-5);
    EXPECT_NEAR(curve.keys()[0].out_dx, 0.0f, 1e-6);
    struct case_t {
        // Positions outside 0 to 4 hold the nearer end's value. In the middle the control values
        // weigh 1, 3, 3, 1, so y is (0 − 6 + 36 + 10) / 8 = 5.
        float x, y;
    };
    // x(t) = 3t² − 2t³ and y(t) = 0 − 6t + 36t² − 20t³ (control points 0, −2, 12, 10): at s = 0.5, t = 0.5
    for (const case_t& c : {case_t{-1.0f, 0.0f}, case_t{0.0f, 0.0f}, case_t{2.0f, 5.0f}, case_t{4.0f, 10.0f},
                            case_t{5.0f, 10.0f}})
        EXPECT_NEAR(curve.evaluate(c.x), c.y, 1e-4) << c.x;
    // the curve dips below its start near the from end: the S shape
    EXPECT_LT(curve.evaluate(0.2f), 0.0f);
}

TEST(GraphEditorEdge, NewtonFindsTheParameterOfEveryPosition)
{
    // Covers 0.01 to 0.99 and puts each t back into 3t² − 2t³, so the root is checked without a
    // table of expected values.
    for (float s = 0.01f; s < 1.0f; s += 0.07f) {
        const float t = key_curve_t::solve(0.0f, 3.0f, -2.0f, s);
        EXPECT_NEAR(3 * t * t - 2 * t * t * t, s, 2e-4) << s;
    }
    // The slope 6t − 6t² is zero at both ends, where a Newton step would have nothing to divide
    // by; these two results are compared exactly.
    EXPECT_EQ(key_curve_t::solve(0.0f, 3.0f, -2.0f, 0.0f), 0.0f);
    EXPECT_EQ(key_curve_t::solve(0.0f, 3.0f, -2.0f, 1.0f), 1.0f);
}

TEST(GraphEditorEdge, SampleCountFollowsTheZoom)
{
    struct case_t {
        float scale;
        std::size_t vertices; // samples + the end point
    };
    // Twice the scale, truncated and held to 2 to 50, plus one: 1.2 gives 2.4 and 3 vertices, 7.3
    // gives 14.6 and 15, 40 hits the upper limit and 0.1 the lower.
    for (const case_t& c : {case_t{1.2f, 3}, case_t{7.3f, 15}, case_t{40.0f, 51}, case_t{0.1f, 3}}) {
        two_nodes_t scene(vector2f{{0.0f, 0.0f}}, vector2f{{5.0f, 3.0f}});
        // The second scale is half the first, so these counts hold only if the larger one is used.
        const auto strip = imp_of(scene.edge).trace(nullptr, {c.scale, c.scale / 2}, everything);
        EXPECT_EQ(strip.size(), c.vertices) << c.scale;
        ASSERT_FALSE(strip.empty());
        EXPECT_NEAR(strip.front()[0], 0.0f, 1e-5);
        EXPECT_NEAR(strip.front()[1], 0.0f, 1e-4);
        EXPECT_NEAR(strip.back()[0], 5.0f, 1e-5);
        EXPECT_NEAR(strip.back()[1], 3.0f, 1e-4);
    }
}

TEST(GraphEditorEdge, FarEndsAreOneStraightSegment)
{
    struct case_t {
        float distance;
        bool straight;
    };
    // The two distances sit on either side of the limit: exactly 100 keeps the curve, with 8
    // samples and the end at scale 4.
    for (const case_t& c : {case_t{100.0f, false}, case_t{100.5f, true}}) {
        two_nodes_t scene(vector2f{{0.0f, 0.0f}}, vector2f{{c.distance, 0.0f}});
        const auto strip = imp_of(scene.edge).trace(nullptr, {4.0f, 4.0f}, everything);
        if (c.straight) {
            ASSERT_EQ(strip.size(), 3u);
            EXPECT_NEAR(strip[0][0], c.distance, 1e-4); // T, S, T
            EXPECT_NEAR(strip[1][0], 0.0f, 1e-4);
        } else {
            EXPECT_EQ(strip.size(), 9u);
        }
    }
}

TEST(GraphEditorEdge, EndsAtOneXGiveOneKeyAndAStraightStrip)
{
    two_nodes_t scene(vector2f{{2.0f, 0.0f}}, vector2f{{2.0f, 4.0f}});
    const auto strip = imp_of(scene.edge).trace(nullptr, {2.0f, 2.0f}, everything);
    ASSERT_EQ(strip.size(), 5u);
    // The step in x is zero, so each sample evaluates the same position; only the appended end
    // reaches y = 4.
    for (std::size_t i = 0; i + 1 < strip.size(); ++i)
        EXPECT_NEAR(strip[i][1], 0.0f, 1e-4); // n copies of S, then T
    EXPECT_NEAR(strip.back()[1], 4.0f, 1e-4);
}

TEST(GraphEditorEdge, LeftwardEdgeSamplesFromItsStart)
{
    // Four samples over −5 units make a step of −1.25, so the second vertex is at x = 4.75.
    two_nodes_t scene(vector2f{{6.0f, 0.0f}}, vector2f{{1.0f, 2.0f}});
    const auto strip = imp_of(scene.edge).trace(nullptr, {2.0f, 2.0f}, everything);
    ASSERT_EQ(strip.size(), 5u);
    EXPECT_NEAR(strip[0][0], 6.0f, 1e-5);
    EXPECT_LT(strip[1][0], strip[0][0]); // negative step
    EXPECT_NEAR(strip[0][1], 0.0f, 1e-4);
}

TEST(GraphEditorEdge, BoundsAndRebuilds)
{
    two_nodes_t scene(vector2f{{0.0f, 0.0f}}, vector2f{{5.0f, 3.0f}});
    auto& edge = imp_of(scene.edge);
    const box2f never = edge.bounds();
    // Before the first trace the box is the empty one, with its minimum above its maximum.
    EXPECT_TRUE(never.min_x == INFINITY && never.max_x == -INFINITY);
    edge.trace(nullptr, {4.0f, 4.0f}, everything);
    const box2f traced = edge.bounds();
    EXPECT_NEAR(traced.min_x, 0.0f, 1e-5);
    EXPECT_NEAR(traced.max_x, 5.0f, 1e-5);
    EXPECT_NEAR(traced.min_y, 0.0f, 1e-4);
    EXPECT_NEAR(traced.max_y, 3.0f, 1e-4);
    // Same ends and same scale, so the kept curve is used and the count stays at 1.
    edge.trace(nullptr, {4.0f, 4.0f}, everything);
    EXPECT_EQ(edge.curve_builds(), 1);
    // Moving the node carries its point along, from (5, 3) to (7, 2.645), and the next trace sees
    // other ends.
    iface::query<i_shape_t>(scene.b)->set_position(vector2f{{7.0f, 2.0f}});
    edge.trace(nullptr, {4.0f, 4.0f}, everything);
    EXPECT_EQ(edge.curve_builds(), 2);
    // out of view: nothing is emitted
    EXPECT_TRUE(edge.trace(nullptr, {4.0f, 4.0f}, box2f{20.0f, 20.0f, 30.0f, 30.0f}).empty());
}

TEST(GraphEditorEdge, EdgeWithoutPlacedEndsTracesNothing)
{
    iface::iptr<i_edge_t> edge;
    // Both ends are null here, so end_positions fails at the first one.
    edge_t::create_registered(nullptr, nullptr, i_edge_t::iid, edge.slot());
    EXPECT_TRUE(imp_of(edge).trace(nullptr, {4.0f, 4.0f}, everything).empty());
}

TEST(GraphEditorEdge, StoredEdgeKeepsPositionBoundsAndEnds)
{
    two_nodes_t scene(vector2f{{0.0f, 0.0f}}, vector2f{{5.0f, 3.0f}});
    scene.graph->add_node(scene.a);
    scene.graph->add_node(scene.b);
    // Both points must list the edge before writing, as the last check looks for it in the
    // restored point's set.
    scene.out->outer_edges().insert(scene.edge);
    scene.in->outer_edges().insert(scene.edge);
    scene.graph->add_edge(scene.edge);
    // Tracing first gives the edge real bounds to store instead of the empty box.
    imp_of(scene.edge).trace(nullptr, {4.0f, 4.0f}, everything);
    // The position is a stored value of its own that trace does not read. Both numbers are exact
    // in binary, so plain equality works after reading.
    iface::query<i_shape_t>(scene.edge)->set_position(vector2f{{1.25f, -7.5f}});
    set_name(scene.edge, "link");

    auto graph = read_graph<i_graph_t>(write_graph(scene.graph));
    ASSERT_TRUE(graph);
    ASSERT_EQ(graph->edges().size(), 1u);
    auto edge = *graph->edges().begin();
    const box2f before = scene.edge.get() ? imp_of(scene.edge).bounds() : box2f{};
    const box2f after = iface::query<i_shape_t>(edge)->bounds();
    // Compares the bits, so the box must come back without any rounding.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(iface::query<i_shape_t>(edge)->position(), (vector2f{{1.25f, -7.5f}}));
    EXPECT_EQ(name_of(edge), "link");
    ASSERT_TRUE(edge->from_point() && edge->to_point());
    // The restored edge must refer to the very point its node lists, not to a second copy of it.
    EXPECT_EQ(iface::query<i_node_t>(iface::query<i_item_t>(edge->from_point())->owner())->bottom_connection_points().at(0),
              edge->from_point());
    EXPECT_EQ(edge->to_point()->outer_edges().count(edge), 1u);
}

} // namespace
} // namespace GraphEditor
