// Smoothing groups, vertex splits and tangent frames of the mender on small hand-built meshes.
#include "app/mesh_mender/mesh_mender.h"

#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace mesh_mender {
namespace {

constexpr float pi = 3.1415927f;

float crease(float degrees) { return std::cos(pi * degrees / 180.0f); }

struct mesh_t {
    std::vector<vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> mapping;

    void add(float x, float y, float z, float s = 0, float t = 0)
    {
        vertex v;
        v.pos = {x, y, z};
        v.s = s;
        v.t = t;
        vertices.push_back(v);
    }
    void mend(float degrees, float tangent_threshold = 0.0f)
    {
        mesh_mender mender;
        mender.mend(vertices, indices, mapping, crease(degrees), tangent_threshold, 0.0f, 1.0f);
    }
};

void expect_near(const float3& a, const float3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(mesh_mender_test, FlatQuadKeepsItsVertices)
{
    mesh_t quad;
    quad.add(0, 0, 0, 0, 0);
    quad.add(1, 0, 0, 1, 0);
    quad.add(1, 1, 0, 1, 1);
    quad.add(0, 1, 0, 0, 1);
    quad.indices = {0, 1, 2, 0, 2, 3};
    quad.mend(45);
    ASSERT_EQ(quad.vertices.size(), 4u);
    EXPECT_EQ(quad.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(quad.mapping, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    for (const vertex& v : quad.vertices) {
        expect_near(v.normal, {0, 0, 1});
        expect_near(v.tangent, {1, 0, 0});
        expect_near(v.binormal, {0, 1, 0});
    }
}

// A unit cube of twelve triangles sharing its eight corners, all texture coordinates zero.
mesh_t cube()
{
    mesh_t mesh;
    for (int i = 0; i < 8; ++i)
        mesh.add(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    // outward-facing quads, two triangles each
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads)
        mesh.indices.insert(mesh.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return mesh;
}

TEST(mesh_mender_test, CubeSplitsEachCornerIntoItsThreeSides)
{
    mesh_t mesh = cube();
    mesh.mend(45);
    ASSERT_EQ(mesh.vertices.size(), 24u);
    ASSERT_EQ(mesh.mapping.size(), 24u);
    ASSERT_EQ(mesh.indices.size(), 36u);
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        // each copy keeps its corner's position, and its normal is one axis
        const vertex& corner = mesh.vertices[mesh.mapping[v]];
        EXPECT_EQ(mesh.vertices[v].pos.x, corner.pos.x);
        EXPECT_EQ(mesh.vertices[v].pos.y, corner.pos.y);
        EXPECT_EQ(mesh.vertices[v].pos.z, corner.pos.z);
        const float3 n = mesh.vertices[v].normal;
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f, 1e-4f) << v;
    }
    // every triangle's corners carry that triangle's face normal
    for (std::size_t j = 0; j < 12; ++j) {
        const vertex &a = mesh.vertices[mesh.indices[3 * j]], &b = mesh.vertices[mesh.indices[3 * j + 1]],
                     &c = mesh.vertices[mesh.indices[3 * j + 2]];
        expect_near(a.normal, b.normal);
        expect_near(a.normal, c.normal);
    }
    // three copies per original corner
    std::vector<int> per_corner(8);
    for (auto m : mesh.mapping)
        ++per_corner.at(m);
    EXPECT_EQ(per_corner, std::vector<int>(8, 3));
}

TEST(mesh_mender_test, StraightAngleJoinsEveryChainedFace)
{
    mesh_t mesh = cube();
    mesh.mend(180);
    // the normal pass makes no copy, and the zero tangents split nothing either
    EXPECT_EQ(mesh.vertices.size(), 8u);
    for (const vertex& v : mesh.vertices) {
        // a corner's normal leans away from the centre, between its three sides
        const float3 out{v.pos.x - 0.5f, v.pos.y - 0.5f, v.pos.z - 0.5f};
        EXPECT_GT(v.normal.x * out.x + v.normal.y * out.y + v.normal.z * out.z, 0.55f); // an axis would give 0.5
        // built from the normal alone: an orthonormal frame
        const float tn = v.tangent.x * v.normal.x + v.tangent.y * v.normal.y + v.tangent.z * v.normal.z;
        EXPECT_NEAR(tn, 0.0f, 1e-4f);
    }
}

TEST(mesh_mender_test, MirroredTextureSplitsFacesWithOneNormal)
{
    // a flat quad whose right triangle is mirrored in s: normals agree, tangents point opposite ways
    mesh_t quad;
    quad.add(0, 0, 0, 0, 0);
    quad.add(1, 0, 0, 1, 0);
    quad.add(1, 1, 0, 1, 1);
    quad.add(0, 1, 0, 0, 1);
    quad.add(2, 0, 0, 0, 0);
    quad.add(2, 1, 0, 0, 1);
    quad.indices = {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2};
    quad.mend(45);
    EXPECT_EQ(quad.vertices.size(), 8u); // the seam's two vertices split once each
    const std::set<std::uint32_t> split(quad.mapping.begin() + 6, quad.mapping.end());
    EXPECT_EQ(split, (std::set<std::uint32_t>{1, 2}));
    for (const vertex& v : quad.vertices)
        expect_near(v.normal, {0, 0, 1});
}

TEST(mesh_mender_test, DegenerateFaceJoinsOnlyAtZeroThreshold)
{
    // a proper triangle and a zero-area one sharing its edge 0-1
    const auto run = [](float degrees) {
        mesh_t mesh;
        mesh.add(0, 0, 0);
        mesh.add(1, 0, 0);
        mesh.add(0, 1, 0);
        mesh.add(2, 0, 0);
        mesh.indices = {0, 1, 2, 1, 0, 3};
        mesh.mend(degrees);
        return mesh.vertices.size();
    };
    EXPECT_GT(run(45), 4u);
    EXPECT_EQ(run(90), 4u); // threshold cos 90 ~ 0: the zero normal's dot product 0 passes
}

} // namespace
} // namespace mesh_mender
