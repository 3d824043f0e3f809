// The wrappers of core nodes, on a real core build loaded as the application loads it.
#include "app/commands/quorvel_node.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <limits>
#include <memory>
#include <sstream>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/edge.h"
#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/registry.h"
#include "app/commands/core_library_testing.h"
#include "core/api/ids.h"
#include "core/api/quorvel.h"
#include "object_model/basic_serializer.h"
#include "object_model/basic_unknown_map.h"
#include "object_model/object_factory.h"

namespace dorevezuvi {
namespace {

using iface::iptr;
using namespace testing;

struct wrapper_test : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY; }

    iptr<iface::i_object_factory_t> registry = core().root ? chained_registry() : nullptr;
    iptr<GraphEditor::i_graph_t> graph = make_graph();

    static iptr<GraphEditor::i_graph_t> make_graph()
    {
        iptr<GraphEditor::i_graph_t> graph;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, graph.slot());
        return graph;
    }
    iptr<i_quorvel_node_t> wrap(const iface::guid_t& core_class)
    {
        iptr<i_quorvel_node_t> node;
        EXPECT_TRUE(quorvel_node_t::create(nullptr, registry, iface::query<GraphEditor::i_item_t>(graph), core_class,
                                           i_quorvel_node_t::iid, node.slot()));
        if (node)
            graph->add_node(iface::query<GraphEditor::i_node_t>(node));
        return node;
    }
    std::string write(const iptr<iface::i_unknown_t>& root)
    {
        auto bytes = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
        iface::make_writer(bytes, 0x00010204)->write_object(iface::query<iface::i_serializable_t>(root));
        return bytes->str();
    }
    template <class T>
    iptr<T> read(const std::string& bytes)
    {
        auto stream = std::make_shared<std::stringstream>(bytes, std::ios::in | std::ios::out | std::ios::binary);
        iptr<iface::i_serializable_t> object;
        iface::make_reader(stream, registry, 0x00010204)->read_object(object);
        return iface::query<T>(object);
    }
};

std::string name_of(const iptr<GraphEditor::i_connection_point_t>& point)
{
    return iface::get_string_value(iface::query<iface::i_unknown_map_t>(point), "name");
}

TEST_F(wrapper_test, NodeWithoutPlugsHasOnlyItsOutput)
{
    auto node = iface::query<GraphEditor::i_node_t>(wrap(api::clsids::Float));
    ASSERT_TRUE(node);
    ASSERT_TRUE(iface::query<api::i_node1_t>(node)->plugs().empty());
    EXPECT_TRUE(node->top_connection_points().empty());
    ASSERT_EQ(node->bottom_connection_points().size(), 1u);
    auto output = node->bottom_connection_points().at(0);
    EXPECT_EQ(output->index(), 0);
    EXPECT_EQ(name_of(output), "");
    EXPECT_EQ(iface::query<i_quorvel_node_connection_point_t>(output)->node(), iface::query<api::i_node1_t>(node));
}

TEST_F(wrapper_test, InputsFollowThePlugsInIndexOrder)
{
    auto node = iface::query<GraphEditor::i_node_t>(wrap(api::clsids::SRTTransform));
    auto core_node = iface::query<api::i_node1_t>(node);
    ASSERT_FALSE(core_node->plugs().empty());
    ASSERT_EQ(node->top_connection_points().size(), core_node->plugs().size());
    auto point = node->top_connection_points().begin();
    for (const auto& [index, plug] : core_node->plugs()) {
        EXPECT_EQ(point->first, index);
        EXPECT_EQ(point->second->index(), index);
        EXPECT_EQ(name_of(point->second), plug->name());
        EXPECT_EQ(iface::query<i_quorvel_plug_connection_point_t>(point->second)->plug(), plug);
        // the point belongs to the wrapper
        auto owner = iface::query<GraphEditor::i_item_t>(point->second)->owner();
        EXPECT_EQ(iface::query<iface::i_unknown_t>(owner), iface::query<iface::i_unknown_t>(node));
        ++point;
    }
}

