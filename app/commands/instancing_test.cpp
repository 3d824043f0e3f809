// Grids of surface-instance copies on real nodes: placements, random offsets within their variances,
// wiring like the source, and one undo step for everything.
#include "app/commands/instancing.h"

#include "core/api/mesh.h"
#include "core/api/values.h"

#include <gtest/gtest.h>

#include "app/GraphEditor/queries.h"
#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

struct instancing_test : ::testing::Test, graph_fixture_t {
    void SetUp() override
    {
        // A fatal failure here ends the set-up, and GoogleTest then does not run the test body, so
        // nothing touches a core that failed to load.
        ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY;
        source = node(api::clsids::SurfaceInstance, "source");
        // A position away from zero with different x and y lets the placement checks tell an
        // offset from the source apart from an absolute position.
        iface::query<GraphEditor::i_shape_t>(source)->set_position(vector2f{{100, 50}});
        scene = node(api::clsids::Scene, "scene");
        transform = node(api::clsids::SRTTransform, "transform");
        parent = node(api::clsids::SRTTransform, "parent");
        geometry = node(api::clsids::TriangleMeshSurface, "geometry");
        // two triangles in two face groups: the instance gets a material plug for each
        const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
        const std::uint32_t triangles[] = {0, 1, 2, 1, 3, 2};
        const std::int32_t groups[] = {0, 1};
        // Four vertices with a stride of 12 bytes, no normals or texture coordinates, then two
        // triangles with one group index each.
        iface::query<api::i_triangle_mesh_t>(geometry)->set_mesh_data(4, positions, 12, nullptr, 12, nullptr, 8, 2,
                                                                       triangles, 12, 2, groups, 4);
        connect(out(source), plug(scene, "instances"));
        connect(out(transform), plug(source, "transform"));
        connect(out(parent), plug(transform, "parent"));
        // The material plugs exist only once the geometry is connected, so the points are read
        // after this line.
        connect(out(geometry), plug(source, "geometry"));
        material = node(api::clsids::GenericMaterial, "material");
        const auto points = source->top_connection_points();
        ASSERT_EQ(points.size(), 4u); // geometry, transform and the two material plugs
        // The material goes on the last point and the other material plug stays empty. A copy
        // wired by counting connected inputs instead of by plug index would fail the row test.
        second_material = points.rbegin()->first;
        connect(out(material), points.rbegin()->second);
    }

    std::vector<iptr<GraphEditor::i_node_t>> run(const instance_grid_t& grid)
    {
        // Creating the group changes no graph by itself; executing it through the manager adds the
        // nodes and makes the undo step that the tests use.
        std::vector<iptr<GraphEditor::i_node_t>> created;
        iptr<iface::i_command_t> command;
        create_surface_instances(command, &host, source, grid, created);
        manager.execute_and_push(command);
        return created;
    }
    // The value on the copy's transform's plug.
    static sml::float3 value(const iptr<GraphEditor::i_node_t>& copy, const char* plug_name)
    {
        // Follows the copy to its transform and on to the node feeding the named plug. Both steps
        // dereference the first connection unchecked, so the copy must already be wired.
        auto placement = *core_of(copy)->find_plug("transform")->connections().begin();
        auto node = *placement->find_plug(plug_name)->connections().begin();
        sml::float3 v{};
        iface::query<api::i_float3_t>(node)->get_value(v);
        return v;
    }
    static iptr<GraphEditor::i_node_t> transform_of(const iptr<GraphEditor::i_node_t>& copy)
    {
        return iface::query<GraphEditor::i_node_t>(*core_of(copy)->find_plug("transform")->connections().begin());
    }

    iptr<GraphEditor::i_node_t> source, scene, transform, parent, geometry, material;
    std::int32_t second_material = -1;
};

TEST_F(instancing_test, RowOfCopiesPlacedAndWired)
{
    instance_grid_t grid;
    grid.count = {3, 1, 1};
    grid.translation = {1, 2, 3};
    grid.translation_delta = {10, 0, 0};
    const auto created = run(grid);
    ASSERT_EQ(created.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& copy = created[i];
        // Expects x = 1, 11 and 21. With no variance the sums are small whole numbers that a float
        // holds exactly, so plain equality works.
        EXPECT_EQ(value(copy, "translation"), (sml::float3{{1.0f + 10.0f * i, 2, 3}})) << i;
        EXPECT_EQ(value(copy, "scale"), (sml::float3{{1, 1, 1}}));
        // The copies stand at x = 106, 112 and 118 in the source's row, with each transform three
        // units below its copy.
        EXPECT_EQ(GraphEditor::shape_position(copy), (vector2f{{100.0f + 6.0f * (i + 1), 50}}));
        EXPECT_EQ(GraphEditor::shape_position(transform_of(copy)), (vector2f{{100.0f + 6.0f * (i + 1), 53}}));
        EXPECT_EQ(get_node_display_name(copy), "SurfaceInstance");
        // wired like the source, with a transform of its own parented like the source's
        EXPECT_TRUE(feeds(geometry, copy, "geometry"));
        const auto material_point = copy->top_connection_points().find(second_material);
        ASSERT_NE(material_point, copy->top_connection_points().end());
        EXPECT_EQ(iface::query<i_quorvel_plug_connection_point_t>(material_point->second)->plug()->connections().count(core_of(material)), 1u);
        EXPECT_TRUE(feeds(copy, scene, "instances"));
        // Sharing the source's transform would put every copy in the same place, so this
        // connection must not exist.
        EXPECT_FALSE(feeds(transform, copy, "transform"));
        EXPECT_TRUE(feeds(parent, transform_of(copy), "parent"));
        EXPECT_EQ(root->nodes().count(copy), 1u);
    }
    EXPECT_TRUE(feeds(source, scene, "instances"));

    // Counted while the grid is in place, for comparison after undo and redo.
    const auto nodes = root->nodes().size(), edges = root->edges().size();
    manager.undo(); // one step removes every copy, transform and connection
    // Three copies and three transforms make the 6 nodes that go.
    EXPECT_EQ(root->nodes().size(), nodes - 6);
    // The 5 edges left are those the fixture connected: scene, transform, parent, geometry and
    // material.
    EXPECT_EQ(root->edges().size(), 5u);
    for (const auto& copy : created)
        EXPECT_FALSE(feeds(copy, scene, "instances"));
    manager.redo();
    EXPECT_EQ(root->edges().size(), edges);
}

