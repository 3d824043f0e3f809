// Parenting selected transforms across containers, and the instances a transform chain places, on real
// wrapped nodes.
#include "app/commands/transform_helpers.h"

#include <gtest/gtest.h>

#include "app/GraphEditor/queries.h"
#include "app/commands/commands_testing.h"
#include "core/api/transform.h"
#include "core/api/values.h"

namespace dorevezuvi {
namespace {

using namespace testing;

struct transform_helpers_test : ::testing::Test, graph_fixture_t {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    template <class T>
    static iptr<GraphEditor::i_item_t> item(const iptr<T>& object)
    {
        return iface::query<GraphEditor::i_item_t>(object);
    }
    iptr<GraphEditor::i_node_t> transform(const std::string& name, iptr<GraphEditor::i_graph_t> graph = nullptr,
                                          vector2f at = vector2f{{0, 0}})
    {
        auto made = node(api::clsids::SRTTransform, name, graph);
        iface::query<GraphEditor::i_shape_t>(made)->set_position(at);
        return made;
    }
    // The transforms that are not among `before`: the one the group made.
    static iptr<GraphEditor::i_node_t> made_in(const iptr<GraphEditor::i_graph_t>& graph, const GraphEditor::node_set& before)
    {
        for (const auto& node : graph->nodes())
            if (!before.count(node))
                return node;
        return nullptr;
    }
    // The node feeding `point` through one edge.
    static iptr<GraphEditor::i_item_t> fed_by(const point_t& point)
    {
        if (point->outer_edges().size() != 1)
            return nullptr;
        return GraphEditor::owner_of((*point->outer_edges().begin())->from_point());
    }
    static std::vector<point_t> parent_inputs(const iptr<GraphEditor::i_graph_t>& graph)
    {
        std::vector<point_t> found;
        for (const auto& entry : iface::query<GraphEditor::i_node_t>(graph)->top_connection_points())
            if (get_node_display_name(entry.second) == "Parent Transform")
                found.push_back(entry.second);
        return found;
    }
};

TEST_F(transform_helpers_test, TwoRootsInOneGraphShareANewParent)
{
    auto a = transform("a", nullptr, vector2f{{0, 0}}), b = transform("b", nullptr, vector2f{{10, 4}});
    const auto before = root->nodes();
    const GraphEditor::item_set old_selection{item(a)};
    host.selected = old_selection;
    manager.execute_and_push(parent_selected_nodes(&host, {item(a), item(b)}));
    auto parent = made_in(root, before);
    ASSERT_TRUE(parent);
    EXPECT_EQ(get_node_display_name(parent), "SRT Transform");
    EXPECT_TRUE(feeds(parent, a, "parent"));
    EXPECT_TRUE(feeds(parent, b, "parent"));
    EXPECT_EQ(iface::query<GraphEditor::i_shape_t>(parent)->position(), (vector2f{{5, 5}}));
    EXPECT_EQ(host.selected, (GraphEditor::item_set{item(parent)}));

    manager.undo(); // one step takes it all back
    EXPECT_EQ(root->nodes(), before);
    EXPECT_FALSE(feeds(parent, a, "parent"));
    EXPECT_TRUE(root->edges().empty());
    EXPECT_EQ(host.selected, old_selection);
}

TEST_F(transform_helpers_test, ParentedTransformIsLeftAlone)
{
    auto a = transform("a"), b = transform("b");
    connect(out(a), plug(b, "parent"));
    const auto before = root->nodes();
    auto group = parent_selected_nodes(&host, {item(b)});
    manager.execute_and_push(group);
    EXPECT_EQ(root->nodes(), before);
    EXPECT_EQ(root->edges().size(), 1u);
    EXPECT_EQ(manager.undo_stack().size(), 1u); // an undo step that changes nothing
}

TEST_F(transform_helpers_test, SelectedContainerGetsTheParentInside)
{
    auto box = container("box");
    auto a = transform("a", box), b = transform("b", box);
    const auto before = box->nodes();
    manager.execute_and_push(parent_selected_nodes(&host, {item(box)}));
    auto parent = made_in(box, before);
    ASSERT_TRUE(parent);
    EXPECT_TRUE(feeds(parent, a, "parent"));
    EXPECT_TRUE(feeds(parent, b, "parent"));
    EXPECT_TRUE(parent_inputs(box).empty());
}

TEST_F(transform_helpers_test, RootsInTwoContainersMeetInTheTopGraph)
{
    auto left = container("left"), right = container("right");
    auto a = transform("a", left), b = transform("b", right);
    const auto before = root->nodes();
    manager.execute_and_push(parent_selected_nodes(&host, {item(a), item(b)}));
    auto parent = made_in(root, before);
    ASSERT_TRUE(parent);
    for (const auto& [box, child] : {std::pair{left, a}, std::pair{right, b}}) {
        const auto inputs = parent_inputs(box);
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(fed_by(inputs[0]), item(parent));                    // outside, from the new node
        EXPECT_EQ(fed_by(plug(child, "parent")), item(box));            // inside, from the new input
        EXPECT_TRUE(feeds(parent, child, "parent"));                   // and in the core
    }
    manager.undo();
    EXPECT_TRUE(parent_inputs(left).empty());
    EXPECT_TRUE(parent_inputs(right).empty());
    EXPECT_FALSE(feeds(parent, a, "parent"));
}

TEST_F(transform_helpers_test, NestedRootsShareOneInputPerLevel)
{
    auto outer = container("outer"), inner = container("inner", outer);
    auto a = transform("a", inner), b = transform("b", inner);
    auto other = container("other");
    auto c = transform("c", other);
    manager.execute_and_push(parent_selected_nodes(&host, {item(a), item(b), item(c)}));
    ASSERT_EQ(parent_inputs(outer).size(), 1u);
    ASSERT_EQ(parent_inputs(inner).size(), 1u);
    // each connection once: one edge from the outer input to the inner one, one from the top
    EXPECT_EQ(parent_inputs(outer)[0]->outer_edges().size(), 1u);
    EXPECT_EQ(parent_inputs(outer)[0]->inner_edges().size(), 1u);
    EXPECT_EQ(parent_inputs(inner)[0]->inner_edges().size(), 2u);
    for (const auto& child : {a, b, c})
        EXPECT_EQ(core_of(child)->find_plug("parent")->connections().size(), 1u);
}

// An object (a surface instance) selected alone, or beside a transform of its chain as a pick selects it,
// is parented at the top of its chain: the chain moves with the new transform; an object without a chain
// takes the new transform as its own; its chain in a container is reached through one input.
TEST_F(transform_helpers_test, AnObjectIsParentedAtTheTopOfItsChain)
{
    auto box = container("box");
    auto top = transform("top"), lower = transform("lower"), inner = transform("inner", box);
    auto chained = node(api::clsids::SurfaceInstance, "chained"), bare = node(api::clsids::SurfaceInstance, "bare");
    auto boxed = node(api::clsids::SurfaceInstance, "boxed", box);
    connect(out(top), plug(lower, "parent"));
    connect(out(lower), plug(chained, "transform"));
    connect(out(inner), plug(boxed, "transform"));
    const struct {
        const char* what;
        GraphEditor::item_set selection;
        iptr<GraphEditor::i_node_t> target;
        const char* plug; // of the target, which the new transform feeds
        iptr<GraphEditor::i_graph_t> graph; // where the new transform stands
    } cases[] = {
        {"an object under a chain", {item(chained)}, top, "parent", root},
        {"an object and a lower transform of its chain", {item(chained), item(lower)}, top, "parent", root},
        {"an object and the top of its chain", {item(chained), item(top)}, top, "parent", root},
        {"an object without a chain", {item(bare)}, bare, "transform", root},
        {"an object in a container", {item(boxed)}, inner, "parent", box},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto before = row.graph->nodes();
        const auto inputs = core_of(row.target)->find_plug(row.plug)->connections();
        manager.execute_and_push(parent_selected_nodes(&host, row.selection));
        auto parent = made_in(row.graph, before);
        ASSERT_TRUE(parent) << "no new transform";
        EXPECT_EQ(get_node_display_name(parent), "SRT Transform");
        EXPECT_TRUE(feeds(parent, row.target, row.plug)) << "the new transform feeds another plug";
        EXPECT_EQ(core_of(row.target)->find_plug(row.plug)->connections().size(), 1u);
        EXPECT_TRUE(feeds(lower, chained, "transform")) << "the chain was broken";
        EXPECT_EQ(host.selected, (GraphEditor::item_set{item(parent)}));
        manager.undo();
        EXPECT_EQ(row.graph->nodes(), before);
        EXPECT_EQ(core_of(row.target)->find_plug(row.plug)->connections(), inputs);
    }
}

// An object placed elsewhere by a node that the graph does not hold (a core node of its own) keeps that
// placement: selected alone it gets no new transform, beside a transform only that transform is parented.
TEST_F(transform_helpers_test, AnObjectPlacedFromOutsideTheGraphKeepsItsPlacement)
{
    auto placed = node(api::clsids::SurfaceInstance, "placed");
    auto a = transform("a");
    iptr<api::i_node1_t> outside;
    ASSERT_TRUE(core().root->object_factory()->create(api::clsids::SRTTransform, nullptr, nullptr, api::i_node1_t::iid,
                                                      outside.slot()));
    outside->update(nullptr, false); // takes its plugs' defaults
    const auto translation = outside->find_plug("translation");
    ASSERT_TRUE(translation && translation->connections().size() == 1);
    iface::query<api::i_float3_t>(*translation->connections().begin())->set_value(sml::float3{{1, 2, 3}});
    outside->update(nullptr, false);
    const auto plug_of_placed = core_of(placed)->find_plug("transform");
    ASSERT_TRUE(core_of(placed)->disconnect(plug_of_placed, *plug_of_placed->connections().begin())); // its default
    ASSERT_TRUE(core_of(placed)->connect(plug_of_placed, outside));
    const struct {
        const char* what;
        GraphEditor::item_set selection;
        bool parents_a; // whether a new transform is made, as a's parent
    } cases[] = {
        {"the object alone", {item(placed)}, false},
        {"the object and a transform", {item(placed), item(a)}, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto before = root->nodes();
        manager.execute_and_push(parent_selected_nodes(&host, row.selection));
        auto parent = made_in(root, before);
        EXPECT_EQ(bool(parent), row.parents_a) << "new nodes: " << root->nodes().size() - before.size();
        if (parent && row.parents_a)
            EXPECT_TRUE(feeds(parent, a, "parent"));
        const auto& feeds_placed = plug_of_placed->connections();
        EXPECT_TRUE(feeds_placed.size() == 1 && feeds_placed.count(outside) == 1)
            << "the object's placement was replaced: " << feeds_placed.size() << " nodes feed it";
        manager.undo();
        EXPECT_EQ(root->nodes(), before);
    }
}

TEST_F(transform_helpers_test, ChainFindsInstancesThroughChildTransforms)
{
    auto top = transform("top"), left = transform("left"), right = transform("right");
    auto first = node(api::clsids::SurfaceInstance, "first"), second = node(api::clsids::SurfaceInstance, "second");
    connect(out(top), plug(left, "parent"));
    connect(out(top), plug(right, "parent"));
    connect(out(left), plug(first, "transform"));
    connect(out(right), plug(second, "transform"));
    core_node_set found;
    collect_transform_chain(iface::query<iface::i_unknown_t>(top), found);
    EXPECT_EQ(found, (core_node_set{core_of(first), core_of(second)}));
    found.clear();
    collect_transform_chain(iface::query<iface::i_unknown_t>(left), found);
    EXPECT_EQ(found, (core_node_set{core_of(first)}));
    found.clear();
    collect_transform_chain(iface::query<iface::i_unknown_t>(first), found); // an instance places nothing
    EXPECT_TRUE(found.empty());
}

} // namespace
} // namespace dorevezuvi