TEST_F(wrapper_test, EachSideIsReachedFromTheOther)
{
    auto wrapper = wrap(api::clsids::SRTTransform);
    EXPECT_EQ(wrapper->core_class_id(), api::clsids::SRTTransform);
    auto core_node = iface::query<api::i_node1_t>(wrapper);
    auto graph_node = iface::query<GraphEditor::i_node_t>(core_node);
    ASSERT_TRUE(core_node && graph_node);
    EXPECT_EQ(iface::query<iface::i_unknown_t>(graph_node), iface::query<iface::i_unknown_t>(wrapper));
    // the wrapper's own serialization, never a part's
    EXPECT_EQ(iface::query<iface::i_serializable_t>(core_node)->clsid(), clsids::quorvel_node_t);
    EXPECT_TRUE(iface::query<iface::i_unknown_map_t>(wrapper)); // the editor part's attributes
}

TEST_F(wrapper_test, RegistryAndOuterRules)
{
    struct case_t {
        iface::guid_t clsid;
        bool creatable;
    };
    for (const case_t& c : {case_t{clsids::quorvel_node_t, false}, case_t{clsids::quorvel_plug_connection_point_t, false},
                            case_t{clsids::quorvel_node_connection_point_t, true}}) {
        iptr<iface::i_unknown_t> made;
        EXPECT_EQ(registry->create(c.clsid, nullptr, nullptr, iface::i_unknown_t::iid, made.slot()), c.creatable);
        EXPECT_EQ(static_cast<bool>(made), c.creatable);
    }
    iptr<iface::i_unknown_t> outer = iface::query<iface::i_unknown_t>(graph);
    iptr<iface::i_unknown_t> made;
    EXPECT_FALSE(quorvel_node_t::create(outer, registry, nullptr, api::clsids::Float, iface::i_unknown_t::iid, made.slot()));
    EXPECT_FALSE(quorvel_node_connection_point_t::create(outer, nullptr, nullptr, iface::i_unknown_t::iid, made.slot()));
    EXPECT_FALSE(made);
}

// The first write of a wrapper of a Float node (no owner, no plugs), field by field: its own header, the
// headers of its two parts, then its body: the editor node's body with its output point, and the core body.
TEST_F(wrapper_test, FirstWrittenWrapperIsByteExact)
{
    iptr<i_quorvel_node_t> node;
    ASSERT_TRUE(quorvel_node_t::create(nullptr, registry, nullptr, api::clsids::Float, i_quorvel_node_t::iid, node.slot()));
    std::string expected;
    const auto u32 = [&](std::uint32_t v) { expected.append(reinterpret_cast<const char*>(&v), 4); };
    const auto f32 = [&](float v) { expected.append(reinterpret_cast<const char*>(&v), 4); };
    const auto header = [&](std::uint32_t index, const char* clsid) {
        u32(2); // a new object
        u32(index);
        const iface::guid_t id = iface::guid_t::parse(clsid, 38);
        expected.append(reinterpret_cast<const char*>(id.data), 16);
    };
    const float inf = std::numeric_limits<float>::infinity();
    header(0, "{D61B8808-A5F8-47f0-8439-F1001E6A07E5}"); // the wrapper
    header(1, "{B2585A3D-EFB5-487C-923D-1333E4915A34}"); // its editor part, a graph node
    header(2, "{AD1BA4D0-B1DF-4162-8E41-A126145E598C}"); // its core part, Float
    u32(0x10000);                                        // the wrapper's body version
    // the editor node: version, no owner, no inputs, one output at index 0
    u32(0x10000), u32(0), u32(0), u32(1), u32(0);
    header(3, "{7088070E-B5F7-4ae7-A6BB-35D914FCDAA6}"); // the output point
    header(4, "{BC08B68D-7838-4DE8-983E-B4B4652097BC}"); // its editor connection point
    header(5, "{AD409247-FD65-4D5A-BC6B-90A224C55AEE}"); // the point's attribute map
    u32(0x10000);                                        // the output point's body version
    u32(0x10000), u32(1), u32(0);                        // the point: version, owner = back-reference 0
    u32(0), u32(0);                                      // no inner and no outer edges
    u32(0x10000), u32(1), u32(4);                        // attributes: one entry, the key "name"
    expected += "name";
    header(6, "{43D4FF6A-038F-4D67-B193-8D21B14DA8BC}"); // its text object
    u32(0x10000), u32(0);                                // the empty text
    u32(0), f32(0), f32(0);                              // index 0, position (0, 0)
    f32(inf), f32(inf), f32(-inf), f32(-inf);            // no bounds yet
    u32(1), u32(0);                                      // the node it stands for: back-reference to the wrapper
    u32(0x10000), u32(0);                                // the node's attributes: none
    f32(0), f32(0), f32(2), f32(1);                      // position (0, 0), size (2, 1)
    // the core body: version, no plugs in map or table, no dependents, updated; the value 0
    u32(0x10002), u32(0), u32(0), u32(0), u32(0), f32(0);
    EXPECT_EQ(write(iface::query<iface::i_unknown_t>(node)), expected);

    // the fixture reads back through the chained registry into a wrapper whose output leads to it
    auto back = read<i_quorvel_node_t>(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->core_class_id(), api::clsids::Float);
    auto output = iface::query<i_quorvel_node_connection_point_t>(
        iface::query<GraphEditor::i_node_t>(back)->bottom_connection_points().at(0));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->node(), iface::query<api::i_node1_t>(back));
}

