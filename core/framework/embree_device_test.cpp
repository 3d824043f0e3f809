// The Embree adapter: meshes over the caller's arrays, instances, user geometry and errors.
#include "core/framework/embree_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>
#include <vector>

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

// An error is the thread's whose call failed: a build cancelled on one thread fails no other thread's call.
// A first commit that its caller cancels while Embree builds gives up without an error; one left alone
// traces the mesh.
TEST_F(EmbreeAdapter, ACancelledBuildGivesUpAndErrorsStayOnTheirThread)
{
    std::thread other([] {
        EXPECT_EQ(rtcNewGeometry(embree::device(), static_cast<RTCGeometryType>(999)), nullptr);
        EXPECT_THROW(embree::check_error(), std::runtime_error);
    });
    EXPECT_EQ(rtcNewGeometry(embree::device(), static_cast<RTCGeometryType>(999)), nullptr);
    other.join();
    EXPECT_THROW(embree::check_error(), std::runtime_error);
    EXPECT_NO_THROW(embree::check_error());

    // a grid of 2 x 300 x 300 triangles over the unit square
    constexpr int n = 300;
    std::vector<float> vertices;
    std::vector<std::uint32_t> triangles;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            vertices.insert(vertices.end(), {float(i) / n, float(j) / n, 0, 0});
    for (std::uint32_t j = 0; j < n; ++j)
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i;
            triangles.insert(triangles.end(), {a, a + 1, a + n + 2, a, a + n + 2, a + n + 1});
        }
    const float origin[3] = {0.3f, 0.6f, 1}, down[3] = {0, 0, -1};
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "left alone");
        embree::scene_t scene(embree::build_t::pieces);
        scene.add_triangle_mesh(vertices.data(), vertices.size() / 4, triangles.data(), triangles.size() / 3);
        std::atomic<int> asked{0};
        const bool built = scene.commit_unless([&] {
            ++asked;
            return cancel;
        });
        EXPECT_GT(asked.load(), 0);
        EXPECT_NO_THROW(embree::check_error());
        EXPECT_EQ(built, !cancel);
        if (built) {
            EXPECT_FLOAT_EQ(scene.intersect(origin, down, 0, INFINITY).t, 1.0f);
        }
    }
}

TEST(EmbreeRays, AcceptedAsEmbreeAcceptsThem)
{
    const float L = embree::max_ray_component;
    const float beyond = std::nextafter(L, INFINITY);
    const float nan = NAN;
    struct ray_case_t {
        const char* name;
        float origin[3];
        float direction[3];
        float t_near, t_far;
        bool accepted;
    };
    const std::vector<ray_case_t> cases{
        {"ordinary", {1, 2, 3}, {0, 0, -1}, 0, INFINITY, true},
        {"components at the limit", {L, -L, L}, {-L, L, 0}, 0, INFINITY, true},
        {"t_near -0 and an empty range", {0, 0, 0}, {0, 0, 1}, -0.0f, -0.0f, true},
        {"origin beyond", {0, beyond, 0}, {0, 0, 1}, 0, INFINITY, false},
        {"origin at 1e19", {1e19f, 1, 1}, {0, 0, 1}, 0, INFINITY, false},
        {"origin infinite", {-INFINITY, 0, 0}, {0, 0, 1}, 0, INFINITY, false},
        {"origin NaN", {0, 0, nan}, {0, 0, 1}, 0, INFINITY, false},
        {"direction beyond", {0, 0, 0}, {-beyond, 0, 0}, 0, INFINITY, false},
        {"direction NaN", {0, 0, 0}, {nan, 0, 1}, 0, INFINITY, false},
        {"t_near NaN", {0, 0, 0}, {0, 0, 1}, nan, INFINITY, false},
        {"t_near negative", {0, 0, 0}, {0, 0, 1}, -1e-3f, INFINITY, false},
        {"t_far NaN", {0, 0, 0}, {0, 0, 1}, 0, nan, false},
        {"inverted range", {0, 0, 0}, {0, 0, 1}, 2, 1, false},
    };
    for (const ray_case_t& c : cases)
        EXPECT_EQ(embree::ray_accepted(c.origin, c.direction, c.t_near, c.t_far), c.accepted) << c.name;
}

