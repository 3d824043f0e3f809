// The editor's graph, node, connection point and colour objects and their registry.
#include <gtest/gtest.h>

#include <functional>

#include "app/GraphEditor/model_testing.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/rgba_color.h"
#include "object_model/any_map.h"

namespace GraphEditor {
namespace {

using namespace testing;

// Tests the size and layout of nodes and graphs, the adding and removing of points, nodes and
// edges, the class registry and the stored form. Objects come from the make_ helpers or from the
// registry, and their state is mostly read back through iface::query, since one object answers
// several interfaces: a graph is also a node and a shape. The storage tests write an object to a
// byte string and read it into new objects through a fresh registry. Some alter the bytes, or
// write an object under another class id, to reach checks that run only while reading.
void expect_box(const box2f& box, float min_x, float min_y, float max_x, float max_y)
{
    EXPECT_FLOAT_EQ(box.min_x, min_x);
    EXPECT_FLOAT_EQ(box.min_y, min_y);
    EXPECT_FLOAT_EQ(box.max_x, max_x);
    EXPECT_FLOAT_EQ(box.max_y, max_y);
}

// The width comes from the shape's bounds, so it shows what the size rule last produced. The item
// must answer i_shape_t, as the query's result is used directly.
template <class T>
float width_of(const iface::iptr<T>& item)
{
    auto bounds = iface::query<i_shape_t>(item)->bounds();
    return bounds.max_x - bounds.min_x;
}

TEST(GraphEditorModel, NewItemsHaveUnitSizeAndNoOwner)
{
    auto graph = make_graph();
    auto node = make_node();
    // With no points and no name the width is 1 + 0 = 1, so the box reaches 0.5 to each side of
    // its position. The height is 1.3, or 0.65 up and down.
    expect_box(iface::query<i_shape_t>(graph)->bounds(), -0.5f, -0.65f, 0.5f, 0.65f);
    expect_box(iface::query<i_shape_t>(node)->bounds(), -0.5f, -0.65f, 0.5f, 0.65f);
    EXPECT_FALSE(iface::query<i_item_t>(graph)->owner());
    EXPECT_FALSE(iface::query<i_item_t>(node)->owner());
    // A graph without nodes gives an inverted box, its minimum at +infinity and its maximum at
    // -infinity, so that joining it to a real box by min and max gives just that box.
    const box2f empty = graph->nodes_bounds();
    EXPECT_TRUE(empty.min_x == INFINITY && empty.max_x == -INFINITY);
}

// width = 1 + the larger point count, raised to 0.45 × name bytes + 2
TEST(GraphEditorModel, SizeRuleFollowsPointsAndName)
{
    struct case_t {
        int top, bottom;
        const char* name; // null: no name
        float width;
    };
    // "In" gives 0.45 × 2 + 2 = 2.9, more than the 1 of no points. Ten bytes give 6.5, which beats
    // 1 + 3 = 4, while "ab" gives only 2.9 and leaves the 4. Twenty bytes give 11.
    const case_t cases[] = {
        {0, 0, "In", 2.9f}, {3, 1, "0123456789", 6.5f}, {3, 1, "ab", 4.0f}, {3, 1, nullptr, 4.0f},
        {3, 1, "01234567890123456789", 11.0f},
    };
    for (const case_t& c : cases) {
        // A graph can stand as a node inside another graph, so both kinds must follow the same
        // rule and reach the same width.
        for (bool as_graph : {false, true}) {
            iface::iptr<i_node_t> item = as_graph ? iface::query<i_node_t>(make_graph()) : make_node();
            for (int i = 0; i < c.top; ++i)
                item->add_top_connection_point(make_point(item, i));
            for (int i = 0; i < c.bottom; ++i)
                item->add_bottom_connection_point(make_point(item, i));
            // A null name leaves the attribute unset, so the width must then come from the points
            // alone.
            if (c.name)
                set_name(item, c.name);
            EXPECT_NEAR(width_of(item), c.width, 1e-5) << (as_graph ? "graph " : "node ") << (c.name ? c.name : "-");
        }
    }
}

TEST(GraphEditorModel, ShorterNameShrinksButNotBelowPointCount)
{
    auto graph = make_graph();
    for (int i = 0; i < 3; ++i)
        iface::query<i_node_t>(graph)->add_top_connection_point(make_point(graph, i));
    set_name(graph, "01234567890123456789");
    EXPECT_NEAR(width_of(graph), 11.0f, 1e-5);
    // One byte asks for 0.45 + 2 = 2.45, less than the 1 + 3 = 4 of the points, so 4 remains. The
    // width is worked out afresh from the current name; a running maximum would stay at 11.
    set_name(graph, "a");
    EXPECT_NEAR(width_of(graph), 4.0f, 1e-5);
}

// On a side with n points, index i lies at x = -w/2 + (i + 1) × w / (n + 1). For w = 3 the two top
// points fall at -1.5 + 1 = -0.5 and -1.5 + 2 = 0.5, and the single bottom point at -1.5 + 1.5 =
// 0. The heights 0.645 and -0.643 lie just inside the edges at 0.65 and -0.65.
TEST(GraphEditorModel, PointPositionsOnTheBox)
{
    // a node of width 3 at the origin, and a graph of width 3 at (10, 5) seen from its parent
    auto node = make_node();
    auto top0 = make_point(node, 0), top1 = make_point(node, 1), bottom0 = make_point(node, 0);
    node->add_top_connection_point(top0);
    node->add_top_connection_point(top1);
    node->add_bottom_connection_point(bottom0);
    struct case_t {
        iface::iptr<i_connection_point_t> point;
        float x, y;
    };
    for (const case_t& c : {case_t{top0, -0.5f, 0.645f}, case_t{top1, 0.5f, 0.645f}, case_t{bottom0, 0.0f, -0.643f}}) {
        const vector2f at = node->connection_point_position(nullptr, c.point);
        EXPECT_FLOAT_EQ(at[0], c.x);
        EXPECT_FLOAT_EQ(at[1], c.y);
    }

    auto graph = make_graph();
    // The points added later widen the box about this centre, so the expected places are the
    // node's own shifted by (10, 5): 5 + 0.645 = 5.645 at the top and 5 - 0.643 = 4.357 at the
    // bottom.
    iface::query<i_shape_t>(graph)->set_position(vector2f{{10.0f, 5.0f}});
    auto port0 = make_point(graph, 0), port1 = make_point(graph, 1), out0 = make_point(graph, 0);
    auto as_node = iface::query<i_node_t>(graph);
    as_node->add_top_connection_point(port0);
    as_node->add_top_connection_point(port1);
    as_node->add_bottom_connection_point(out0);
    for (const case_t& c : {case_t{port0, 9.5f, 5.645f}, case_t{port1, 10.5f, 5.645f}, case_t{out0, 10.0f, 4.357f}}) {
        const vector2f at = as_node->connection_point_position(nullptr, c.point);
        EXPECT_FLOAT_EQ(at[0], c.x);
        EXPECT_FLOAT_EQ(at[1], c.y);
    }
    // a point of another node, or one whose index another point holds, has no place
    const vector2f nowhere = node->connection_point_position(nullptr, port0);
    // port0 has index 0, and so do top0 and bottom0. The lookup must therefore compare the point
    // itself, or port0 would be given the place of one of them.
    EXPECT_EQ(nowhere[0], 0.0f);
    EXPECT_EQ(nowhere[1], 0.0f);
}

TEST(GraphEditorModel, IndexBeyondTheCountLiesPastTheEnd)
{
    auto node = make_node();
    auto first = make_point(node, 0), far = make_point(node, 5);
    node->add_top_connection_point(first);
    node->add_top_connection_point(far);
    const float width = width_of(node);
    // The index sets the place and the count sets the spacing. Two points give a width of 3 and a
    // step of 3 / 3 = 1, so index 5 lands at -1.5 + 6 = 4.5, well past the right edge at 1.5.
    EXPECT_FLOAT_EQ(node->connection_point_position(nullptr, far)[0], -width / 2 + 6 * width / 3);
}

TEST(GraphEditorModel, PointsAreKeyedByIndex)
{
    for (bool as_graph : {false, true}) {
        iface::iptr<i_node_t> item = as_graph ? iface::query<i_node_t>(make_graph()) : make_node();
        auto old_point = make_point(item, 0), new_point = make_point(item, 0);
        item->add_top_connection_point(old_point);
        item->add_top_connection_point(new_point);
        // The second add at index 0 takes the place of the first point, so the count stays 1. The
        // has_ queries compare the point held, which is why the old one is no longer found
        // although its index is in use.
        EXPECT_EQ(item->top_connection_points().size(), 1u);
        EXPECT_FALSE(item->has_top_connection_point(old_point));
        EXPECT_TRUE(item->has_top_connection_point(new_point));
        // removing the replaced point removes the one now at its index
        item->remove_top_connection_point(old_point);
        EXPECT_TRUE(item->top_connection_points().empty());
    }
}

TEST(GraphEditorModel, AddAndRemoveErrors)
{
    auto node = make_node();
    auto graph = make_graph();
    // It is made for the node but never added, so the removals below look for a point that neither
    // side holds.
    auto absent = make_point(node, 3);
    EXPECT_NO_THROW(node->remove_top_connection_point(absent)); // a node's missing top point is no error
    struct case_t {
        std::function<void()> call;
        const char* text;
    };
    // The lambdas capture by reference and run only in the loop below, so node, graph and absent
    // must stay alive until the loop ends.
    const case_t cases[] = {
        {[&] { node->add_top_connection_point(nullptr); }, "Adding null top connection point"},
        {[&] { node->add_bottom_connection_point(nullptr); }, "Adding null bottom connection point"},
        {[&] { node->remove_bottom_connection_point(absent); }, "Bottom connection point not found"},
        {[&] { iface::query<i_node_t>(graph)->remove_top_connection_point(absent); }, "Top connection point not found"},
        {[&] { iface::query<i_node_t>(graph)->remove_bottom_connection_point(absent); }, "Bottom connection point not found"},
        {[&] { graph->add_node(nullptr); }, "Adding null node"},
        {[&] { graph->remove_node(node); }, "Node not found"},
        {[&] { graph->add_edge(nullptr); }, "Adding null edge"},
        {[&] { graph->remove_edge(make_edge(graph, absent, absent)); }, "Edge not found"},
    };
    for (const case_t& c : cases) {
        try {
            c.call();
            // This line is reached only when the call returns normally. ADD_FAILURE records the
            // failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
    // The refused adds must not leave a null entry behind in either set.
    EXPECT_TRUE(graph->nodes().empty());
    EXPECT_TRUE(graph->edges().empty());
}

TEST(GraphEditorModel, GraphKeepsOneEntryPerNodeAndBoundsItsNodes)
{
    auto graph = make_graph();
    auto a = make_node(iface::query<i_item_t>(graph)), b = make_node(iface::query<i_item_t>(graph));
    iface::query<i_shape_t>(b)->set_position(vector2f{{10.0f, -2.0f}});
    graph->add_node(a);
    // Adding the same node again must change nothing, so two entries are expected after three
    // calls.
    graph->add_node(a);
    graph->add_node(b);
    EXPECT_EQ(graph->nodes().size(), 2u);
    // b's box spans 9.5 to 10.5 across and -2.65 to -1.35 up. Joined with a's, -0.5 to 0.5 and
    // -0.65 to 0.65, it gives these four limits.
    expect_box(graph->nodes_bounds(), -0.5f, -2.65f, 10.5f, 0.65f);
    EXPECT_EQ(iface::query<i_graph_t>(iface::query<i_item_t>(a)->owner()), graph);
}

TEST(GraphEditorModel, PointAnswersTheMapThroughItsAttributes)
{
    iface::iptr<i_connection_point_t> point;
    // This form of creation takes no index, so the point starts at index 0.
    ASSERT_TRUE(connection_point_t::create_function(nullptr, nullptr, i_connection_point_t::iid, point.slot()));
    EXPECT_EQ(point->index(), 0);
    const box2f bounds = iface::query<i_shape_t>(point)->bounds();
    // A new point reports the inverted, empty box, so joining it to other boxes leaves them
    // unchanged.
    EXPECT_TRUE(bounds.min_x == INFINITY && bounds.max_y == -INFINITY);
    auto map = iface::query<iface::i_unknown_map_t>(point);
    ASSERT_TRUE(map);
    set_name(point, "In");
    EXPECT_EQ(name_of(point), "In");
    // the map's identity is the point's: both count on one object
    EXPECT_EQ(iface::query<iface::i_unknown_t>(map), iface::query<iface::i_unknown_t>(point));
}

TEST(GraphEditorModel, RegistryClassesAndInterfaces)
{
    auto registry = create_graph_editor_factory();
    struct case_t {
        iface::guid_t clsid;
        const char* name;
        std::size_t interfaces;
    };
    // Each number is the size of the class's supported_interfaces set. The node's 8 is one more
    // than the seven interfaces listed in node_t::class_info, the object model's helpers adding
    // the other. Giving a class another listed interface changes its number here.
    const case_t cases[] = {{clsids::graph_t, "graph", 9},
                            {clsids::node_t, "node", 8},
                            {clsids::connection_point_t, "connection_point", 8},
                            {clsids::edge_t, "edge", 8},
                            {clsids::rgba_color_t, "RGBAColor", 3}};
    for (const case_t& c : cases) {
        const iface::any_map& info = registry->class_info(c.clsid);
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.name);
        const auto& ids = iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        EXPECT_EQ(ids.size(), c.interfaces) << c.name;
        iface::iptr<iface::i_unknown_t> made;
        const bool created = registry->create(c.clsid, nullptr, nullptr, iface::i_unknown_t::iid, made.slot());
        if (c.clsid == clsids::rgba_color_t) {
            EXPECT_FALSE(created); // a colour only comes from a stream
            EXPECT_FALSE(made);
            continue;
        }
        ASSERT_TRUE(created) << c.name;
        // A class must answer what it announces, otherwise code that chooses a class by its
        // supported_interfaces would ask for an interface and get nothing.
        for (const iface::guid_t& id : ids) {
            iface::iptr<iface::i_unknown_t> answer;
            EXPECT_TRUE(made->query_interface(id, answer.slot())) << c.name;
        }
        iface::iptr<iface::i_unknown_t> wrong;
        // An edge is no node, and the graph, node and connection point are no edges, so each
        // object is asked for one interface it has to refuse.
        EXPECT_EQ(made->query_interface(c.clsid == clsids::edge_t ? i_node_t::iid : i_edge_t::iid, wrong.slot()), false);
        EXPECT_FALSE(iface::query<i_item_t>(made)->owner());
        // inside an outer object only i_unknown_t may be asked for
        iface::iptr<iface::i_unknown_t> inner;
        EXPECT_FALSE(registry->create(c.clsid, made, nullptr, i_shape_t::iid, inner.slot()));
    }
}

TEST(GraphEditorModel, ColourBodyIsSixteenBytes)
{
    auto registry = create_graph_editor_factory();
    iface::iptr<iface::i_unknown_t> made;
    // No serializer is passed, so only the object is made and no body is read. The colour
    // therefore shows its starting value, opaque black.
    ASSERT_TRUE(registry->deserialize(clsids::rgba_color_t, nullptr, nullptr, made));
    auto colour = iface::query<i_rgba_color_t>(made);
    EXPECT_EQ(colour->color(), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_FALSE(iface::query<i_node_t>(made));
    colour->set_color({0.25f, 0.5f, 0.75f, 1.0f});
    const std::string bytes = write_graph(made);
    // Four floats of 4 bytes make 16. Unlike a node's body, this one holds no version and no
    // owner.
    EXPECT_EQ(bytes.size(), 24u + 16u); // header, then the four floats alone
    auto back = read_graph<i_rgba_color_t>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->color(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
}

// A root graph with a container graph (one input port), two nodes and edges inside both.
struct scene_t {
    iface::iptr<i_graph_t> root = make_graph();
    iface::iptr<i_graph_t> inner;
    iface::iptr<i_node_t> source, target;
    iface::iptr<i_connection_point_t> source_out, target_in, port;
    iface::iptr<i_edge_t> outer_edge, inner_edge;

    // Owners are made before the things they own, because the make_ helpers take the owner at
    // creation. root already exists when the body starts, through its member initializer.
    scene_t()
    {
        set_name(root, "root");
        source = make_node(iface::query<i_item_t>(root));
        set_name(source, "Texture");
        iface::query<i_shape_t>(source)->set_position(vector2f{{-3.0f, 2.0f}});
        source_out = make_point(source, 0);
        source->add_bottom_connection_point(source_out);
        root->add_node(source);

        inner = make_graph(iface::query<i_item_t>(root));
        set_name(inner, "Container");
        port = make_point(inner, 0);
        set_name(port, "In");
        iface::query<i_node_t>(inner)->add_top_connection_point(port);
        root->add_node(iface::query<i_node_t>(inner));

        target = make_node(iface::query<i_item_t>(inner));
        // Index 1 is used with nothing at index 0, so the byte comparison after the round trip
        // also covers a side with a gap.
        target_in = make_point(target, 1);
        target->add_top_connection_point(target_in);
        inner->add_node(target);

        // The path runs from source_out through port to target_in. port ends outer_edge in root
        // and starts inner_edge in inner, so it is the one point with an edge in both its outer
        // and its inner set. Each edge is entered in the sets of both its ends as well as in its
        // graph, and the round trip counts port's entries again.
        outer_edge = make_edge(root, source_out, port);
        port->outer_edges().insert(outer_edge);
        source_out->outer_edges().insert(outer_edge);
        root->add_edge(outer_edge);
        inner_edge = make_edge(inner, port, target_in);
        port->inner_edges().insert(inner_edge);
        target_in->outer_edges().insert(inner_edge);
        inner->add_edge(inner_edge);
    }
};

TEST(GraphEditorModel, GraphsRoundTripThroughTheRegistry)
{
    scene_t scene;
    // A graph refers to its nodes and each node refers back to its owner, so the references form
    // cycles. The reader has to give one object for all references to it, or the owner and edge
    // checks below would meet separate copies.
    const std::string bytes = write_graph(scene.root);
    auto root = read_graph<i_graph_t>(bytes);
    ASSERT_TRUE(root);
    EXPECT_EQ(name_of(root), "root");
    ASSERT_EQ(root->nodes().size(), 2u);
    ASSERT_EQ(root->edges().size(), 1u);
    iface::iptr<i_graph_t> inner;
    iface::iptr<i_node_t> source;
    for (const auto& node : root->nodes()) {
        // The test does not rely on the order of the set. A container graph answers i_graph_t and
        // a plain node does not, which tells the two apart.
        if (auto graph = iface::query<i_graph_t>(node))
            inner = graph;
        else
            source = node;
        EXPECT_EQ(iface::query<i_graph_t>(iface::query<i_item_t>(node)->owner()), root);
    }
    ASSERT_TRUE(inner && source);
    EXPECT_EQ(name_of(source), "Texture");
    EXPECT_EQ(shape_position(source)[0], -3.0f);
    EXPECT_EQ(name_of(inner), "Container");
    ASSERT_EQ(inner->nodes().size(), 1u);
    auto port = iface::query<i_node_t>(inner)->top_connection_points().at(0);
    EXPECT_EQ(name_of(port), "In");
    EXPECT_EQ(port->inner_edges().size(), 1u);
    EXPECT_EQ(port->outer_edges().size(), 1u);
    // the edges come back between the very points read
    auto edge = *root->edges().begin();
    // This compares objects, not contents: a second point with the same name and index would fail
    // here.
    EXPECT_EQ(edge->to_point(), port);
    EXPECT_EQ(edge->from_point(), source->bottom_connection_points().at(0));
    EXPECT_EQ(iface::query<i_graph_t>(iface::query<i_item_t>(edge)->owner()), root);
    // what was read writes the same bytes again
    EXPECT_EQ(write_graph(root), bytes);
}

TEST(GraphEditorModel, StoredSizeIsReplacedByTheRule)
{
    auto node = make_node();
    set_name(node, "In");
    std::string bytes = write_graph(node);
    // the node's body ends with its size: overwrite the stored width
    const float absurd = 1000.0f;
    // The size is two 4-byte floats with the width first, so the width starts 8 bytes before the
    // end.
    bytes.replace(bytes.size() - 8, 4, reinterpret_cast<const char*>(&absurd), 4);
    auto back = read_graph<i_node_t>(bytes);
    ASSERT_TRUE(back);
    // The name "In" gives 0.45 × 2 + 2 = 2.9, so the 1000 from the stream must not survive
    // reading.
    EXPECT_NEAR(width_of(back), 2.9f, 1e-5);
}

// Stands in a node's or a point's place when written but is stored as a colour (16 bytes), so that
// reading puts an object of the wrong kind exactly where a node or a point belongs.
template <class Imp>
struct stored_as_colour_t final : Imp {
    using Imp::Imp;
    // The reader makes its object from this id. It builds a colour, which does not answer i_node_t
    // or i_connection_point_t, so the reference comes back empty where one of those is wanted.
    iface::guid_t clsid() override { return clsids::rgba_color_t; }
    // Nothing is written here, so the base class's parts add no bytes to the colour's four floats.
    void write_parts(const iface::iptr<iface::i_serializer_t>&) override {}
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override
    {
        iface::write_value(serializer, std::array<float, 4>{0.1f, 0.2f, 0.3f, 1.0f});
    }
};

// In memory the object is still a full node, so add_node accepts it. Only its stored form is that
// of a colour.
iface::iptr<i_node_t> colour_posing_as_node(const iface::iptr<i_item_t>& owner)
{
    iface::iptr<iface::i_unknown_t> made(new iface::outer_t<stored_as_colour_t<node_imp_t>>(nullptr, owner));
    return iface::query<i_node_t>(made);
}

iface::iptr<i_connection_point_t> colour_posing_as_point(const iface::iptr<i_item_t>& owner)
{
    iface::iptr<iface::i_unknown_t> made(
        new outer_with_part_t<stored_as_colour_t<connection_point_imp_t>>(nullptr, true, owner, 0));
    return iface::query<i_connection_point_t>(made);
}

TEST(GraphEditorModel, ReferencesOfTheWrongKindAreRefused)
{
    struct case_t {
        std::function<iface::iptr<iface::i_unknown_t>()> make;
        const char* text;
    };
    const case_t cases[] = {
        {[] {
             auto graph = make_graph();
             graph->add_node(colour_posing_as_node(iface::query<i_item_t>(graph)));
             return iface::query<iface::i_unknown_t>(graph);
         },
         "Graph has null nodes"},
        {[] {
             auto graph = make_graph();
             iface::query<i_node_t>(graph)->add_top_connection_point(colour_posing_as_point(iface::query<i_item_t>(graph)));
             return iface::query<iface::i_unknown_t>(graph);
         },
         "Graph has null top connection points"},
        {[] {
             auto node = make_node();
             node->add_top_connection_point(colour_posing_as_point(iface::query<i_item_t>(node)));
             return iface::query<iface::i_unknown_t>(node);
         },
         "Node has null top connection points"},
        {[] {
             auto node = make_node();
             node->add_bottom_connection_point(colour_posing_as_point(iface::query<i_item_t>(node)));
             return iface::query<iface::i_unknown_t>(node);
         },
         "Node has null bottom connection points"},
    };
    for (const case_t& c : cases) {
        // Writing has to succeed. It stands outside the try so that an error from it is not
        // mistaken for the refusal expected from reading.
        const std::string bytes = write_graph(c.make());
        try {
            read_graph<iface::i_unknown_t>(bytes);
            ADD_FAILURE() << "read without error: " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
    }
}

TEST(GraphEditorModel, OwnerThatCannotBeStoredStopsTheWrite)
{
    // It answers i_item_t but offers no i_serializable_t, so it can serve as an owner while a
    // reference to it cannot be written.
    struct plain_item_t final : iface::inner_t<i_item_t> {
        using inner_t::inner_t;
        iface::iptr<i_item_t> owner() override { return nullptr; }
        void set_owner(const iface::iptr<i_item_t>&) override {}
    };
    iface::iptr<iface::i_unknown_t> holder(new iface::outer_t<plain_item_t>(nullptr));
    auto owner = iface::query<i_item_t>(holder);
    // Graph, node and point each store a reference to their owner, so each write must stop with an
    // error rather than leave the owner out unnoticed.
    for (auto item : {iface::query<iface::i_unknown_t>(make_graph(owner)), iface::query<iface::i_unknown_t>(make_node(owner)),
                      iface::query<iface::i_unknown_t>(make_point(owner, 0))}) {
        try {
            write_graph(item);
            ADD_FAILURE() << "an owner without a stored form was written";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "object is not serializable");
        }
    }
}

} // namespace
} // namespace GraphEditor