TEST_F(instancing_test, SceneIsBroughtUpToDateOnceForTheWholeGrid)
{
    int updates = 0;
    std::size_t placed = 0;
    auto core_scene = core_of(scene);
    // Brings the scene up to date before the observer is attached, so that only updates caused by
    // the grid are counted.
    core_scene->update(nullptr, false);
    core_scene->add_observer([&] {
        ++updates;
        // Taken at the moment of the update, so the number shows whether the scene was updated
        // after all the wiring or part way through it.
        placed = core_scene->find_plug("instances")->connections().size();
    });
    instance_grid_t grid;
    grid.count = {4, 3, 1};
    run(grid);
    EXPECT_EQ(updates, 1);
    // 4 * 3 * 1 = 12 copies plus the source.
    EXPECT_EQ(placed, 13u); // the source and every copy
}

TEST_F(instancing_test, GridColumnsFollowXThenZ)
{
    instance_grid_t grid;
    grid.count = {2, 1, 2};
    const auto created = run(grid);
    ASSERT_EQ(created.size(), 4u);
    // made in i, j, k order: (0,0,0), (0,0,1), (1,0,0), (1,0,1)
    const float columns[] = {6, 18, 12, 24};
    // The offset is (i + 2 * k) * 6 + 6. The second copy made, (0,0,1), is in column 2 and gets
    // 18, while the third, (1,0,0), is in column 1 and gets 12.
    for (std::size_t n = 0; n < 4; ++n)
        EXPECT_EQ(GraphEditor::shape_position(created[n])[0], 100.0f + columns[n]) << n;
}

TEST_F(instancing_test, RandomOffsetsStayWithinTheirVariances)
{
    instance_grid_t grid;
    grid.count = {4, 4, 2};
    // Each variance has at least one zero axis beside a non-zero one, so the test also shows that
    // an axis without variance keeps its exact value.
    grid.translation_variance = {2, 0, 0.5};
    grid.rotation = {10, 20, 30};
    grid.rotation_variance = {0, 90, 0};
    grid.scale = {1, 2, 3};
    grid.scale_variance = 1;
    const auto created = run(grid);
    bool moved = false;
    for (const auto& copy : created) {
        const auto t = value(copy, "translation"), r = value(copy, "rotation"), s = value(copy, "scale");
        EXPECT_GE(t[0], 0.0f); // no delta: the offset alone
        EXPECT_LE(t[0], 2.0f);
        EXPECT_EQ(t[1], 0.0f);
        EXPECT_GE(t[2], 0.0f);
        EXPECT_LE(t[2], 0.5f);
        EXPECT_EQ(r[0], 10.0f);
        EXPECT_GE(r[1], 20.0f);
        // The upper end is the base plus the full variance: 20 + 90 = 110.
        EXPECT_LE(r[1], 110.0f);
        EXPECT_EQ(r[2], 30.0f);
        // one scale offset for all three axes
        EXPECT_GE(s[0], 1.0f);
        EXPECT_LE(s[0], 2.0f);
        // The differences 2 - 1 and 3 - 1 survive only if all axes got the same offset. The
        // comparison allows for rounding, since each sum was rounded to float separately.
        EXPECT_FLOAT_EQ(s[1] - s[0], 1.0f);
        EXPECT_FLOAT_EQ(s[2] - s[0], 2.0f);
        // The range checks would also pass if each draw were 0, so at least one copy has to have
        // moved.
        moved = moved || t[0] != 0.0f;
    }
    EXPECT_TRUE(moved);
}

TEST_F(instancing_test, CountsBelowOneOrTooManyMakeNothing)
{
    const auto nodes = root->nodes().size();
    // One grid has a zero count and one a negative count; each also goes through the manager,
    // which covers executing an empty group.
    for (const std::array<std::int32_t, 3> count : {std::array<std::int32_t, 3>{0, 5, 5}, {5, -1, 5}}) {
        instance_grid_t grid;
        grid.count = count;
        EXPECT_TRUE(run(grid).empty());
    }
    instance_grid_t huge;
    // The product is 2^33, which wraps to 0 in 32 bits and would then pass a limit check.
    huge.count = {65536, 65536, 2}; // the product overflows 32 bits
    std::vector<iptr<GraphEditor::i_node_t>> created;
    iptr<iface::i_command_t> command;
    EXPECT_THROW(create_surface_instances(command, &host, source, huge, created), std::invalid_argument);
    EXPECT_TRUE(created.empty());
    EXPECT_EQ(root->nodes().size(), nodes);
}

} // namespace
} // namespace dorevezuvi