TEST_F(EmbreeAdapter, RaysEmbreeWouldRejectMissEverything)
{
    // a mesh alone, the same under an instance: rejected rays reach neither Embree's traversal
    unit_quad_t quad;
    embree::scene_t mesh, top;
    mesh.add_triangle_mesh(&quad.vertices[0][0], 4, &quad.triangles[0][0], 2);
    mesh.commit();
    float identity[4][4];
    translation(identity, 0, 0, 0);
    top.add_instance(mesh, identity);
    top.commit();
    struct ray_case_t {
        const char* name;
        float origin[3];
        float direction[3];
        float t_near, t_far;
    };
    const std::vector<ray_case_t> cases{
        {"origin at 1e19", {1e19f, 0.5f, 1}, {-1, 0, -1e-19f}, 0, INFINITY},
        {"origin NaN", {NAN, 0.5f, 1}, {0, 0, -1}, 0, INFINITY},
        {"direction huge", {0.5f, 0.5f, 1}, {0, 0, -1e19f}, 0, INFINITY},
        {"t_near NaN", {0.5f, 0.5f, 1}, {0, 0, -1}, NAN, INFINITY},
        {"t_near negative", {0.5f, 0.5f, 1}, {0, 0, -1}, -1, INFINITY},
        {"inverted range", {0.5f, 0.5f, 1}, {0, 0, -1}, 3, 2},
    };
    // the rays in registers too, whose fourth lanes (NaN here) mean nothing
    const auto in_register = [](const float v[3]) { return _mm_setr_ps(v[0], v[1], v[2], NAN); };
    for (const embree::scene_t* scene : {&mesh, &top})
        for (const ray_case_t& c : cases) {
            EXPECT_FALSE(scene->intersect(c.origin, c.direction, c.t_near, c.t_far).hit()) << c.name;
            EXPECT_FALSE(scene->occluded(c.origin, c.direction, c.t_near, c.t_far)) << c.name;
            const __m128 origin = in_register(c.origin), direction = in_register(c.direction);
            EXPECT_FALSE(scene->intersect(origin, direction, c.t_near, c.t_far).hit()) << c.name << ", in registers";
            EXPECT_FALSE(scene->occluded(origin, direction, c.t_near, c.t_far)) << c.name << ", in registers";
        }
    // the same ray with a sound range meets the quad
    const float origin[3] = {0.5f, 0.5f, 1}, down[3] = {0, 0, -1};
    for (const embree::scene_t* scene : {&mesh, &top}) {
        EXPECT_TRUE(scene->intersect(origin, down, 0, INFINITY).hit());
        EXPECT_TRUE(scene->occluded(origin, down, 0, INFINITY));
        const embree::query_hit_t found = scene->intersect(in_register(origin), in_register(down), 0, INFINITY);
        EXPECT_TRUE(found.hit());
        EXPECT_FLOAT_EQ(found.t, 1.0f);
        EXPECT_TRUE(scene->occluded(in_register(origin), in_register(down), 0, INFINITY));
    }
}

