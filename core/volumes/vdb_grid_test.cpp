// Volume-grid nodes: class information and plugs, the default grid, handing grids over with set_grid, the
// node's share in the grid's lifetime, default sources, and the per-thread records.
#include "core/volumes/vdb_grid.h"

#include <gtest/gtest.h>

#include <tbb/info.h>

#include <set>
#include <vector>

#include "core/framework/node_class.h"
#include "core/values/mapping_3d.h"
#include "core/values/rgb_color.h"
#include "core/volumes/vdb_grid_testing.h"

namespace {

using namespace vdb_grid_testing;
using iface::query;

// Each typed test runs once for the float grid and once for the Vec3f grid, with grid_class
// supplying what differs, such as class id, public interface and voxel value. Nodes are made by
// class id and driven through their interfaces; imp reaches the object behind them for its grid
// and its state. Comparing the address of state() before and after a call tells whether the node
// rebuilt its records, and the grid's use_count tells who still shares it.
template <class Grid>
class VdbGrid : public ::testing::Test {};
using grid_types = ::testing::Types<openvdb::FloatGrid, openvdb::Vec3SGrid>;
TYPED_TEST_SUITE(VdbGrid, grid_types);

TYPED_TEST(VdbGrid, ClassInformationListsTenInterfacesOfWhichSevenAreAnswered)
{
    using info_t = grid_class<TypeParam>;
    // Each class has to refuse the public interface of the other, so the pair is swapped per type.
    const iface::guid_t other_public = std::is_same<TypeParam, openvdb::FloatGrid>::value
                                           ? api::iids::i_vdb_grid_vec3f_t
                                           : api::iids::i_vdb_grid_float_t;
    const iface::guid_set answered{api::i_node1_t::iid,        info_t::public_t::iid,      iface::i_serializable_t::iid,
                                   iids::i_surface_spectrum_t, iids::i_3d_spectrum_t,      iids::i_line_integrable_3d_t,
                                   iids::i_3d_numeric_t};
    // Listed among the supported interfaces though query_interface refuses them; 7 answered and 3
    // markers make the ten.
    const iface::guid_set markers{api::iids::i_texture_t, api::iids::i_vdb_grid_t, api::iids::i_image_preview_t};

    const iface::any_map& info = node_classes().at(info_t::clsid()).class_info();
    EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), info_t::name);
    const bool is_float = std::is_same<TypeParam, openvdb::FloatGrid>::value;
    EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), is_float ? "VDB Float Grid" : "VDB Vec3f Grid");
    iface::guid_set listed = answered;
    listed.insert(markers.begin(), markers.end());
    EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"), listed);

    auto node = quorvel::testing::make_node(info_t::clsid());
    EXPECT_EQ(node->supported_interfaces(), listed);
    for (const iface::guid_t& iid : answered) {
        iptr<iface::i_unknown_t> answer;
        EXPECT_TRUE(node->query_interface(iid, answer.slot()));
    }
    for (const iface::guid_t& iid : {api::iids::i_texture_t, api::iids::i_vdb_grid_t, api::iids::i_image_preview_t,
                                     other_public}) {
        iptr<iface::i_unknown_t> answer;
        // A refused query also has to leave the pointer null, so a caller may test either.
        EXPECT_FALSE(node->query_interface(iid, answer.slot()));
        EXPECT_FALSE(answer);
    }
    EXPECT_EQ(query<iface::i_serializable_t>(node)->clsid(), info_t::clsid());
}