TEST_F(wrapper_test, OutputPointWithoutNodeRoundTrips)
{
    iptr<iface::i_unknown_t> made;
    ASSERT_TRUE(registry->create(clsids::quorvel_node_connection_point_t, nullptr, nullptr, iface::i_unknown_t::iid,
                                 made.slot()));
    auto back = read<i_quorvel_node_connection_point_t>(write(made));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->node());
}

// Two wrapped nodes joined in the core and by an editor edge: read back, the points lead to the read
// core nodes and plugs, and the core connection is there.
TEST_F(wrapper_test, ConnectedGraphRoundTrips)
{
    auto source = wrap(api::clsids::SRTTransform);
    auto target = wrap(api::clsids::SRTTransform);
    auto target_node = iface::query<api::i_node1_t>(target);
    auto parent = target_node->find_plug("parent");
    ASSERT_TRUE(parent);
    ASSERT_TRUE(target_node->connect(parent, iface::query<api::i_node1_t>(source)));
    auto output = iface::query<GraphEditor::i_node_t>(source)->bottom_connection_points().at(0);
    auto input = iface::query<GraphEditor::i_node_t>(target)->top_connection_points().at(parent->index());
    iptr<GraphEditor::i_edge_t> edge;
    GraphEditor::edge_t::create(nullptr, iface::query<GraphEditor::i_item_t>(graph), output, input,
                                GraphEditor::i_edge_t::iid, edge.slot());
    GraphEditor::make_command<GraphEditor::add_edge_command_t>(nullptr, edge)->execute();
    target_node->update(nullptr, false);
    const std::string bytes = write(graph);

    auto back = read<GraphEditor::i_graph_t>(bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->nodes().size(), 2u);
    ASSERT_EQ(back->edges().size(), 1u);
    auto read_edge = *back->edges().begin();
    auto from = iface::query<i_quorvel_node_connection_point_t>(read_edge->from_point());
    auto to = iface::query<i_quorvel_plug_connection_point_t>(read_edge->to_point());
    ASSERT_TRUE(from && to);
    auto read_source = from->node();
    ASSERT_TRUE(read_source && to->plug());
    EXPECT_EQ(to->plug()->name(), "parent");
    auto read_target = to->plug()->owner();
    ASSERT_TRUE(read_target);
    EXPECT_EQ(to->plug()->connections().count(read_source), 1u);
    for (const auto& node : back->nodes()) {
        EXPECT_EQ(iface::query<i_quorvel_node_t>(node)->core_class_id(), api::clsids::SRTTransform);
        auto core_node = iface::query<api::i_node1_t>(node);
        EXPECT_TRUE(core_node == read_source || core_node == read_target);
    }
    // once updated as the originals were, the read graph writes the same bytes
    for (const auto& node : back->nodes())
        iface::query<api::i_node1_t>(node)->update(nullptr, false);
    EXPECT_TRUE(write(back) == bytes);
}

} // namespace
} // namespace dorevezuvi