TEST_F(EmbreeAdapter, InstancesKeepTracedRaysWithinEmbreesRangeInTheirOwnSpace)
{
    const float L = embree::max_ray_component;
    struct transform_case_t {
        const char* name;
        float x_scale, y_scale, z_scale;
        float tx;
        float reach; // 0: refused
    };
    const std::vector<transform_case_t> cases{
        {"identity", 1, 1, 1, 0, L / 4},
        {"half size", 0.5f, 0.5f, 0.5f, 0, L / 8},
        {"a thousandth", 1e-3f, 1e-3f, 1e-3f, 0, L / 4 / 1e3f},
        {"flattened", 1, 1, 1e-5f, 0, L / 4 / 1e5f},
        {"far away", 1, 1, 1, 1e17f, L / 4 - 1e17f},
        {"at 1e19", 1, 1, 1, 1e19f, 0},
        {"scaled to 1e-20", 1e-20f, 1e-20f, 1e-20f, 0, 0},
        {"singular", 1, 0, 1, 0, 0},
        {"stretched beyond conditioning", 1, 1, 1e-8f, 0, 0},
        {"not finite", 1, INFINITY, 1, 0, 0},
        {"NaN", 1, 1, 1, NAN, 0},
    };
    unit_quad_t quad;
    embree::scene_t mesh;
    mesh.add_triangle_mesh(&quad.vertices[0][0], 4, &quad.triangles[0][0], 2);
    mesh.commit();
    for (const transform_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        float columns[4][4];
        translation(columns, c.tx, 0, 0);
        columns[0][0] = c.x_scale;
        columns[1][1] = c.y_scale;
        columns[2][2] = c.z_scale;
        embree::scene_t top;
        const std::uint32_t id = top.add_instance(mesh, columns);
        top.commit();
        if (c.reach == 0) {
            EXPECT_EQ(id, embree::invalid_id);
            EXPECT_EQ(top.reach(), L);
            continue;
        }
        EXPECT_EQ(id, 0u);
        EXPECT_NEAR(top.reach(), c.reach, c.reach * 1e-5f);
        // within reach the quad is met; beyond it (where the ray in the instance's space would leave
        // Embree's range) nothing is
        const float centre[3] = {c.tx + 0.5f * c.x_scale, 0.5f * c.y_scale, 1};
        const float down[3] = {0, 0, -1};
        // (far away, single precision cannot tell the quad's corners apart)
        if (c.tx == 0) {
            EXPECT_TRUE(top.intersect(centre, down, 0, INFINITY).hit());
        }
        {
            const float far_down[3] = {0, 0, -std::nextafter(top.reach(), INFINITY)};
            EXPECT_FALSE(top.intersect(centre, far_down, 0, INFINITY).hit());
            EXPECT_FALSE(top.occluded(centre, far_down, 0, INFINITY));
            const __m128 origin = _mm_setr_ps(centre[0], centre[1], centre[2], 0);
            EXPECT_FALSE(top.intersect(origin, _mm_setr_ps(0, 0, far_down[2], 0), 0, INFINITY).hit());
            EXPECT_FALSE(top.occluded(origin, _mm_setr_ps(0, 0, far_down[2], 0), 0, INFINITY));
            if (c.tx == 0) {
                const __m128 at_reach = _mm_setr_ps(0, 0, -top.reach(), 0);
                EXPECT_TRUE(top.intersect(origin, at_reach, 0, INFINITY).hit());
                EXPECT_TRUE(top.occluded(origin, at_reach, 0, INFINITY));
            }
        }
    }
}