TYPED_TEST(VdbGrid, MetadataAndPlugsAreTheSameForBothClasses)
{
    auto node = quorvel::testing::make_node(grid_class<TypeParam>::clsid());
    const iface::any_map& metadata = *node->metadata();
    EXPECT_EQ(any_map_get<const std::string&>(metadata, "desc"),
              "A Dreamworks' OpenVDB sparse volume grid. It's normally used to store volumetric data such as fog "
              "densities or clouds.");
    EXPECT_EQ(any_map_get<const std::vector<std::string>&>(metadata, "refs").size(), 1u);

    struct plug_case_t {
        const char* name;
        const char* ui_name;
        const char* desc;
    } const plugs[] = {
        {"scale", "Scale", "Overall scale factor applied to the values in the volume."},
        {"mapping", "Mapping", "Mapping used to map a point in world space to a point in volume space."},
    };
    for (const plug_case_t& plug : plugs) {
        const iface::any_map& info = node->plug_info(plug.name);
        // Exactly the two entries checked below, so a new key in a plug's information fails here.
        EXPECT_EQ(info.size(), 2u) << plug.name;
        EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), plug.ui_name);
        EXPECT_EQ(any_map_get<const std::string&>(info, "desc"), plug.desc);
    }
    EXPECT_THROW(node->plug_info("density"), iface::key_not_found);

    EXPECT_TRUE(quorvel::testing::declares_plugs(
        node, {{"scale", {iids::i_spectrum_t}}, {"mapping", {iids::i_surface_3d_mapping_t, iids::i_transform_t}}}));
    // A new node has its plugs unconnected; the default sources come with the first update.
    for (const auto& [index, plug] : node->plugs())
        EXPECT_TRUE(plug->connections().empty()) << index;
}

TYPED_TEST(VdbGrid, NewNodeHoldsTheDefaultGridAndARecordPerThread)
{
    auto node = quorvel::testing::make_node(grid_class<TypeParam>::clsid());
    const auto& grid = imp<TypeParam>(node).grid();
    ASSERT_TRUE(grid);
    // grid is a reference and adds no share, so the count of 1 is the node's alone.
    EXPECT_EQ(grid.use_count(), 1);
    EXPECT_EQ(grid->activeVoxelCount(), 2u);
    const auto voxel = grid_class<TypeParam>::voxel(100.0f);
    auto accessor = grid->getConstAccessor();
    EXPECT_EQ(accessor.getValue(openvdb::Coord(-10, -10, -10)), voxel);
    EXPECT_EQ(accessor.getValue(openvdb::Coord(10, 10, 10)), voxel);
    // The origin lies between the two active corners and is itself inactive, so it reads the
    // background.
    EXPECT_EQ(accessor.getValue(openvdb::Coord(0, 0, 0)), grid_class<TypeParam>::voxel(0.0f));
    EXPECT_EQ(grid->background(), grid_class<TypeParam>::voxel(0.0f));
    EXPECT_EQ(grid->voxelSize(), openvdb::Vec3d(1.0));
    EXPECT_EQ(imp<TypeParam>(node).state().record_count(), static_cast<std::size_t>(tbb::info::default_concurrency()));
}

TYPED_TEST(VdbGrid, SetGridSharesTheGridAndIgnoresNullAndEmptyGrids)
{
    auto node = quorvel::testing::make_node(grid_class<TypeParam>::clsid());
    auto& inner = imp<TypeParam>(node);
    auto setter = query<typename grid_class<TypeParam>::public_t>(node);
    const auto* before = &inner.state();
    // A copy, so the default grid stays alive for the comparison even after the node takes
    // another.
    const auto held = inner.grid();

    setter->set_grid(nullptr);
    // create() gives a grid without active voxels. set_grid passes over null and empty silently,
    // whereas attach_grid throws on the same inputs.
    setter->set_grid(TypeParam::create());
    EXPECT_EQ(&inner.state(), before);
    EXPECT_EQ(inner.grid(), held);

    auto grid = grid_with<TypeParam>({openvdb::Coord(1, 2, 3)}, grid_class<TypeParam>::voxel(5.0f));
    std::weak_ptr<TypeParam> watch = grid;
    setter->set_grid(grid);
    EXPECT_EQ(inner.grid(), grid);
    // One share is the test's and one the node's, so nothing else inside the node may add to the
    // count.
    EXPECT_EQ(grid.use_count(), 2);
    EXPECT_EQ(inner.state().record_count(), static_cast<std::size_t>(tbb::info::default_concurrency()));

    // the grid the node holds: the count stays, the records are rebuilt
    const auto* rebuilt = &inner.state();
    setter->set_grid(grid);
    EXPECT_EQ(grid.use_count(), 2);
    // Two addresses are sure to differ only while both states exist, so this rests on the new
    // state being made before the old one is freed.
    EXPECT_NE(&inner.state(), rebuilt);

    // the application lets go: the node keeps it; the node goes: so does the grid
    grid.reset();
    EXPECT_FALSE(watch.expired());
    // setter and node are two references to one object; both must go before the grid can. inner
    // dangles once they have.
    setter.reset();
    node.reset();
    EXPECT_TRUE(watch.expired());
}

