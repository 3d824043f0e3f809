// The Embree adapter: meshes over the caller's arrays, instances, user geometry and errors.
#include "core/framework/embree_device.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvel;

namespace {

struct EmbreeAdapter : ::testing::Test {
    void SetUp() override { embree::init_device(); }
    void TearDown() override { embree::release_device(); }
};

// A unit quad in the z = 0 plane, two triangles.
struct unit_quad_t {
    float vertices[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    std::uint32_t triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
};

// A sphere of radius 1 at the origin as user geometry.
struct unit_sphere_t {
    static bool solve(const embree::shape_ray_t& ray, float& t)
    {
        const float* o = ray.org;
        const float* d = ray.dir;
        const float a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const float b = 2 * (o[0] * d[0] + o[1] * d[1] + o[2] * d[2]);
        const float c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - 1;
        const float disc = b * b - 4 * a * c;
        if (disc < 0)
            return false;
        const float root = std::sqrt(disc);
        for (float candidate : {(-b - root) / (2 * a), (-b + root) / (2 * a)})
            if (candidate >= ray.tnear && candidate <= ray.tfar) {
                t = candidate;
                return true;
            }
        return false;
    }
    static embree::shape_callbacks_t callbacks()
    {
        return {[](void*, std::uint32_t, float lower[3], float upper[3]) {
                    for (int i = 0; i < 3; ++i) {
                        lower[i] = -1;
                        upper[i] = 1;
                    }
                },
                [](void* user, embree::shape_ray_t& ray, std::uint32_t item) {
                    float t;
                    ++static_cast<unit_sphere_t*>(user)->calls;
                    if (!solve(ray, t))
                        return;
                    ray.tfar = t;
                    ray.geomID = 0;
                    ray.primID = item;
                    ray.u = 0.25f;
                    ray.v = 0.75f;
                },
                [](void*, embree::shape_ray_t& ray, std::uint32_t) {
                    float t;
                    if (solve(ray, t))
                        ray.geomID = 0;
                }};
    }
    int calls = 0;
};

void translation(float columns[4][4], float x, float y, float z)
{
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            columns[c][r] = identity[c][r];
}

} // namespace

TEST_F(EmbreeAdapter, MeshReadsTheCallersArrays)
{
    unit_quad_t quad;
    embree::scene_t scene;
    EXPECT_EQ(scene.add_triangle_mesh(&quad.vertices[0][0], 4, &quad.triangles[0][0], 2), 0u);
    scene.commit();
    const float origin[3] = {0.75f, 0.25f, 1};
    const float down[3] = {0, 0, -1};
    auto hit = scene.intersect(origin, down, 0, INFINITY);
    ASSERT_TRUE(hit.hit());
    EXPECT_EQ(hit.primitive_id, 0u);
    EXPECT_FLOAT_EQ(hit.t, 1.0f);
    EXPECT_TRUE(scene.occluded(origin, down, 0, INFINITY));
    EXPECT_FALSE(scene.occluded(origin, down, 0, 0.5f));
}

TEST_F(EmbreeAdapter, EmptyMeshAddsNoGeometry)
{
    embree::scene_t scene;
    EXPECT_EQ(scene.add_triangle_mesh(nullptr, 0, nullptr, 0), embree::invalid_id);
    scene.commit();
    const float origin[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    EXPECT_FALSE(scene.intersect(origin, down, 0, INFINITY).hit());
}

TEST_F(EmbreeAdapter, InstancesReportTheirTopLevelId)
{
    unit_quad_t quad;
    unit_sphere_t sphere;
    embree::scene_t mesh, shape, top;
    mesh.add_triangle_mesh(&quad.vertices[0][0], 4, &quad.triangles[0][0], 2);
    mesh.commit();
    shape.add_user_geometry(&sphere, unit_sphere_t::callbacks());
    shape.commit();
    float at_origin[4][4], moved[4][4];
    translation(at_origin, 0, 0, 0);
    translation(moved, 10, 0, 0);
    EXPECT_EQ(top.add_instance(mesh, at_origin), 0u);
    EXPECT_EQ(top.add_instance(shape, moved), 1u);
    top.commit();

    const float down[3] = {0, 0, -1};
    const float above_quad[3] = {0.5f, 0.5f, 5};
    auto quad_hit = top.intersect(above_quad, down, 0, INFINITY);
    ASSERT_TRUE(quad_hit.hit());
    EXPECT_EQ(quad_hit.instance_id, 0u);

    const float above_sphere[3] = {10, 0, 5};
    auto sphere_hit = top.intersect(above_sphere, down, 0, INFINITY);
    ASSERT_TRUE(sphere_hit.hit());
    EXPECT_EQ(sphere_hit.instance_id, 1u);
    EXPECT_EQ(sphere_hit.primitive_id, 0u);
    EXPECT_FLOAT_EQ(sphere_hit.t, 4.0f);
    EXPECT_FLOAT_EQ(sphere_hit.u, 0.25f);
    EXPECT_GT(sphere.calls, 0);
    EXPECT_TRUE(top.occluded(above_sphere, down, 0, INFINITY));
    EXPECT_FALSE(top.occluded(above_sphere, down, 0, 3.5f));
}

TEST_F(EmbreeAdapter, ErrorsSurfaceAfterTheCall)
{
    // no such geometry type: Embree records an error and makes nothing
    EXPECT_EQ(rtcNewGeometry(embree::device(), static_cast<RTCGeometryType>(999)), nullptr);
    try {
        embree::check_error();
        FAIL() << "no error raised";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Embree error: ", 0), 0u) << e.what();
    }
    EXPECT_NO_THROW(embree::check_error()); // reported once
}