// A mesh and a shape traced in the top-level hierarchy itself answer as they do under an identity
// instance: their own top-level ids (counted with the instances beside them), the same primitive, u, v and
// distance, the same occlusion, and the same reach.
TEST_F(EmbreeAdapter, GeometryPlacedInPlaceAnswersAsItsIdentityInstance)
{
    // the quad moved to x = 5, clear of the sphere at the origin
    unit_quad_t quad;
    for (auto& vertex : quad.vertices)
        vertex[0] += 5;
    unit_sphere_t sphere;
    embree::scene_t mesh, shape, empty, instanced, in_place;
    mesh.add_triangle_mesh(&quad.vertices[0][0], 4, &quad.triangles[0][0], 2);
    mesh.commit();
    shape.add_user_geometry(&sphere, unit_sphere_t::callbacks());
    shape.commit();
    empty.commit();
    float identity[4][4], moved[4][4];
    translation(identity, 0, 0, 0);
    translation(moved, 10, 0, 0);
    // the same three in both: the quad and a sphere untransformed, and a sphere moved to x = 10 between them
    EXPECT_EQ(instanced.add_instance(mesh, identity), 0u);
    EXPECT_EQ(instanced.add_instance(shape, moved), 1u);
    EXPECT_EQ(instanced.add_instance(shape, identity), 2u);
    instanced.commit();
    EXPECT_EQ(in_place.add_in_place(mesh.handle()), 0u);
    EXPECT_EQ(in_place.add_instance(shape, moved), 1u);
    EXPECT_EQ(in_place.add_in_place(shape.handle()), 2u);
    EXPECT_EQ(in_place.add_in_place(empty.handle()), embree::invalid_id);
    EXPECT_NO_THROW(embree::check_error()); // the empty scene's missing geometry is no error
    EXPECT_THROW(in_place.add_in_place(nullptr), std::runtime_error);
    in_place.commit();
    EXPECT_EQ(in_place.reach(), instanced.reach());
    // placed alone, the mesh lowers the reach as its identity instance would
    embree::scene_t alone;
    alone.add_in_place(mesh.handle());
    alone.commit();
    EXPECT_EQ(alone.reach(), embree::max_ray_component / 4);

    struct ray_case_t {
        const char* name;
        float origin[3];
        float direction[3];
        float t_far;
        std::uint32_t instance; // invalid_id: a miss
    };
    const std::vector<ray_case_t> cases{
        {"quad, first triangle", {5.75f, 0.25f, 1}, {0, 0, -1}, INFINITY, 0},
        {"quad, second triangle, slanted", {5.2f, 0.7f, 2}, {0.05f, 0.02f, -1}, INFINITY, 0},
        {"sphere through the instance", {10, 0, 5}, {0, 0, -1}, INFINITY, 1},
        {"sphere in place", {0, 0, -5}, {0, 0, 1}, INFINITY, 2},
        {"short of the sphere", {0, 0, -5}, {0, 0, 1}, 3.5f, embree::invalid_id},
        {"beside everything", {3, 3, 5}, {0, 0, -1}, INFINITY, embree::invalid_id},
    };
    for (const ray_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const embree::query_hit_t expected = instanced.intersect(c.origin, c.direction, 0, c.t_far);
        const embree::query_hit_t found = in_place.intersect(c.origin, c.direction, 0, c.t_far);
        ASSERT_EQ(found.hit(), c.instance != embree::invalid_id);
        ASSERT_EQ(expected.hit(), found.hit());
        EXPECT_EQ(in_place.occluded(c.origin, c.direction, 0, c.t_far), found.hit());
        if (!found.hit())
            continue;
        EXPECT_EQ(found.instance_id, c.instance);
        EXPECT_EQ(expected.instance_id, c.instance);
        EXPECT_EQ(found.primitive_id, expected.primitive_id);
        // an instance carries the ray through Embree's inverse of the identity, a hair off 1
        EXPECT_NEAR(found.t, expected.t, 1e-5f * expected.t);
        EXPECT_NEAR(found.u, expected.u, 1e-5f);
        EXPECT_NEAR(found.v, expected.v, 1e-5f);
    }
    // beyond the reach nothing is met, as through the instance
    const float above[3] = {5.5f, 0.5f, 1};
    const float far_down[3] = {0, 0, -std::nextafter(in_place.reach(), INFINITY)};
    EXPECT_FALSE(in_place.intersect(above, far_down, 0, INFINITY).hit());
    EXPECT_FALSE(in_place.occluded(above, far_down, 0, INFINITY));
}