TYPED_TEST(VdbGrid, GridOutlivesTheNodeWhileTheApplicationHoldsIt)
{
    auto grid = grid_with<TypeParam>({openvdb::Coord(0, 0, 0)}, grid_class<TypeParam>::voxel(2.0f));
    {
        auto node = quorvel::testing::make_node(grid_class<TypeParam>::clsid());
        query<typename grid_class<TypeParam>::public_t>(node)->set_grid(grid);
    }
    EXPECT_EQ(grid.use_count(), 1);
    // the tree is whole and takes new accessors
    EXPECT_EQ(grid->getConstAccessor().getValue(openvdb::Coord(0, 0, 0)), grid_class<TypeParam>::voxel(2.0f));
    // setValue also makes the voxel active, so it counts beside (0, 0, 0).
    grid->tree().setValue(openvdb::Coord(4, 4, 4), grid_class<TypeParam>::voxel(1.0f));
    EXPECT_EQ(grid->activeVoxelCount(), 2u);
}

TYPED_TEST(VdbGrid, AGridTheIntersectorRefusesLeavesTheNodeAsItWas)
{
    auto node = quorvel::testing::make_node(grid_class<TypeParam>::clsid());
    auto& inner = imp<TypeParam>(node);
    const auto* before = &inner.state();
    const auto held = inner.grid();

    auto stretched = grid_with<TypeParam>({openvdb::Coord(0, 0, 0)}, grid_class<TypeParam>::voxel(1.0f));
    // Voxels of 2 by 1 by 1: OpenVDB's VolumeRayIntersector takes only uniform voxels and throws
    // otherwise. The throw has to come before the node gives up its old grid and state.
    stretched->setTransform(openvdb::math::Transform::createLinearTransform(openvdb::Mat4R(
        2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    EXPECT_THROW(query<typename grid_class<TypeParam>::public_t>(node)->set_grid(stretched), openvdb::RuntimeError);
    EXPECT_EQ(&inner.state(), before);
    EXPECT_EQ(inner.grid(), held);
    // No share may stay behind from the failed attempt.
    EXPECT_EQ(stretched.use_count(), 1);

    // an empty grid, which only a stream can bring
    EXPECT_THROW(inner.attach_grid(TypeParam::create()), openvdb::RuntimeError);
    // Null is told apart from an empty grid by the exception type.
    EXPECT_THROW(inner.attach_grid(nullptr), std::invalid_argument);
    EXPECT_EQ(&inner.state(), before);
}

TYPED_TEST(VdbGrid, FirstUpdateConnectsWhiteScaleAndAMapping)
{
    auto node = quorvel::testing::make_node(grid_class<TypeParam>::clsid());
    node->update(nullptr, false);
    // Plug 0 is scale and plug 1 mapping. The copies keep both sources alive, so that a
    // replacement made later could not reuse their addresses and pass as the same.
    const auto scale = *node->plugs().at(0)->connections().begin();
    const auto mapping = *node->plugs().at(1)->connections().begin();
    EXPECT_EQ(query<iface::i_serializable_t>(scale)->clsid(), api::clsids::RGBSpectrum);
    EXPECT_EQ(query<iface::i_serializable_t>(mapping)->clsid(), api::clsids::Mapping3D);
    const vector4_t colour = query<i_rgb_color_t>(scale)->color();
    EXPECT_EQ(colour.x, 1.0f);
    EXPECT_EQ(colour.y, 1.0f);
    EXPECT_EQ(colour.z, 1.0f);

    // a later update with both plugs connected makes nothing new
    node->invalidate();
    node->update(nullptr, false);
    EXPECT_EQ(*node->plugs().at(0)->connections().begin(), scale);
    EXPECT_EQ(*node->plugs().at(1)->connections().begin(), mapping);

    // the defaults by index, none for a third
    EXPECT_TRUE(node->default_value(node->plugs().at(0)));
    EXPECT_TRUE(node->default_value(node->plugs().at(1)));
}

TYPED_TEST(VdbGrid, DeserializeFunctionMakesANodeWithoutPlugs)
{
    iptr<iface::i_unknown_t> made;
    // Both inputs are null here, and the node still comes with the default grid of two voxels;
    // only the plugs are left out, where the maker tested below gives two.
    EXPECT_TRUE(node_classes().at(grid_class<TypeParam>::clsid()).deserialize(nullptr, nullptr, made));
    auto node = query<api::i_node1_t>(made);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->plugs().empty());
    EXPECT_EQ(imp<TypeParam>(node).grid()->activeVoxelCount(), 2u);
}

TEST(VdbGrid, FloatGridMakerAggregatesOnlyThroughUnknown)
{
    iptr<api::i_node1_t> node;
    ASSERT_TRUE(make_vdb_grid_float_node(nullptr, api::i_node1_t::iid, node.slot()));
    EXPECT_EQ(query<iface::i_serializable_t>(node)->clsid(), api::clsids::VDBFloatGrid);
    EXPECT_EQ(node->plugs().size(), 2u);
    // The last two arguments are an interface the float grid answers and one it refuses, so
    // aggregation is tried with both kinds.
    EXPECT_TRUE(quorvel::testing::aggregates_only_through_unknown(&make_vdb_grid_float_node, quorvel::testing::make_node(api::clsids::Float),
                                                         iids::i_line_integrable_3d_t, api::iids::i_vdb_grid_vec3f_t));
}

TEST(VdbGrid, ThreadRecordsAreNeverShared)
{
    auto node = quorvel::testing::make_node(api::clsids::VDBFloatGrid);
    const auto& state = imp<openvdb::FloatGrid>(node).state();
    const std::size_t count = state.record_count();
    // a second caller with the same index (another pool's thread) gets another record; so does an index
    // beyond the table; with every record taken, the spare one
    std::vector<std::unique_ptr<grid_state_t<openvdb::FloatGrid>::lease_t>> held;
    std::set<const void*> records;
    for (std::size_t i = 0; i < count; ++i) {
        // Index 5 first, then 0 for all the rest: a lease whose record is taken falls back to
        // another free one, so count calls use up the whole table. Each lease stays in held and
        // keeps its record.
        held.push_back(std::make_unique<grid_state_t<openvdb::FloatGrid>::lease_t>(state.lease(i == 0 ? 5 : 0)));
        // The first star gives the lease, the second its record, whose address identifies it.
        records.insert(&**held.back());
    }
    EXPECT_EQ(records.size(), count);
    {
        // The index lies far beyond the table and no record is free, so the address must be a new
        // one.
        auto spare = state.lease(1u << 30);
        EXPECT_EQ(records.count(&*spare), 0u);
    }
    // Destroying the leases frees their records, so the two below can come from the table again.
    held.clear();
    auto again = state.lease(0);
    auto beyond = state.lease(count + 7);
    EXPECT_NE(&*again, &*beyond);
}

} // namespace
