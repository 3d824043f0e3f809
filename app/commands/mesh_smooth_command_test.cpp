// The smoothing command on a real triangle-mesh node: splits at creases, keeps triangles and face groups,
// and undo gives back the mesh read at construction.
#include "app/commands/mesh_smooth_command.h"

#include <cmath>

#include <gtest/gtest.h>

#include "app/commands/commands_testing.h"

namespace dorevezuvi {
namespace {

using namespace testing;

// A unit cube sharing its eight corners, with two face groups (top and bottom in group 1).
mesh_data_t cube(bool with_texcoords)
{
    mesh_data_t mesh;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the index are the x, y and z of the corner, so corner 5 (binary 101)
        // sits at (1, 0, 1). The quad table below depends on this numbering.
        mesh.positions.push_back(sml::float3{{float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)}});
        mesh.normals.push_back(sml::float3{{0, 0, 1}});
        if (with_texcoords)
            mesh.texcoords.push_back(sml::float2{{0, 0}});
    }
    // Corners run counter-clockwise seen from outside, so the face normals point outwards: for the
    // first quad (corner 2 - corner 0) x (corner 3 - corner 0) is (0, 0, -1). The two z faces come
    // first because the group choice below goes by quad number.
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int q = 0; q < 6; ++q) {
        mesh.triangles.insert(mesh.triangles.end(),
                              {quads[q][0], quads[q][1], quads[q][2], quads[q][0], quads[q][2], quads[q][3]});
        // One entry per triangle, two per quad: the list ends up as four 1s and eight 0s, in step
        // with the triangles.
        mesh.face_groups.insert(mesh.face_groups.end(), 2, q < 2 ? 1 : 0);
    }
    mesh.face_group_count = 2;
    return mesh;
}

// The command reads the mesh when it is built, so a test has to write its cube before calling
// smooth(), not just before execute().
struct mesh_smooth_test : ::testing::Test, graph_fixture_t {
    void SetUp() override
    {
        ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY;
        node_ = node(api::clsids::TriangleMeshSurface, "mesh");
        mesh = iface::query<api::i_triangle_mesh_t>(node_);
        ASSERT_TRUE(mesh);
    }
    iptr<iface::i_command_t> smooth(float degrees)
    {
        return make_app_command<mesh_smooth_command_t>(&host, iface::query<iface::i_unknown_t>(node_), degrees);
    }

    iptr<GraphEditor::i_node_t> node_;
    iptr<api::i_triangle_mesh_t> mesh;
};

TEST_F(mesh_smooth_test, CreasesSplitAndUndoRestores)
{
    const mesh_data_t before = cube(true);
    before.write(*mesh);
    auto command = smooth(45);
    manager.execute_and_push(command);
    const mesh_data_t smoothed = mesh_data_t::read(*mesh);
    // Neighbouring cube faces meet at 90 degrees, above the 45 given, so no vertex is shared
    // between faces: 6 faces x 4 corners = 24.
    EXPECT_EQ(smoothed.positions.size(), 24u);
    EXPECT_EQ(smoothed.normals.size(), 24u);
    EXPECT_EQ(smoothed.texcoords.size(), 24u);
    // triangles and their face groups stay
    EXPECT_EQ(smoothed.triangles.size(), before.triangles.size());
    EXPECT_EQ(smoothed.face_groups, before.face_groups);
    EXPECT_EQ(smoothed.face_group_count, 2u);
    // The absolute components of a unit normal add up to 1 only when it lies along an axis. A
    // normal averaged over three cube faces would give about 1.73.
    for (std::size_t j = 0; j < 12; ++j) {
        const auto& n = smoothed.normals[smoothed.triangles[3 * j]];
        EXPECT_NEAR(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 1.0f, 1e-4f) << j;
    }

    manager.undo();
    EXPECT_TRUE(mesh_data_t::read(*mesh) == before);
    manager.redo(); // starts again from the saved mesh
    EXPECT_TRUE(mesh_data_t::read(*mesh) == smoothed);
}

TEST_F(mesh_smooth_test, StraightAngleSharesEveryCorner)
{
    cube(true).write(*mesh);
    smooth(180)->execute();
    // The 90-degree edges are all below 180, so no corner splits.
    EXPECT_EQ(mesh_data_t::read(*mesh).positions.size(), 8u);
}

TEST_F(mesh_smooth_test, UndoRestoresTheMeshReadAtConstruction)
{
    const mesh_data_t before = cube(true);
    before.write(*mesh);
    auto command = smooth(45);
    command->execute();
    // another edit in between
    mesh_data_t other = cube(true);
    // Moves a corner so the node no longer holds what the command wrote; undo must overwrite this
    // edit as well.
    other.positions[0] = sml::float3{{-5, 0, 0}};
    other.write(*mesh);
    command->undo();
    EXPECT_TRUE(mesh_data_t::read(*mesh) == before);
}

TEST_F(mesh_smooth_test, MeshWithoutTextureCoordinatesGetsNone)
{
    const mesh_data_t before = cube(false);
    before.write(*mesh);
    auto command = smooth(45);
    command->execute();
    const mesh_data_t smoothed = mesh_data_t::read(*mesh);
    EXPECT_EQ(smoothed.positions.size(), 24u);
    EXPECT_TRUE(smoothed.texcoords.empty());
    command->undo();
    EXPECT_TRUE(mesh_data_t::read(*mesh) == before);
}

TEST_F(mesh_smooth_test, NodeWithoutAMeshIsLeftAlone)
{
    auto other = node(api::clsids::Float, "not a mesh");
    auto command = make_app_command<mesh_smooth_command_t>(&host, iface::query<iface::i_unknown_t>(other), 45.0f);
    EXPECT_NO_THROW(command->execute());
    EXPECT_NO_THROW(command->undo());
}

} // namespace
} // namespace dorevezuvi