namespace {

// A mesh copied into world space under a transform answers as its instance under that transform: its
// own top-level id, the same primitive, u, v and distance to the last bits, the same occlusion and reach.
// The mesh's scene is left uncommitted, as a mesh node leaves it: the copy needs no hierarchy of the
// mesh, and the instance commits it. A shape has no triangles to copy, a transform that no ray could be
// traced against is refused as the instance refuses it, and a scene this adapter did not make is refused.
// Removed, a geometry is met no more, and the reach rises back.
TEST_F(EmbreeAdapter, AWorldCopyAnswersAsItsInstanceAndGoesWhenRemoved)
{
    unit_quad_t quad;
    unit_sphere_t sphere;
    embree::scene_t mesh, shape, copied, instanced;
    mesh.add_triangle_mesh(&quad.vertices[0][0], 4, &quad.triangles[0][0], 2);
    shape.add_user_geometry(&sphere, unit_sphere_t::callbacks());
    shape.commit();
    // turned a quarter about x, doubled and moved to (3, 1, 2)
    const float columns[4][4] = {{2, 0, 0, 0}, {0, 0, 2, 0}, {0, -2, 0, 0}, {3, 1, 2, 1}};
    const float singular[4][4] = {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(copied.add_world_copy(mesh.handle(), columns, 4), 4u);
    EXPECT_EQ(copied.add_world_copy(shape.handle(), columns), embree::invalid_id);
    EXPECT_EQ(copied.add_world_copy(mesh.handle(), singular), embree::invalid_id);
    EXPECT_THROW(copied.add_world_copy(nullptr, columns), std::runtime_error);
    RTCScene foreign = rtcNewScene(embree::device());
    EXPECT_THROW(copied.add_world_copy(foreign, columns), std::runtime_error);
    EXPECT_THROW(copied.add_in_place(foreign), std::runtime_error);
    rtcReleaseScene(foreign);
    copied.commit();
    EXPECT_EQ(instanced.add_instance(mesh.handle(), columns, 4), 4u);
    instanced.commit();
    EXPECT_EQ(copied.reach(), instanced.reach());
    EXPECT_LT(copied.reach(), embree::max_ray_component);

    int hits = 0;
    for (float x : {3.1f, 3.9f, 4.6f, 5.5f})
        for (float z : {2.1f, 2.8f, 3.5f, 4.5f}) {
            SCOPED_TRACE("x " + std::to_string(x) + ", z " + std::to_string(z));
            const float origin[3] = {x, 8, z};
            const float direction[3] = {0.01f, -1, -0.02f};
            const embree::query_hit_t found = copied.intersect(origin, direction, 0, INFINITY);
            const embree::query_hit_t expected = instanced.intersect(origin, direction, 0, INFINITY);
            ASSERT_EQ(found.hit(), expected.hit());
            EXPECT_EQ(copied.occluded(origin, direction, 0, INFINITY), found.hit());
            if (!found.hit())
                continue;
            ++hits;
            EXPECT_EQ(found.instance_id, 4u);
            EXPECT_EQ(found.primitive_id, expected.primitive_id);
            EXPECT_NEAR(found.t, expected.t, 1e-5f * expected.t);
            EXPECT_NEAR(found.u, expected.u, 1e-5f);
            EXPECT_NEAR(found.v, expected.v, 1e-5f);
        }
    EXPECT_GE(hits, 6);

    copied.remove(4);
    copied.commit();
    const float onto[3] = {4, 8, 3};
    const float down[3] = {0, -1, 0};
    EXPECT_FALSE(copied.intersect(onto, down, 0, INFINITY).hit());
    EXPECT_EQ(copied.reach(), embree::max_ray_component);
    // the id is free again
    EXPECT_EQ(copied.add_instance(shape.handle(), columns, 4), 4u);
}

} // namespace

namespace {

// A scene of pieces builds its first hierarchy once. A geometry removed after the first commit stays in it,
// hidden from every ray: the ray goes on to what lies behind, and neither a hit nor an occlusion names it.
// What comes after the first commit, under a removed geometry's id too, is found with that id; the rest
// answers as it did, to the bit. Each way of placing a geometry in turn: a mesh in place, a world copy, a
// shape in place, an instance. A removal with nothing added since, when the scene has no second hierarchy
// yet, hides the geometry as well.
TEST_F(EmbreeAdapter, APiecesSceneHidesWhatGoesAfterItsFirstCommitAndFindsWhatComesLater)
{
    unit_quad_t quad, beside, big;
    for (auto& vertex : beside.vertices)
        vertex[0] += 5;
    for (auto& vertex : big.vertices)
        for (int i = 0; i < 2; ++i)
            vertex[i] = vertex[i] * 40 - 20;
    unit_sphere_t sphere;
    embree::scene_t mesh, mesh_beside, shape, floor;
    mesh.add_triangle_mesh(&quad.vertices[0][0], 4, &quad.triangles[0][0], 2);
    mesh_beside.add_triangle_mesh(&beside.vertices[0][0], 4, &beside.triangles[0][0], 2);
    shape.add_user_geometry(&sphere, unit_sphere_t::callbacks());
    shape.commit();
    floor.add_triangle_mesh(&big.vertices[0][0], 4, &big.triangles[0][0], 2);
    float at_minus_5[4][4], at_10[4][4], below[4][4];
    translation(at_minus_5, -5, 0, 0);
    translation(at_10, 10, 0, 0);
    translation(below, 0, 0, -10);

    struct way_t {
        const char* name;
        std::uint32_t id;
        RTCScene child;
        float x; // the child's translation along x, where it is placed so
        float over[3]; // a point above it, at z = 5
    };
    const way_t ways[] = {
        {"a mesh in place", 0, mesh_beside.handle(), 0, {5.7f, 0.2f, 5}},
        {"a world copy", 1, mesh.handle(), -5, {-4.3f, 0.6f, 5}},
        {"a shape in place", 2, shape.handle(), 0, {0, 0.2f, 5}},
        {"an instance", 3, shape.handle(), 10, {10.2f, 0.1f, 5}},
    };
    // each way placed as it was first placed
    const auto place = [&](embree::scene_t& scene, const way_t& way) {
        switch (way.id) {
        case 0:
        case 2:
            return scene.add_in_place(way.child, way.id);
        case 1:
            return scene.add_world_copy(way.child, at_minus_5, way.id);
        default:
            return scene.add_instance(way.child, at_10, way.id);
        }
    };
    const float down[3] = {0, 0, -1};
    for (const way_t& way : ways) {
        SCOPED_TRACE(way.name);
        embree::scene_t scene(embree::build_t::pieces);
        for (const way_t& each : ways)
            ASSERT_EQ(place(scene, each), each.id);
        ASSERT_EQ(scene.add_world_copy(floor.handle(), below, 4), 4u);
        scene.commit();
        const float reach = scene.reach();
        std::vector<embree::query_hit_t> before;
        for (const way_t& each : ways)
            before.push_back(scene.intersect(each.over, down, 0, INFINITY));
        ASSERT_EQ(before[way.id].instance_id, way.id);

        // removed alone: the floor is met where it was
        scene.remove(way.id);
        scene.commit();
        const embree::query_hit_t gone = scene.intersect(way.over, down, 0, INFINITY);
        EXPECT_EQ(gone.instance_id, 4u);
        EXPECT_NEAR(gone.t, 15.0f, 1e-4f);
        EXPECT_FALSE(scene.occluded(way.over, down, 0, 14.0f));

        // moved 20 along y: found there with its id, no longer where it was, where the floor is met instead
        float aside[4][4];
        translation(aside, way.x, 20, 0);
        ASSERT_EQ(scene.add_instance(way.child, aside, way.id), way.id);
        scene.commit();
        const embree::query_hit_t there = scene.intersect(way.over, down, 0, INFINITY);
        EXPECT_EQ(there.instance_id, 4u);
        EXPECT_NEAR(there.t, 15.0f, 1e-4f);
        EXPECT_FALSE(scene.occluded(way.over, down, 0, 14.0f));
        EXPECT_TRUE(scene.occluded(way.over, down, 0, INFINITY));
        const float moved_over[3] = {way.over[0], way.over[1] + 20, way.over[2]};
        const embree::query_hit_t moved = scene.intersect(moved_over, down, 0, INFINITY);
        EXPECT_EQ(moved.instance_id, way.id);
        EXPECT_NEAR(moved.t, before[way.id].t, 1e-5f * before[way.id].t);
        EXPECT_TRUE(scene.occluded(moved_over, down, 0, 6.0f));
        for (std::size_t n = 0; n < std::size(ways); ++n) {
            if (ways[n].id == way.id)
                continue;
            const embree::query_hit_t now = scene.intersect(ways[n].over, down, 0, INFINITY);
            EXPECT_EQ(now.instance_id, before[n].instance_id) << ways[n].name;
            EXPECT_EQ(now.primitive_id, before[n].primitive_id) << ways[n].name;
            EXPECT_EQ(now.t, before[n].t) << ways[n].name;
        }
        EXPECT_LE(scene.reach(), reach);
        // an id that the scene holds is not given again
        EXPECT_THROW(scene.add_instance(shape.handle(), aside, 4), std::runtime_error);

        // back as it was placed, now in the second scene: found where it was, nothing where it went
        scene.remove(way.id);
        ASSERT_EQ(place(scene, way), way.id);
        scene.commit();
        const embree::query_hit_t back = scene.intersect(way.over, down, 0, INFINITY);
        EXPECT_EQ(back.instance_id, way.id);
        EXPECT_NEAR(back.t, before[way.id].t, 1e-5f * before[way.id].t);
        EXPECT_FALSE(scene.intersect(moved_over, down, 0, INFINITY).hit());
        EXPECT_FALSE(scene.occluded(moved_over, down, 0, INFINITY));
    }
}

} // namespace
