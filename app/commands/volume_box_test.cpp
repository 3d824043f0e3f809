// Volume grid nodes and boxes from .vdb files the test writes: grid types, the box and placement from the
// active voxels, names, refusals, and files whose bytes are damaged.
#include "app/commands/volume_box.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <openvdb/io/Stream.h>
#include <openvdb/openvdb.h>

#include <gtest/gtest.h>

#include "app/GraphEditor/queries.h"
#include "app/commands/commands_testing.h"
#include "core/api/values.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// Writes small .vdb files, loads them through the two volume functions and inspects the resulting
// nodes, their connections and their values. The fixture starts OpenVDB, creates a private folder
// on the first write and deletes it after the test. Its lookup helpers find nodes by display name,
// which ties the tests to the labels that create_volume_box gives and to the file name given to
// write. The expected sizes and positions follow from the two voxels that float_grid sets.
struct volume_box_test : ::testing::Test, graph_fixture_t {
    void SetUp() override
    {
        ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY;
        // Registers OpenVDB's grid types, which has to happen before a grid is written or read.
        // Repeating it for later tests does no harm.
        openvdb::initialize();
    }
    void TearDown() override
    {
        // The name is still empty when the test wrote no file, and then there is nothing to
        // remove.
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // Files go in a folder of this test's own: the tests run side by side and reuse the file names, which
    // name the nodes.
    std::string write(const std::string& name, const openvdb::GridPtrVec& grids,
                      std::uint32_t compression = openvdb::io::COMPRESS_ZIP | openvdb::io::COMPRESS_ACTIVE_MASK)
    {
        if (folder.empty()) {
            // mkdtemp replaces the six X characters in place, so it needs a writable string, and
            // the finished name is read back from that same string.
            std::string pattern = ::testing::TempDir() + "volume_box_XXXXXX";
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("no temporary folder");
            folder = pattern;
        }
        const std::string path = folder + "/" + name + ".vdb";
        // Local on purpose of lifetime: the file is flushed and closed when the function returns,
        // before a caller opens the path.
        std::ofstream file(path, std::ios::binary);
        openvdb::io::Stream stream(file);
        stream.setCompression(compression);
        stream.write(grids);
        return path;
    }
    // A float grid with active voxels from (0, 2, -3) to (99, 5, 4).
    static openvdb::FloatGrid::Ptr float_grid()
    {
        auto grid = openvdb::FloatGrid::create(0.0f);
        // setValue also makes the voxel active. Two opposite corners are enough to fix the
        // bounding box; the voxels between them stay inactive.
        grid->tree().setValue(openvdb::Coord(0, 2, -3), 1.0f);
        grid->tree().setValue(openvdb::Coord(99, 5, 4), 1.0f);
        return grid;
    }
    static iface::guid_t core_class(const iptr<GraphEditor::i_node_t>& node)
    {
        return iface::query<i_quorvel_node_t>(node)->core_class_id();
    }
    // Looks at the direct children of one graph and returns null if none has the name, so callers
    // test the result before using it.
    static iptr<GraphEditor::i_node_t> named(const iptr<GraphEditor::i_graph_t>& graph, const std::string& name)
    {
        for (const auto& node : graph->nodes())
            if (get_node_display_name(node) == name)
                return node;
        return nullptr;
    }
    // Reads the value from the first node feeding the plug. The plug must exist and be fed by a
    // float, as nothing is checked on the way.
    static float float_on(const iptr<GraphEditor::i_node_t>& node, const char* plug_name)
    {
        float value = 0;
        iface::query<api::i_float_t>(*core_of(node)->find_plug(plug_name)->connections().begin())->get_value(value);
        return value;
    }

    std::string folder;
};

TEST_F(volume_box_test, FirstGridDecidesTheNodeClass)
{
    // The float grid comes first and the vector grid second, so the node class shows which of the
    // two was used.
    const auto both = write("smoke", {float_grid(), openvdb::Vec3SGrid::create()});
    iptr<GraphEditor::i_node_t> node;
    bbox_t box{};
    load_vdb_grid(node, both, host, {{1, 2}}, root, box);
    EXPECT_EQ(core_class(node), api::clsids::VDBFloatGrid);
    EXPECT_EQ(get_node_display_name(node), "smoke");
    // The maximum is one past the last active voxel on each axis: 99, 5 and 4 become 100, 6 and 5.
    EXPECT_EQ(box, (bbox_t{0, 2, -3, 100, 6, 5}));
    EXPECT_TRUE(root->nodes().empty()); // not added

    auto vectors = openvdb::Vec3SGrid::create();
    vectors->tree().setValue(openvdb::Coord(1, 1, 1), openvdb::Vec3s(1, 0, 0));
    // The same two types in reverse order, so a loader that simply preferred float grids would
    // fail.
    const auto vector_first = write("wind", {vectors, float_grid()});
    iptr<GraphEditor::i_node_t> second, third;
    create_volume_box(second, vector_first, host, {{0, 0}}, root, false);
    EXPECT_EQ(core_class(second), api::clsids::VDBVec3fGrid);
    create_volume_box(third, vector_first, host, {{0, 0}}, root, false);
    // Both calls read the same path, which shows that a second load doesn't hand back the first
    // one's node.
    EXPECT_NE(second, third); // two independent nodes
}

TEST_F(volume_box_test, BoxedVolumeIsSizedAndPlaced)
{
    const auto path = write("smoke", {float_grid()});
    iptr<GraphEditor::i_node_t> volume;
    create_volume_box(volume, path, host, {{7, 8}}, root, true);
    ASSERT_TRUE(volume);
    EXPECT_EQ(get_node_display_name(volume), "Volume Box (smoke)");
    EXPECT_EQ(GraphEditor::shape_position(volume), (vector2f{{7, 8}}));
    // The container is returned without being added to the graph it was made for, as with the bare
    // grid node.
    EXPECT_TRUE(root->nodes().empty());
    const auto inside = iface::query<GraphEditor::i_graph_t>(volume);
    auto instance = named(inside, "SurfaceInstance"), box = named(inside, "Box");
    auto material_box = iface::query<GraphEditor::i_graph_t>(named(inside, "Material"));
    ASSERT_TRUE(instance && box && material_box);
    auto material = named(material_box, "GenericMaterial"), medium = named(material_box, "HeterogeneousMedium");
    auto scattering = named(material_box, "NullScattering"), grid = named(material_box, "smoke");
    ASSERT_TRUE(material && medium && scattering && grid);
    EXPECT_TRUE(feeds(box, instance, "geometry"));
    EXPECT_TRUE(feeds(scattering, material, "scattering"));
    EXPECT_TRUE(feeds(medium, material, "medium"));
    EXPECT_TRUE(feeds(grid, medium, "density"));
    // In the core the instance is fed by the material itself: the "Material" container between
    // them exists in the editor's graph and isn't a source of its own here.
    EXPECT_EQ(core_of(instance)->find_plug("material")->connections().count(core_of(material)), 1u);
    // Extents of the active voxels: 100 - 0 = 100, 6 - 2 = 4 for the height, and 5 - (-3) = 8 for
    // the depth.
    EXPECT_EQ(float_on(box, "width"), 100.0f);
    EXPECT_EQ(float_on(box, "height"), 4.0f);
    EXPECT_EQ(float_on(box, "depth"), 8.0f);
    // the grid is moved to the middle of its voxels
    auto mapping = *core_of(grid)->find_plug("mapping")->connections().begin();
    auto transform = *mapping->find_plug("transform")->connections().begin();
    sml::float3 translation{};
    iface::query<api::i_float3_t>(*transform->find_plug("translation")->connections().begin())->get_value(translation);
    // Halfway between the two ends: (0 + 100) / 2 = 50, (2 + 6) / 2 = 4 and (-3 + 5) / 2 = 1.
    EXPECT_EQ(translation, (sml::float3{{50, 4, 1}}));
}

TEST_F(volume_box_test, EmptyGridLeavesTheBoxAlone)
{
    // Only a background value and no active voxel, so the reported box stays inverted and the
    // sizing step is skipped.
    const auto path = write("empty", {openvdb::FloatGrid::create(0.0f)});
    iptr<GraphEditor::i_node_t> volume;
    create_volume_box(volume, path, host, {{0, 0}}, root, true);
    auto box = named(iface::query<GraphEditor::i_graph_t>(volume), "Box");
    EXPECT_EQ(float_on(box, "width"), 1.0f); // the default, not a negative extent
    EXPECT_EQ(float_on(box, "depth"), 1.0f);
}

TEST_F(volume_box_test, RefusalsMakeNothing)
{
    struct case_t {
        std::string path;
        const char* message; // null: the check's own text
    };
    // A path that this test doesn't write, so opening it fails.
    const std::string missing = ::testing::TempDir() + "no such file.vdb";
    const auto none = write("none", {});
    const auto integers = write("integers", {openvdb::Int32Grid::create(0)});
    const auto bits = write("bits", {openvdb::BoolGrid::create(false), float_grid()}); // a tree the check does not walk
    // a valid file cut short inside its voxel data
    const auto whole = write("whole", {float_grid()});
    std::string bytes;
    {
        std::ifstream file(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    const std::string cut = folder + "/cut.vdb";
    // Drops the last 20 bytes. The temporary stream closes the file at the end of this statement,
    // so the shortened copy is complete on disk before it is loaded.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() - 20);
    const case_t cases[] = {{missing, "Can't open file!"},
                            {none, "No grids found in file!"},
                            {integers, nullptr},
                            {bits, nullptr},
                            {cut, nullptr}};
    // Five files, both with and without the box, make ten runs. The boxed runs matter most,
    // because there the container is already partly built when the load fails.
    for (const auto& c : cases)
        for (bool boxed : {false, true}) {
            SCOPED_TRACE(c.path);
            iptr<GraphEditor::i_node_t> node;
            try {
                create_volume_box(node, c.path, host, {{0, 0}}, root, boxed);
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& error) {
                // Without an expected text, a std::runtime_error with whatever message will do.
                // Another exception type isn't caught here and fails the test.
                if (c.message) {
                    EXPECT_STREQ(error.what(), c.message);
                }
            }
            // The output handle must still be null after the throw, and the graph must hold no
            // leftovers from the attempt.
            EXPECT_FALSE(node);
            EXPECT_TRUE(root->nodes().empty());
        }
}

} // namespace
} // namespace dorevezuvi
