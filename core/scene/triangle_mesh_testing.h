// Test helpers for triangle meshes: meshes made from packed arrays, an Embree device for the duration
// of a test, and comparisons of the mesh's vectors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/framework/embree_device.h"
#include "core/scene/triangle_mesh.h"

namespace mesh_testing {

using namespace quorvel;
using iface::iptr;
using iface::query;

// Tightly packed arrays as the application passes them; an empty array is passed as null.
struct mesh_input_t {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<float> normals;
    std::vector<float> texcoords; // u, v per vertex
    std::vector<std::uint32_t> triangles;
    std::int32_t face_group_count = 1;
    std::vector<std::int32_t> face_groups;
};

template <class T>
const void* or_null(const std::vector<T>& items)
{
    return items.empty() ? nullptr : items.data();
}

inline void set_mesh(api::i_triangle_mesh_t& mesh, const mesh_input_t& in)
{
    mesh.set_mesh_data(in.positions.size() / 3, or_null(in.positions), 12, or_null(in.normals), 12,
                       or_null(in.texcoords), 8, in.triangles.size() / 3, or_null(in.triangles), 12,
                       in.face_group_count, or_null(in.face_groups), 4);
}

// A mesh made by the registered create function (holding the default triangle).
inline iptr<api::i_triangle_mesh_t> make_mesh()
{
    iptr<api::i_triangle_mesh_t> mesh;
    EXPECT_TRUE(triangle_mesh_t::create(nullptr, nullptr, api::i_triangle_mesh_t::iid, mesh.slot()));
    return mesh;
}

inline iptr<api::i_triangle_mesh_t> make_mesh(const mesh_input_t& in)
{
    auto mesh = make_mesh();
    set_mesh(*mesh, in);
    return mesh;
}

inline const triangle_mesh_imp_t& imp_of(const iptr<api::i_triangle_mesh_t>& mesh)
{
    return static_cast<const triangle_mesh_imp_t&>(*mesh);
}

struct embree_fixture : ::testing::Test {
    void SetUp() override { embree::init_device(); }
    void TearDown() override { embree::release_device(); }
};

inline void expect_near3(const vector4_t& actual, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

} // namespace mesh_testing
