// The Scene node: class data, defaults, rays through scenes of instances (ids, distances, frames), the
// environment sphere, occlusion, the accessors, what is left out, and stored bodies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/framework/core.h"
#include "core/framework/testing/cache_lines.h"
#include "core/framework/testing/core_log_capture.h"
#include "core/framework/testing/test_engine.h"
#include "core/lights/emission_sampler.h"
#include "core/media/vacuum_medium.h"
#include "core/scene/scene_node_testing.h"
#include "core/scene/triangle_mesh_testing.h"

namespace quorvel {

namespace {

using namespace scene_testing;
using test_bytes::hex;

constexpr float pi = 3.14159265f;
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// The tests edit and walk the graph as the one thread that edits it does, holding the edit gate: the
// background build of a moved scene's hierarchy waits for it, as it waits for every edit.
class Scene : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        core().hold_edits();
        held_ = true;
    }
    void TearDown() override { let_go(); }
    void let_go()
    {
        if (held_)
            core().release_edits();
        held_ = false;
    }

private:
    bool held_ = false;
};

// --- class data ---

TEST_F(Scene, ClassInformationPlugsAndMetadata)
{
    const iface::any_map& info = node_classes().at(api::clsids::Scene).class_info();
    EXPECT_EQ(any_map_get<const std::string&>(info, "class_name"), "Scene");
    EXPECT_EQ(any_map_get<const std::string&>(info, "ui-name"), "Scene");
    const iface::guid_set supported{api::i_node1_t::iid, api::i_scene_t::iid, i_scene_t::iid,
                                    iface::i_serializable_t::iid};
    EXPECT_EQ(any_map_get<const iface::guid_set&>(info, "supported_interfaces"), supported);

    auto scene = make_registered(api::clsids::Scene);
    EXPECT_EQ(scene->supported_interfaces(), supported);
    const iface::any_map& metadata = *scene->metadata();
    EXPECT_EQ(any_map_get<const std::string&>(metadata, "desc"), "Node representing the scene to be rendered.");
    EXPECT_EQ(metadata.count("refs"), 0u);

    struct plug_row_t {
        std::int32_t index;
        const char* name;
        iface::guid_t accepted;
        bool multiple;
        const char* ui_name;
        const char* desc;
    };
    const plug_row_t plugs[] = {
        {0, "instances", i_multi_surface_instance_t::iid, true, "Instances", "Objects that make up the scene."},
        {1, "environment", i_environment_emission_t::iid, false, "Environment",
         "Illumination coming from the environment, such as the sky or an environment map."},
        {2, "medium", i_medium_t::iid, false, "Medium",
         "The medium the scene is immersed in, could be air, or water, etc."},
    };
    ASSERT_EQ(scene->plugs().size(), 3u);
    for (const plug_row_t& row : plugs) {
        SCOPED_TRACE(row.name);
        const auto plug = scene->plugs().at(row.index);
        EXPECT_EQ(plug->name(), row.name);
        EXPECT_EQ(plug->accepted_interfaces(), iface::guid_set{row.accepted});
        EXPECT_EQ(plug->is_multiple(), row.multiple);
        const iface::any_map& texts = scene->plug_info(row.name);
        EXPECT_EQ(texts.size(), 2u);
        EXPECT_EQ(any_map_get<const std::string&>(texts, "ui-name"), row.ui_name);
        EXPECT_EQ(any_map_get<const std::string&>(texts, "desc"), row.desc);
    }

    iptr<iface::i_unknown_t> inner;
    EXPECT_FALSE(scene_t::create(scene, i_scene_t::iid, inner.slot()));
    EXPECT_TRUE(scene_t::create(scene, iface::i_unknown_t::iid, inner.slot()));
}

TEST_F(Scene, AFreshSceneGetsANullEnvironmentAndAVacuum)
{
    auto scene = make_scene({});
    const auto environment = source_of(scene, 1);
    const auto medium = source_of(scene, 2);
    EXPECT_EQ(clsid_of(environment), clsids::NullEnvironment);
    EXPECT_EQ(clsid_of(medium), clsids::VacuumMedium);

    i_scene_t& face = render_face(scene);
    EXPECT_EQ(face.environment(), query<i_environment_emission_t>(environment).get());
    EXPECT_EQ(face.medium(), query<i_medium_t>(medium).get());
    ASSERT_EQ(face.instances().size(), 1u);
    EXPECT_EQ(face.instances()[0], query<i_instance_t>(environment).get());
    EXPECT_TRUE(face.instances()[0]->is_environment());
    EXPECT_TRUE(face.emitters().empty());
    EXPECT_TRUE(face.surface_instances().empty());
    EXPECT_TRUE(face.bounds().empty());
    EXPECT_TRUE(near_xyz(face.bounding_sphere().centre, {0, 0, 0}, 0));
    EXPECT_EQ(face.bounding_sphere().radius, 0.0f);
    EXPECT_EQ(face.total_area(), 0.0f);
    EXPECT_EQ(face.max_material_count_0(), 1);

    // every ray reaches the environment, on the sphere about the origin through 1.05 x the camera's distance
    test_context_t ctx({0, 0, 5});
    surface_hit_t ids;
    face.intersect_ids(ray_of({0, 0, 5}, {0, 0, -1}), ids);
    EXPECT_EQ(ids.instance_id, -1);
    EXPECT_EQ(ids.t, INFINITY);
    EXPECT_FALSE(face.occluded(ray_of({0, 0, 5}, {0, 0, -1})));
    surface_hit_t hit;
    face.intersect(ray_of({0, 0, 5}, {0, 0, -1}), hit, ctx.context);
    EXPECT_EQ(hit.instance_id, 0);
    EXPECT_EQ(hit.primitive_id, 0);
    EXPECT_TRUE(near_value(hit.t, 5 + 5.25f));
    EXPECT_TRUE(near_xyz(hit.P, {0, 0, -5.25f}));
}

TEST_F(Scene, AnEmptySceneSeenFromItsCentreMeetsTheEnvironmentOneUnitAway)
{
    // the bounding sphere and the camera's distance from it are both 0: the sphere the environment's light
    // points lie on has radius 1, and the rays leave the scene there, facing the environment's inside
    auto scene = make_scene({});
    i_scene_t& face = render_face(scene);
    for (const bool camera : {true, false}) {
        SCOPED_TRACE(camera ? "camera at the origin" : "no camera");
        test_context_t ctx({0, 0, 0});
        if (!camera)
            ctx.context.camera_instance = nullptr;
        for (const xyz_t direction : {xyz_t{0, 0, -1}, xyz_t{0.6f, 0.8f, 0}}) {
            surface_hit_t hit;
            face.intersect(ray_of({0, 0, 0}, direction), hit, ctx.context);
            EXPECT_EQ(hit.instance_id, 0);
            EXPECT_TRUE(near_value(hit.t, 1.0f));
            EXPECT_TRUE(near_xyz(hit.P, direction, 1e-6f));
            const xyz_t inward{-direction[0], -direction[1], -direction[2]};
            EXPECT_TRUE(near_xyz(hit.Ng, inward, 1e-6f));
            EXPECT_TRUE(near_xyz(hit.Ns, inward, 1e-6f));
        }
    }
}

// --- the environment sphere ---

TEST_F(Scene, MissesLandOnTheEnvironmentSphere)
{
    // a quad over [0, 1]^2 at z = 0: bounds centre (0.5, 0.5, 0), radius sqrt(0.5)
    const float r = std::sqrt(0.5f);
    struct row_t {
        const char* what;
        bool camera;
        xyz_t camera_position;
        xyz_t origin, direction;
        float t_far;
        float t; // NaN: the hit stays reset
        xyz_t P, Ng;
    };
    const row_t rows[] = {
        {"no camera: the scene's own sphere", false, {0, 0, 0}, {0.5f, 0.5f, 0.1f}, {0, 0, 1}, INFINITY, r - 0.1f,
         {0.5f, 0.5f, r}, {0, 0, -1}},
        {"camera inside the scene's sphere", true, {0.5f, 0.5f, 0.2f}, {0.5f, 0.5f, 0.1f}, {0, 0, 1}, INFINITY,
         r - 0.1f, {0.5f, 0.5f, r}, {0, 0, -1}},
        {"camera far away: 1.05 x its distance", true, {0.5f, 0.5f, 100}, {0.5f, 0.5f, 0.1f}, {0, 0, 1}, INFINITY,
         105 - 0.1f, {0.5f, 0.5f, 105}, {0, 0, -1}},
        {"sideways from the camera", true, {0.5f, 0.5f, 100}, {0.5f, 0.5f, 100}, {1, 0, 0}, INFINITY,
         std::sqrt(105.0f * 105.0f - 100.0f * 100.0f), {0.5f + std::sqrt(105.0f * 105.0f - 100.0f * 100.0f), 0.5f, 100},
         {-std::sqrt(105.0f * 105.0f - 100.0f * 100.0f) / 105, 0, -100.0f / 105}},
        {"a ray that ends before the sphere misses", true, {0.5f, 0.5f, 100}, {0.5f, 0.5f, 0.1f}, {0, 0, 1}, 50,
         nan_value, {0, 0, 0}, {0, 0, 0}},
    };
    auto scene = make_scene({make_instance(api::clsids::SurfaceInstance, make_quad())});
    i_scene_t& face = render_face(scene);
    ASSERT_EQ(face.instances().size(), 2u);
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        test_context_t ctx(row.camera_position);
        if (!row.camera)
            ctx.context.camera_instance = nullptr;
        surface_hit_t hit;
        face.intersect(ray_of(row.origin, row.direction, 0.0f, row.t_far), hit, ctx.context);
        if (std::isnan(row.t)) {
            EXPECT_EQ(hit.instance_id, -1);
            EXPECT_EQ(hit.primitive_id, -1);
            EXPECT_EQ(hit.t, INFINITY);
            EXPECT_EQ(hit.shading, nullptr);
            continue;
        }
        EXPECT_EQ(hit.instance_id, 1);
        EXPECT_EQ(hit.primitive_id, 0);
        EXPECT_TRUE(near_value(hit.t, row.t, 1e-5f));
        EXPECT_TRUE(near_xyz(hit.P, row.P, 1e-5f));
        EXPECT_TRUE(near_xyz(hit.Ng, row.Ng, 1e-4f));
        EXPECT_TRUE(near_xyz(hit.Ns, row.Ng, 1e-4f));
        EXPECT_EQ(hit.tex_u, 0.0f);
        EXPECT_EQ(hit.tex_v, 0.0f);
        EXPECT_EQ(hit.epsilon_scale, 0.0f);
        EXPECT_EQ(hit.face_group, 0);
        // the environment completes the record with its own
        ASSERT_NE(hit.shading, nullptr);
        EXPECT_EQ(hit.shading->flags, shading_record_t::environment_flag);
        EXPECT_EQ(hit.instance, face.instances().back());
        // the frame from the normal: dPdu from the larger of x cross N and y cross N
        const vector4_t N = hit.Ng;
        const vector4_t a = cross({1, 0, 0, 0}, N), b = cross({0, 1, 0, 0}, N);
        const vector4_t dPdu = normalize(length_squared3(a) > length_squared3(b) ? a : b);
        EXPECT_TRUE(near_xyz(hit.dPdu, {dPdu.x, dPdu.y, dPdu.z}, 1e-5f));
        const vector4_t dPdv = normalize(cross(N, dPdu));
        EXPECT_TRUE(near_xyz(hit.dPdv, {dPdv.x, dPdv.y, dPdv.z}, 1e-5f));
    }
}

// --- rays through instances ---

struct traced_scene_t {
    iptr<api::i_node1_t> scene;
    std::vector<iptr<api::i_node1_t>> nodes; // 0: unit sphere at the origin, 1: sphere of radius 0.5 at
                                             // (3, 0, 0), 2: quad turned to face -y at y = -2
};

traced_scene_t three_instances()
{
    traced_scene_t t;
    t.nodes.push_back(make_instance(api::clsids::SurfaceInstance, nullptr));
    t.nodes.push_back(make_instance(api::clsids::SurfaceInstance, nullptr,
                                    make_srt({0.5f, 0.5f, 0.5f}, {0, 0, 0}, {3, 0, 0})));
    t.nodes.push_back(
        make_instance(api::clsids::SurfaceInstance, make_quad(), make_srt({2, 2, 2}, {90, 0, 0}, {-1, -2, -1})));
    t.scene = make_scene(t.nodes);
    return t;
}

struct ray_row_t {
    const char* what;
    xyz_t origin, direction;
    float t_near, t_far;
    int node; // -1: nothing
    float t;
    xyz_t P, Ng;
};

const ray_row_t ray_rows[] = {
    {"unit sphere from above", {0, 0, 5}, {0, 0, -1}, 0, INFINITY, 0, 4, {0, 0, 1}, {0, 0, 1}},
    {"small sphere from the side", {10, 0, 0}, {-1, 0, 0}, 0, INFINITY, 1, 6.5f, {3.5f, 0, 0}, {1, 0, 0}},
    {"small sphere in front of the unit one", {6, 0, 0}, {-1, 0, 0}, 0, INFINITY, 1, 2.5f, {3.5f, 0, 0}, {1, 0, 0}},
    {"past the unit sphere, onto the quad", {0.9f, 5, 0.9f}, {0, -1, 0}, 0, INFINITY, 2, 7, {0.9f, -2, 0.9f},
     {0, -1, 0}},
    {"the unit sphere hides the quad", {0, 5, 0}, {0, -1, 0}, 0, INFINITY, 0, 4, {0, 1, 0}, {0, 1, 0}},
    {"from below the quad", {0.5f, -6, 0.5f}, {0, 1, 0}, 0, INFINITY, 2, 4, {0.5f, -2, 0.5f}, {0, -1, 0}},
    {"ends before the unit sphere", {0, 0, 5}, {0, 0, -1}, 0, 3.5f, -1, 0, {0, 0, 0}, {0, 0, 0}},
    {"starts beyond the small sphere", {10, 0, 0}, {-1, 0, 0}, 8, INFINITY, 0, 9, {1, 0, 0}, {1, 0, 0}},
    {"passes everything", {0, 0, 5}, {1, 0, 0}, 0, INFINITY, -1, 0, {0, 0, 0}, {0, 0, 0}},
};

TEST_F(Scene, RaysFindTheNearestInstance)
{
    traced_scene_t t = three_instances();
    i_scene_t& face = render_face(t.scene);
    ASSERT_EQ(face.surface_instances().size(), 3u);
    ASSERT_EQ(face.instances().size(), 4u);
    test_context_t ctx({0, 0, 50});
    for (const ray_row_t& row : ray_rows) {
        SCOPED_TRACE(row.what);
        const ray_t ray = ray_of(row.origin, row.direction, row.t_near, row.t_far);
        surface_hit_t hit;
        face.intersect(ray, hit, ctx.context);
        surface_hit_t ids;
        ids.P = {7, 7, 7, 0};
        ids.face_group = 42;
        ids.epsilon_scale = 3;
        face.intersect_ids(ray, ids);
        if (row.node < 0) {
            EXPECT_FALSE(face.occluded(ray));
            EXPECT_EQ(ids.instance_id, -1);
            EXPECT_EQ(ids.t, INFINITY);
            // beyond everything lies the environment, unless the ray ends first
            EXPECT_EQ(hit.instance_id, row.t_far == INFINITY ? 3 : -1);
            continue;
        }
        const std::int32_t id = placement_of(t.scene, t.nodes[static_cast<std::size_t>(row.node)]);
        ASSERT_GE(id, 0);
        EXPECT_TRUE(face.occluded(ray));
        EXPECT_EQ(hit.instance_id, id);
        EXPECT_EQ(hit.instance, face.instances()[static_cast<std::size_t>(id)]);
        EXPECT_EQ(hit.shading, &base_of(t.nodes[static_cast<std::size_t>(row.node)]).shading());
        EXPECT_TRUE(near_value(hit.t, row.t, 1e-5f));
        EXPECT_TRUE(near_xyz(hit.P, row.P, 1e-5f));
        EXPECT_TRUE(near_xyz(hit.Ng, row.Ng, 1e-4f));
        // intersect_ids: the ids and t, u and v reset to 0, nothing else touched
        EXPECT_EQ(ids.instance_id, id);
        EXPECT_EQ(ids.primitive_id, hit.primitive_id);
        EXPECT_EQ(ids.t, hit.t);
        EXPECT_EQ(ids.u, 0.0f);
        EXPECT_EQ(ids.v, 0.0f);
        EXPECT_TRUE(near_xyz(ids.P, {7, 7, 7}, 0));
        EXPECT_EQ(ids.face_group, 42);
        EXPECT_EQ(ids.epsilon_scale, 3.0f);
    }
}

TEST_F(Scene, MeshHitsReportTheirTriangleAndFaceGroup)
{
    mesh_testing::mesh_input_t in;
    in.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 0, 3, 0, 0, 2, 1, 0};
    in.triangles = {0, 1, 2, 3, 4, 5};
    in.face_group_count = 2;
    in.face_groups = {1, 0};
    auto node = make_instance(api::clsids::SurfaceInstance, query<api::i_node1_t>(mesh_testing::make_mesh(in)),
                              make_srt({1, 1, 1}, {0, 0, 0}, {0, 0, -1}));
    auto scene = make_scene({node});
    test_context_t ctx;
    struct row_t {
        xyz_t origin;
        std::int32_t primitive, face_group;
        float u, v;
    };
    for (const row_t& row : {row_t{{0.25f, 0.5f, 1}, 0, 1, 0.25f, 0.5f}, row_t{{2.5f, 0.25f, 1}, 1, 0, 0.5f, 0.25f}}) {
        SCOPED_TRACE(row.primitive);
        surface_hit_t hit;
        render_face(scene).intersect(ray_of(row.origin, {0, 0, -1}), hit, ctx.context);
        ASSERT_EQ(hit.instance_id, 0);
        EXPECT_EQ(hit.primitive_id, row.primitive);
        EXPECT_EQ(hit.face_group, row.face_group);
        EXPECT_TRUE(near_value(hit.u, row.u));
        EXPECT_TRUE(near_value(hit.v, row.v));
        EXPECT_TRUE(near_value(hit.t, 2));
        EXPECT_EQ(hit.shading->face_groups[static_cast<std::size_t>(hit.face_group)].material,
                  query<i_material_t>(source_of(node, 2 + row.face_group)).get());
    }
}

TEST_F(Scene, AccessorsSumAndBoundTheInstances)
{
    material_setup_t glowing;
    glowing.flags = material_visible | material_emits;
    glowing.counts = {3, 1, 2};
    traced_scene_t t = three_instances();
    reconnect(t.nodes[1], 2, make_material(glowing));
    material_setup_t counted;
    counted.counts = {1, 4, 1};
    reconnect(t.nodes[2], 2, make_material(counted));
    t.scene->update(nullptr, false);

    i_scene_t& face = render_face(t.scene);
    EXPECT_TRUE(near_xyz(face.bounds().minimum, {-1, -2, -1}));
    EXPECT_TRUE(near_xyz(face.bounds().maximum, {3.5f, 1, 1}));
    const bounding_sphere_t sphere = face.bounding_sphere();
    EXPECT_TRUE(near_xyz(sphere.centre, {1.25f, -0.5f, 0}));
    EXPECT_TRUE(near_value(sphere.radius, std::sqrt(2.25f * 2.25f + 1.5f * 1.5f + 1)));
    EXPECT_TRUE(near_value(face.total_area(), 4 * pi + pi + 4, 1e-5f));
    EXPECT_EQ(face.max_material_count_0(), 3);
    EXPECT_EQ(face.max_material_count_1(), 4);
    EXPECT_EQ(face.max_material_count_2(), 2);
    ASSERT_EQ(face.emitters().size(), 1u);
    EXPECT_EQ(face.emitters()[0], query<i_emission_t>(t.nodes[1]).get());
    // the null environment is the last instance and emits nothing
    EXPECT_FALSE(face.instances().back()->is_emissive());
}

TEST_F(Scene, WhatEverySampleReadsLiesOnCacheLinesOfItsOwn)
{
    // read by every sample of every thread: a line shared with what one thread writes during a pass (its
    // memory pool, say) makes every other thread's read of it miss
    material_setup_t glowing;
    glowing.flags = material_visible | material_emits;
    traced_scene_t t = three_instances();
    reconnect(t.nodes[1], 2, make_material(glowing));
    t.scene->update(nullptr, false);
    const i_scene_t& face = render_face(t.scene);
    const emission_sampler_t lights(face);
    ASSERT_FALSE(lights.emitters().empty());

    std::vector<testing::line_block_t> blocks;
    testing::add_elements(blocks, "the scene's instances", face.instances());
    testing::add_elements(blocks, "the scene's emitters", face.emitters());
    for (std::size_t i = 0; i < t.nodes.size(); ++i)
        testing::add_elements(blocks, "the face groups of instance " + std::to_string(i),
                              base_of(t.nodes[i]).shading().face_groups);
    testing::add_elements(blocks, "the face groups of points", default_shading_record().face_groups);
    testing::add_elements(blocks, "the lights' emitters", lights.emitters());
    testing::add_elements(blocks, "the lights' elements", lights.elements());
    testing::expect_own_lines(blocks);
}

TEST_F(Scene, WhatCannotBePlacedIsLeftOutAndIdsStayConsecutive)
{
    transform_data_t nan_record = identity_transform_data;
    nan_record.matrix.x_axis.y = nan_value;
    std::vector<iptr<api::i_node1_t>> nodes{
        make_instance(api::clsids::SurfaceInstance, nullptr, make_srt({1, 1, 1}, {0, 0, 0}, {0, 0, 4})),
        make_instance(api::clsids::SurfaceInstance, make_impostor(i_surface_geometry_t::iid)),
        make_instance(api::clsids::SurfaceInstance, nullptr, make_test_transform(nan_record)),
        make_instance(api::clsids::SurfaceInstance, nullptr, make_srt({1, 1, 1}, {0, 0, 0}, {0, 0, -4})),
    };
    auto scene = make_scene(nodes);
    // a node on the "instances" plug that lists the interface without answering it
    EXPECT_TRUE(scene->connect(scene->plugs().at(0), make_impostor(i_multi_surface_instance_t::iid)));
    scene->update(nullptr, false);

    i_scene_t& face = render_face(scene);
    ASSERT_EQ(face.surface_instances().size(), 2u);
    ASSERT_EQ(face.instances().size(), 3u);
    EXPECT_EQ(placement_of(scene, nodes[1]), -1);
    EXPECT_EQ(placement_of(scene, nodes[2]), -1);
    test_context_t ctx;
    for (std::size_t n : {std::size_t{0}, std::size_t{3}}) {
        const std::int32_t id = placement_of(scene, nodes[n]);
        ASSERT_GE(id, 0);
        const float z = n == 0 ? 4.0f : -4.0f;
        surface_hit_t hit;
        face.intersect(ray_of({0, 0, z + 3}, {0, 0, -1}), hit, ctx.context);
        EXPECT_EQ(hit.instance_id, id);
        EXPECT_EQ(hit.instance, face.instances()[static_cast<std::size_t>(id)]);
    }
}

TEST_F(Scene, EveryInstanceOfAGroupGetsItsOwnEmbreeInstance)
{
    auto geometry = make_sphere(0.5f);
    std::vector<iptr<api::i_node1_t>> members;
    for (float x : {-4.0f, 0.0f, 4.0f})
        members.push_back(make_instance(api::clsids::SurfaceInstance, geometry, make_srt({1, 1, 1}, {0, 0, 0}, {x, 0, 0})));
    auto single = make_instance(api::clsids::SurfaceInstance, nullptr, make_srt({1, 1, 1}, {0, 0, 0}, {0, 4, 0}));
    auto scene = make_scene({make_group(members), single});
    i_scene_t& face = render_face(scene);
    ASSERT_EQ(face.surface_instances().size(), 4u);
    test_context_t ctx;
    for (const iptr<api::i_node1_t>& node : {members[0], members[1], members[2], single}) {
        const std::int32_t id = placement_of(scene, node);
        ASSERT_GE(id, 0);
        const vector4_t centre = base_of(node).matrices().matrix.origin;
        surface_hit_t hit;
        face.intersect(ray_of({centre.x, centre.y, 10}, {0, 0, -1}), hit, ctx.context);
        EXPECT_EQ(hit.instance_id, id);
        EXPECT_EQ(hit.instance, query<i_instance_t>(node).get());
    }
}

// --- one hierarchy for what holds still ---

using placement_t = scene_imp_t::placement_t;

std::vector<placement_t> placements_of(const iptr<api::i_node1_t>& scene)
{
    return dynamic_cast<const scene_imp_t&>(render_face(scene)).placements();
}

// A failure's message names the placements it compares.
TEST(ScenePlacements, PrintByName)
{
    EXPECT_EQ(::testing::PrintToString(std::vector<placement_t>{placement_t::in_place, placement_t::world_copy,
                                                                 placement_t::instance}),
              "{ in place, world copy, instance }");
}

// A mesh of two triangles over [x, x + 1] x [y, y + 1] about the plane z = 0, a little tented so that its
// triangles are not coplanar.
iptr<api::i_node1_t> make_tent(float x = 0.0f, float y = 0.0f)
{
    mesh_testing::mesh_input_t in;
    in.positions = {x, y, 0, x + 1, y, 0.25f, x + 1, y + 1, 0, x, y + 1, 0.1f};
    in.triangles = {0, 1, 2, 0, 2, 3};
    in.face_groups = {0, 0};
    return query<api::i_node1_t>(mesh_testing::make_mesh(in));
}

xyz_t xyz_of(const vector4_t& v) { return {v.x, v.y, v.z}; }

// Rays down onto the x-y plane over a grid about `centre`, and the same rays slanted.
std::vector<ray_t> rays_down_about(const xyz_t& centre, float half_width)
{
    std::vector<ray_t> rays;
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            const float x = centre[0] - half_width + 2.0f * half_width * static_cast<float>(i) / 8.0f;
            const float y = centre[1] - half_width + 2.0f * half_width * static_cast<float>(j) / 8.0f;
            rays.push_back(ray_of({x, y, centre[2] + 10.0f}, {0, 0, -1}));
            rays.push_back(ray_of({x - 1.0f, y + 0.5f, centre[2] + 10.0f}, {0.1f, -0.05f, -1.0f}));
        }
    return rays;
}

// The same scene, each geometry placed in one hierarchy where it can be, and each as an Embree
// instance (every geometry given a second user far away, which the rays cannot reach): the same
// instances and primitives, the same distances and barycentric coordinates to the last bits, the same
// occlusion. What stays an instance: a geometry that
// several surface instances place, and a transformed shape.
TEST_F(Scene, GeometryInOneHierarchyAnswersAsItsInstanceWould)
{
    auto tent = make_tent(-4, -4);
    auto turned_tent = make_tent();
    auto quad = make_quad();
    auto sphere = make_sphere(0.75f);
    const std::vector<iptr<api::i_node1_t>> nodes{
        make_instance(api::clsids::SurfaceInstance, tent),
        make_instance(api::clsids::SurfaceInstance, turned_tent, make_srt({2, 2, 2}, {20, -30, 40}, {4, 0, -1})),
        make_instance(api::clsids::SurfaceInstance, sphere, make_srt({1, 1, 1}, {0, 0, 0}, {0, 4, 0})),
        make_instance(api::clsids::SurfaceInstance, nullptr),
        make_instance(api::clsids::SurfaceInstance, quad, make_srt({1, 1, 1}, {0, 0, 0}, {4, 4, 0})),
        make_instance(api::clsids::SurfaceInstance, quad, make_srt({1, 1, 1}, {0, 0, 45}, {8, 0, 0})),
    };
    // the tent in place, the turned one, the sphere, the default unit sphere, the two quads
    const xyz_t centres[] = {{-3.5f, -3.5f, 0}, {4, 1, 0}, {0, 4, 0}, {0, 0, 0}, {4.5f, 4.5f, 0}, {8, 0.7f, 0}};
    auto one_hierarchy = make_scene(nodes);
    std::vector<iptr<api::i_node1_t>> with_far_users = nodes;
    for (const auto& geometry : {tent, turned_tent})
        with_far_users.push_back(
            make_instance(api::clsids::SurfaceInstance, geometry, make_srt({1, 1, 1}, {0, 0, 0}, {1000, 0, 0})));
    with_far_users.push_back(make_instance(api::clsids::SurfaceInstance, source_of(nodes[3], 0),
                                           make_srt({1, 1, 1}, {0, 0, 0}, {1000, 0, 0})));
    auto instances = make_scene(with_far_users);

    const placement_t expected[] = {placement_t::in_place, placement_t::world_copy, placement_t::instance,
                                    placement_t::in_place, placement_t::instance,   placement_t::instance};
    const auto placed_as = [](const iptr<api::i_node1_t>& scene, const iptr<api::i_node1_t>& node) {
        const std::int32_t id = placement_of(scene, node);
        return id < 0 ? std::optional<placement_t>() : placements_of(scene).at(static_cast<std::size_t>(id));
    };
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        EXPECT_EQ(placed_as(one_hierarchy, nodes[n]), expected[n]) << "node " << n;
        EXPECT_EQ(placed_as(instances, nodes[n]), placement_t::instance) << "node " << n;
    }

    i_scene_t& a = render_face(one_hierarchy);
    i_scene_t& b = render_face(instances);
    test_context_t ctx;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        SCOPED_TRACE("about node " + std::to_string(n));
        int hits = 0;
        for (const ray_t& ray : rays_down_about(centres[n], 1.2f)) {
            surface_hit_t found, wanted;
            a.intersect(ray, found, ctx.context);
            b.intersect(ray, wanted, ctx.context);
            EXPECT_EQ(a.occluded(ray), b.occluded(ray));
            if (found.instance == a.instances().back()) {
                // the environment, each scene's own
                EXPECT_EQ(wanted.instance, b.instances().back());
                continue;
            }
            // the surface instances are the same objects in both scenes
            ASSERT_EQ(found.instance, wanted.instance);
            const auto hit_node = std::find_if(nodes.begin(), nodes.end(), [&](const iptr<api::i_node1_t>& node) {
                return found.instance == query<i_instance_t>(node).get();
            });
            ASSERT_NE(hit_node, nodes.end());
            ++hits;
            EXPECT_EQ(found.primitive_id, wanted.primitive_id);
            // Embree carries an instance's rays through its inverse of the transform, a hair off the
            // identity's; a copy in world space meets the moved triangles
            EXPECT_TRUE(near_value(found.t, wanted.t, 1e-5f));
            EXPECT_TRUE(near_value(found.u, wanted.u, 1e-5f));
            EXPECT_TRUE(near_value(found.v, wanted.v, 1e-5f));
            EXPECT_TRUE(near_xyz(found.P, xyz_of(wanted.P), 1e-5f));
            EXPECT_TRUE(near_xyz(found.Ng, xyz_of(wanted.Ng), 1e-5f));
        }
        EXPECT_GT(hits, 15);
    }
}

// How each of `nodes` is placed in `scene`, in node order.
std::vector<placement_t> ways_of(const iptr<api::i_node1_t>& scene, const std::vector<iptr<api::i_node1_t>>& nodes)
{
    std::vector<placement_t> ways;
    for (const auto& node : nodes)
        ways.push_back(placements_of(scene).at(static_cast<std::size_t>(placement_of(scene, node))));
    return ways;
}

// Whether `seen`, asked every 20 ms with the gate held, answers true within `limit`.
bool eventually_under_gate(const std::function<bool()>& seen, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const edit_hold_t hold;
        if (seen())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    }
}

// Waits until the nodes are placed as `wanted` or `limit` went by; the ways seen last.
std::vector<placement_t> ways_when(const iptr<api::i_node1_t>& scene, const std::vector<iptr<api::i_node1_t>>& nodes,
                                   const std::vector<placement_t>& wanted,
                                   std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    std::vector<placement_t> now;
    eventually_under_gate(
        [&] {
            now = ways_of(scene, nodes);
            return now == wanted;
        },
        limit);
    return now;
}

// A tent in place, a tent placed by a transform whose translation (4, 0, 0) the Float3 `translation` holds,
// as the render view's manipulator moves it, and a quad placed at (0, 4, 0), in a scene of their own.
struct three_placed_t {
    three_placed_t()
    {
        auto srt = make_srt({1, 1, 1}, {0, 0, 30}, {0, 0, 0});
        reconnect(srt, 2, translation);
        nodes = {
            make_instance(api::clsids::SurfaceInstance, make_tent()),
            make_instance(api::clsids::SurfaceInstance, make_tent(), srt),
            make_instance(api::clsids::SurfaceInstance, make_quad(), make_srt({1, 1, 1}, {0, 0, 0}, {0, 4, 0})),
        };
        scene = make_scene(nodes);
    }
    // how each node is placed, in node order
    std::vector<placement_t> ways() const { return ways_of(scene, nodes); }
    iptr<api::i_node1_t> translation = make_float3({4, 0, 0});
    std::vector<iptr<api::i_node1_t>> nodes;
    iptr<api::i_node1_t> scene;
};

// A moved instance leaves the hierarchy for an instance of its own, found where it went and no longer where
// it was, and the still geometry answers as before; an update in which nothing moves leaves it so. A change
// of what the scene holds builds the scene anew, the moved one back in the hierarchy.
TEST_F(Scene, AMovedInstanceIsFoundWhereItWentAndTheStillGeometryWhereItWas)
{
    const three_placed_t placed_three;
    const auto& [translation, nodes, scene] = placed_three;
    i_scene_t& face = render_face(scene);
    test_context_t ctx;
    // the node whose surface instance a ray down from `origin` meets first; -1 for none
    const auto node_hit = [&](const xyz_t& origin, surface_hit_t* kept = nullptr) {
        surface_hit_t hit;
        face.intersect(ray_of(origin, {0, 0, -1}), hit, ctx.context);
        if (kept)
            *kept = hit;
        for (std::size_t n = 0; n < nodes.size(); ++n)
            if (hit.instance == query<i_instance_t>(nodes[n]).get())
                return static_cast<int>(n);
        return -1;
    };
    using ways_t = std::vector<placement_t>;
    const placement_t in_place = placement_t::in_place, copy = placement_t::world_copy, own = placement_t::instance;
    const auto placed = [&] { return placed_three.ways(); };
    surface_hit_t still_before, quad_before;
    ASSERT_EQ(node_hit({0.6f, 0.3f, 5}, &still_before), 0);
    // (both points inside one triangle: on the edge two triangles share, either may answer)
    ASSERT_EQ(node_hit({0.3f, 4.6f, 5}, &quad_before), 2);
    ASSERT_EQ(node_hit({4.2f, 0.5f, 5}), 1);
    EXPECT_EQ(placed(), (ways_t{in_place, copy, copy}));

    // as the render view's manipulator moves it: the transform's own translation value
    query<api::i_float3_t>(translation)->set_value(sml::float3{{0, -4, 0}});
    scene->update(nullptr, false);
    EXPECT_EQ(placed(), (ways_t{in_place, own, copy}));
    EXPECT_EQ(node_hit({4.2f, 0.5f, 5}), -1);
    surface_hit_t moved;
    EXPECT_EQ(node_hit({0.2f, -3.5f, 5}, &moved), 1);
    for (const auto& [before, origin] :
         {std::pair{still_before, xyz_t{0.6f, 0.3f, 5}}, {quad_before, {0.3f, 4.6f, 5}}}) {
        surface_hit_t now;
        node_hit(origin, &now);
        EXPECT_EQ(now.instance, before.instance);
        EXPECT_EQ(now.primitive_id, before.primitive_id);
        EXPECT_EQ(now.t, before.t);
        EXPECT_EQ(now.u, before.u);
    }

    // nothing moves: nothing is placed again
    scene->update(nullptr, true);
    EXPECT_EQ(placed(), (ways_t{in_place, own, copy}));
    surface_hit_t still_moved;
    EXPECT_EQ(node_hit({0.2f, -3.5f, 5}, &still_moved), 1);
    EXPECT_EQ(still_moved.primitive_id, moved.primitive_id);
    EXPECT_EQ(still_moved.t, moved.t);
    EXPECT_EQ(node_hit({4.2f, 0.5f, 5}), -1);

    // moved again, and another instance joins in the same update: the scene is built anew
    query<api::i_float3_t>(translation)->set_value(sml::float3{{-4, 0, 0}});
    auto joined = make_instance(api::clsids::SurfaceInstance, make_quad(), make_srt({1, 1, 1}, {0, 0, 0}, {0, 8, 0}));
    EXPECT_TRUE(scene->connect(scene->plugs().at(0), joined));
    scene->update(nullptr, false);
    EXPECT_EQ(placed(), (ways_t{in_place, copy, copy}));
    EXPECT_EQ(placements_of(scene).at(static_cast<std::size_t>(placement_of(scene, joined))), copy);
    EXPECT_EQ(node_hit({-3.8f, 0.5f, 5}), 1);
    EXPECT_EQ(node_hit({0.2f, -3.5f, 5}), -1);
}

// Once the scene has had no move for its quiet time and nobody holds the edit gate, its first hierarchy is
// built again in the background over everything where it stands: the moved instance back in it, found where
// it went, and the still geometry answering bit for bit as before. While the gate is held, nothing is built.
TEST_F(Scene, AMovedInstanceGoesBackIntoTheFirstHierarchyOnceTheSceneIsQuiet)
{
    const three_placed_t placed_three;
    const auto& [translation, nodes, scene] = placed_three;
    i_scene_t& face = render_face(scene);
    test_context_t ctx;
    const auto hit_from = [&](const xyz_t& origin) {
        surface_hit_t hit;
        face.intersect(ray_of(origin, {0, 0, -1}), hit, ctx.context);
        return hit;
    };
    using ways_t = std::vector<placement_t>;
    const placement_t in_place = placement_t::in_place, copy = placement_t::world_copy, own = placement_t::instance;
    const auto placed = [&] { return placed_three.ways(); };
    const xyz_t still{0.6f, 0.3f, 5}, quad{0.3f, 4.6f, 5}, went{0.2f, -3.5f, 5}, left{4.2f, 0.5f, 5};
    const surface_hit_t still_before = hit_from(still), quad_before = hit_from(quad);

    query<api::i_float3_t>(translation)->set_value(sml::float3{{0, -4, 0}});
    scene->update(nullptr, false);
    ASSERT_EQ(placed(), (ways_t{in_place, own, copy}));
    const surface_hit_t moved = hit_from(went);
    ASSERT_EQ(moved.instance, query<i_instance_t>(nodes[1]).get());

    std::this_thread::sleep_for(2 * scene_imp_t::rebuild_quiet_time);
    EXPECT_EQ(placed(), (ways_t{in_place, own, copy})) << "built while the gate was held";

    let_go();
    ASSERT_EQ(ways_when(scene, nodes, {in_place, copy, copy}), (ways_t{in_place, copy, copy}));
    const edit_hold_t hold;

    const surface_hit_t moved_after = hit_from(went);
    EXPECT_EQ(moved_after.instance, moved.instance);
    EXPECT_EQ(moved_after.primitive_id, moved.primitive_id);
    EXPECT_NEAR(moved_after.t, moved.t, 1e-5f);
    // where it stood, the ray goes on to the sky
    EXPECT_EQ(hit_from(left).instance_id, static_cast<std::int32_t>(face.instances().size()) - 1);
    for (const auto& [before, origin] : {std::pair{still_before, still}, {quad_before, quad}}) {
        const surface_hit_t after = hit_from(origin);
        EXPECT_EQ(after.instance, before.instance);
        EXPECT_EQ(after.primitive_id, before.primitive_id);
        EXPECT_EQ(after.t, before.t);
        EXPECT_EQ(after.u, before.u);
        EXPECT_EQ(after.v, before.v);
    }
}

// A scene whose sources changed after its last update is not built again in the background: a mesh that two
// instances place, its data replaced meanwhile, would be placed from its old hierarchy, whose arrays are gone.
// The scene's next update places it anew from the new data.
TEST_F(Scene, TheBackgroundBuildWaitsForTheUpdateOfASceneWhoseGeometryChanged)
{
    quorvel::testing::core_log_capture_t log;
    const auto translation = make_float3({4, 0, 0});
    auto srt = make_srt({1, 1, 1}, {0, 0, 0}, {0, 0, 0});
    reconnect(srt, 2, translation);
    const auto shared = make_tent();
    const std::vector<iptr<api::i_node1_t>> nodes = {
        make_instance(api::clsids::SurfaceInstance, shared),
        make_instance(api::clsids::SurfaceInstance, shared, srt),
        make_instance(api::clsids::SurfaceInstance, make_quad(), make_srt({1, 1, 1}, {0, 0, 0}, {0, 4, 0})),
    };
    const auto scene = make_scene(nodes);
    const auto& imp = dynamic_cast<const scene_imp_t&>(render_face(scene));
    query<api::i_float3_t>(translation)->set_value(sml::float3{{0, -4, 0}});
    scene->update(nullptr, false);
    ASSERT_TRUE(imp.holds_moves());

    // the shared tent lifted to z = 2, the scene not updated
    mesh_testing::mesh_input_t lifted;
    lifted.positions = {0, 0, 2, 1, 0, 2.25f, 1, 1, 2, 0, 1, 2.1f};
    lifted.triangles = {0, 1, 2, 0, 2, 3};
    lifted.face_groups = {0, 0};
    mesh_testing::set_mesh(*query<api::i_triangle_mesh_t>(shared), lifted);
    let_go();
    std::this_thread::sleep_for(3 * scene_imp_t::rebuild_quiet_time);
    {
        const edit_hold_t hold;
        EXPECT_TRUE(imp.holds_moves()) << "built over what the scene placed before its sources changed";
        EXPECT_EQ(log.take(), std::vector<std::string>{});
    }

    // its update places the new data, and a move after it is built again as ever
    {
        const edit_hold_t hold;
        scene->update(nullptr, false);
        test_context_t ctx;
        surface_hit_t hit;
        render_face(scene).intersect(ray_of({0.5f, 0.5f, 5}, {0, 0, -1}), hit, ctx.context);
        EXPECT_EQ(hit.instance, query<i_instance_t>(nodes[0]).get());
        EXPECT_NEAR(hit.t, 5.0f - 2.1f, 0.2f);
        query<api::i_float3_t>(translation)->set_value(sml::float3{{-4, 0, 0}});
        scene->update(nullptr, false);
        ASSERT_TRUE(imp.holds_moves());
    }
    EXPECT_TRUE(eventually_under_gate([&] { return !imp.holds_moves(); })) << "not built again after the update";
}

// Threads that keep waiting for the edit gate (picks one after another) make the background build give way
// only until its patience has gone by since its first try: then it builds to its end while they wait.
TEST_F(Scene, ThreadsThatKeepAskingForTheGateHoldTheBackgroundBuildBackOnlyForItsPatience)
{
    const three_placed_t placed_three;
    query<api::i_float3_t>(placed_three.translation)->set_value(sml::float3{{0, -4, 0}});
    placed_three.scene->update(nullptr, false);
    const auto in_place = placement_t::in_place, copy = placement_t::world_copy, own = placement_t::instance;
    ASSERT_EQ(placed_three.ways(), (std::vector<placement_t>{in_place, own, copy}));
    let_go();

    // two pickers, each holding the gate for a millisecond: whenever the build holds it, one of them waits
    std::atomic<bool> picking{true};
    std::vector<std::thread> pickers;
    for (int p = 0; p < 2; ++p)
        pickers.emplace_back([&] {
            while (picking.load()) {
                const edit_hold_t hold;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    const auto start = std::chrono::steady_clock::now();
    // The patience the scene promises (two seconds) is a figure of the test's own, so that a scene that waits
    // longer fails: the quiet time, the patience, and one more quiet time before the try that no longer gives
    // way.
    constexpr std::chrono::milliseconds patience{2000};
    const auto bound = 2 * scene_imp_t::rebuild_quiet_time + patience;
    const auto now = ways_when(placed_three.scene, placed_three.nodes, {in_place, copy, copy}, 4 * bound);
    const auto waited = std::chrono::steady_clock::now() - start;
    picking = false;
    for (std::thread& picker : pickers)
        picker.join();
    EXPECT_EQ(now, (std::vector<placement_t>{in_place, copy, copy}))
        << "not built within " << std::chrono::duration_cast<std::chrono::milliseconds>(4 * bound).count() << " ms";
    // The build itself takes milliseconds: what it may take beyond the bound is a margin for a loaded machine,
    // well short of what a patience even twice as long would add.
    const auto allowed = bound + patience * 3 / 4;
    const auto ms = [](auto duration) { return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count(); };
    EXPECT_LE(waited, allowed) << "built " << ms(waited) << " ms after the move: its patience held it back longer than "
                               << ms(patience) << " ms";
    RecordProperty("waited_ms", static_cast<int>(ms(waited)));
}

// An engine registered for a test's scope that renders one scene (or none) and counts its pauses.
class counting_engine_t {
public:
    explicit counting_engine_t(const void* scene)
        : engine_(
              [this](const std::string& call) {
                  if (call == "pause")
                      pauses_.fetch_add(1);
              },
              scene)
    {
    }
    int pauses() const { return pauses_.load(); }

private:
    std::atomic<int> pauses_{0};
    quorvel::testing::test_engine_t engine_;
};

// The hierarchy built in the background changes hands while the engines that render the scene pause; an
// engine that renders another scene (a thumbnail, a second view) renders on.
TEST_F(Scene, TheBackgroundBuildPausesOnlyTheEnginesThatRenderTheScene)
{
    const three_placed_t placed_three;
    const counting_engine_t reader(static_cast<const i_scene_t*>(&render_face(placed_three.scene)));
    const counting_engine_t other(nullptr);
    // the move is an edit of its own, which pauses every engine
    query<api::i_float3_t>(placed_three.translation)->set_value(sml::float3{{0, -4, 0}});
    placed_three.scene->update(nullptr, false);
    const int reader_before = reader.pauses(), other_before = other.pauses();
    let_go();
    const auto in_place = placement_t::in_place, copy = placement_t::world_copy;
    ASSERT_EQ(ways_when(placed_three.scene, placed_three.nodes, {in_place, copy, copy}),
              (std::vector<placement_t>{in_place, copy, copy}));
    EXPECT_EQ(reader.pauses() - reader_before, 1);
    EXPECT_EQ(other.pauses() - other_before, 0);
}

// A rippled grid of n x n cells (2 n² triangles) over [x, x + 1] x [y, y + 1].
iptr<api::i_node1_t> make_grid(int n, float x, float y)
{
    mesh_testing::mesh_input_t in;
    const float step = 1.0f / static_cast<float>(n);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            in.positions.insert(in.positions.end(), {x + step * static_cast<float>(i), y + step * static_cast<float>(j),
                                                     0.02f * std::sin(static_cast<float>(3 * i + 5 * j))});
    const auto at = [n](int i, int j) { return static_cast<std::uint32_t>(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            in.triangles.insert(in.triangles.end(),
                                {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    in.face_groups.assign(in.triangles.size() / 3, 0);
    return query<api::i_node1_t>(mesh_testing::make_mesh(in));
}

// What a ray from a camera at `eye` through each point of a grid over the x-y plane meets first: the index
// of the node hit (-1 for the environment), the primitive, the distance and the geometric normal.
struct seen_t {
    int node;
    std::int32_t primitive;
    float t;
    vector4_t Ng;
};
std::vector<seen_t> picture(const iptr<api::i_node1_t>& scene, const std::vector<iptr<api::i_node1_t>>& nodes,
                            const xyz_t& eye, float lower, float upper, int side)
{
    i_scene_t& face = render_face(scene);
    test_context_t ctx;
    std::vector<seen_t> seen;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const float x = lower + (upper - lower) * (static_cast<float>(i) + 0.5f) / static_cast<float>(side);
            const float y = lower + (upper - lower) * (static_cast<float>(j) + 0.5f) / static_cast<float>(side);
            const float d[3] = {x - eye[0], y - eye[1], -eye[2]};
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            surface_hit_t hit;
            face.intersect(ray_of(eye, {d[0] / length, d[1] / length, d[2] / length}), hit, ctx.context);
            int node = -1;
            for (std::size_t n = 0; n < nodes.size(); ++n)
                if (hit.instance == query<i_instance_t>(nodes[n]).get())
                    node = static_cast<int>(n);
            seen.push_back({node, node < 0 ? -1 : hit.primitive_id, hit.t, hit.Ng});
        }
    return seen;
}

// Scenes of large meshes, one piece or several past a few hundred thousand triangles in all, some moved by
// their transforms, are seen as the same scene placed as instances sees them: every ray meets the same
// object and triangle at the same distance and normal, whatever the size of a piece or of the whole.
TEST_F(Scene, LargeMeshesInOneHierarchyAreSeenAsTheirInstancesSeeThem)
{
    struct piece_t {
        int cells;
        xyz_t at;
        bool turned;
    };
    struct case_t {
        const char* name;
        std::vector<piece_t> pieces;
        // the picture's rays aim at [-half, half]² on the x-y plane
        float half;
    };
    const case_t cases[] = {
        {"one piece of 72,200 triangles", {{190, {-0.5f, -0.5f, 0}, false}}, 0.6f},
        {"four pieces of 66,248, 264,992 in all, one of them turned", {{182, {-1.0f, -1.0f, 0}, false},
                                                                         {182, {0.0f, -1.0f, 0}, false},
                                                                         {182, {-1.0f, 0.0f, 0}, false},
                                                                         {182, {0.0f, 0.0f, 0}, true}},
         1.2f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<iptr<api::i_node1_t>> nodes, geometries;
        for (const piece_t& piece : c.pieces) {
            // a turned piece is written about its own origin and placed where an unturned one stands
            if (piece.turned) {
                geometries.push_back(make_grid(piece.cells, -0.5f, -0.5f));
                const xyz_t centre{piece.at[0] + 0.5f, piece.at[1] + 0.5f, 0};
                nodes.push_back(make_instance(api::clsids::SurfaceInstance, geometries.back(),
                                              make_srt({1, 1, 1}, {0, 0, 90}, centre)));
            } else {
                geometries.push_back(make_grid(piece.cells, piece.at[0], piece.at[1]));
                nodes.push_back(make_instance(api::clsids::SurfaceInstance, geometries.back()));
            }
        }
        auto one_hierarchy = make_scene(nodes);
        // every geometry given a second user far away, which makes each an instance of its own
        std::vector<iptr<api::i_node1_t>> with_far_users = nodes;
        for (const auto& geometry : geometries)
            with_far_users.push_back(
                make_instance(api::clsids::SurfaceInstance, geometry, make_srt({1, 1, 1}, {0, 0, 0}, {1000, 0, 0})));
        auto instances = make_scene(with_far_users);
        const auto placed_as = [](const iptr<api::i_node1_t>& scene, const iptr<api::i_node1_t>& node) {
            return placements_of(scene).at(static_cast<std::size_t>(placement_of(scene, node)));
        };
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            const placement_t wanted = c.pieces[n].turned ? placement_t::world_copy : placement_t::in_place;
            EXPECT_EQ(placed_as(one_hierarchy, nodes[n]), wanted) << "piece " << n;
            EXPECT_EQ(placed_as(instances, nodes[n]), placement_t::instance) << "piece " << n;
        }

        const xyz_t eye{0.3f, 0.2f, 3.0f};
        const std::vector<seen_t> seen = picture(one_hierarchy, nodes, eye, -c.half, c.half, 64);
        const std::vector<seen_t> wanted = picture(instances, nodes, eye, -c.half, c.half, 64);
        int hits = 0, differing = 0;
        for (std::size_t p = 0; p < seen.size(); ++p) {
            const bool same = seen[p].node == wanted[p].node && seen[p].primitive == wanted[p].primitive &&
                              (seen[p].node < 0 || (near_value(seen[p].t, wanted[p].t, 1e-5f) &&
                                                    near_xyz(seen[p].Ng, xyz_of(wanted[p].Ng), 1e-4f)));
            hits += seen[p].node >= 0;
            if (!same && ++differing <= 5)
                ADD_FAILURE() << "pixel " << p << ": node " << seen[p].node << " triangle " << seen[p].primitive
                              << " at " << seen[p].t << ", the instances' node " << wanted[p].node << " triangle "
                              << wanted[p].primitive << " at " << wanted[p].t;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(hits, static_cast<int>(seen.size()) / 2);
    }
}

TEST_F(Scene, EmptyMeshesAndPointsAtTheirPlaces)
{
    mesh_testing::mesh_input_t none;
    none.face_group_count = 1;
    auto empty = make_instance(api::clsids::SurfaceInstance, query<api::i_node1_t>(mesh_testing::make_mesh(none)));
    auto point = make_instance(api::clsids::SurfaceInstance, make_registered(api::clsids::Point),
                               make_srt({1, 1, 1}, {0, 0, 0}, {1, 2, 3}));
    EXPECT_TRUE(base_of(empty).bounds().empty());
    EXPECT_TRUE(base_of(point).is_point());
    EXPECT_EQ(base_of(point).flags() & shading_record_t::point_flag, shading_record_t::point_flag);
    auto scene = make_scene({empty, point});
    EXPECT_EQ(placement_of(scene, empty), -1);
    EXPECT_EQ(placement_of(scene, point), 0);
    EXPECT_TRUE(near_xyz(render_face(scene).bounds().minimum, {1, 2, 3}));
    EXPECT_TRUE(near_xyz(render_face(scene).bounds().maximum, {1, 2, 3}));
}

TEST_F(Scene, RaysThatAreNotFiniteFindNothing)
{
    traced_scene_t t = three_instances();
    i_scene_t& face = render_face(t.scene);
    for (const ray_t& ray : {ray_of({nan_value, 0, 5}, {0, 0, -1}), ray_of({0, 0, 5}, {0, nan_value, -1}),
                             ray_of({0, 0, INFINITY}, {0, 0, -1})}) {
        surface_hit_t ids;
        face.intersect_ids(ray, ids);
        EXPECT_EQ(ids.instance_id, -1);
        EXPECT_FALSE(face.occluded(ray));
    }
}

TEST_F(Scene, BeforeItsFirstUpdateASceneAnswersNothing)
{
    auto scene = make_registered(api::clsids::Scene);
    i_scene_t& face = render_face(scene);
    test_context_t ctx({0, 0, 5});
    surface_hit_t hit;
    face.intersect(ray_of({0, 0, 5}, {0, 0, -1}), hit, ctx.context);
    EXPECT_EQ(hit.instance_id, -1);
    EXPECT_EQ(hit.shading, nullptr);
    EXPECT_FALSE(face.occluded(ray_of({0, 0, 5}, {0, 0, -1})));
    EXPECT_TRUE(face.instances().empty());
    EXPECT_EQ(face.environment(), nullptr);
    EXPECT_EQ(face.medium(), nullptr);
}

// --- edits ---

TEST_F(Scene, EditsUpstreamReachTheSceneAtItsNextUpdate)
{
    auto translation = make_float3({0, 0, 0});
    auto srt = make_srt({1, 1, 1}, {0, 0, 0}, {0, 0, 0});
    reconnect(srt, 2, translation);
    auto node = make_instance(api::clsids::SurfaceInstance, nullptr, srt);
    auto scene = make_scene({node});
    test_context_t ctx;
    surface_hit_t hit;
    render_face(scene).intersect(ray_of({0, 0, 10}, {0, 0, -1}), hit, ctx.context);
    EXPECT_TRUE(near_value(hit.t, 9));

    query<api::i_float3_t>(translation)->set_value(sml::float3{{0, 0, 3}});
    scene->update(nullptr, false);
    render_face(scene).intersect(ray_of({0, 0, 10}, {0, 0, -1}), hit, ctx.context);
    EXPECT_TRUE(near_value(hit.t, 6));

    // a second instance of the same geometry, and the disconnection of the first
    auto geometry = source_of(node, 0);
    auto other = make_instance(api::clsids::SurfaceInstance, geometry, make_srt({1, 1, 1}, {0, 0, 0}, {5, 0, 0}));
    EXPECT_TRUE(scene->connect(scene->plugs().at(0), other));
    scene->update(nullptr, false);
    EXPECT_EQ(render_face(scene).surface_instances().size(), 2u);
    EXPECT_EQ(render_face(scene).surface_instances()[0]->embree_scene(),
              render_face(scene).surface_instances()[1]->embree_scene());
    EXPECT_TRUE(scene->disconnect(scene->plugs().at(0), node));
    scene->update(nullptr, false);
    ASSERT_EQ(render_face(scene).surface_instances().size(), 1u);
    render_face(scene).intersect(ray_of({0, 0, 10}, {0, 0, -1}), hit, ctx.context);
    EXPECT_EQ(hit.instance_id, 1); // the environment: nothing on the axis any more
}

TEST_F(Scene, DisconnectingTheEnvironmentConnectsANewNullEnvironment)
{
    auto scene = make_scene({});
    const auto first = source_of(scene, 1);
    EXPECT_TRUE(scene->disconnect(scene->plugs().at(1), first));
    scene->update(nullptr, false);
    const auto second = source_of(scene, 1);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(clsid_of(second), clsids::NullEnvironment);
    EXPECT_EQ(render_face(scene).instances().back(), query<i_instance_t>(second).get());
    EXPECT_TRUE(render_face(scene).emitters().empty());
}

// --- stored bodies ---

TEST_F(Scene, AFreshBodyIsTheNodeBodyWithItsThreePlugs)
{
    auto id = [](const char* text) { return iface::guid_t::parse(text); };
    const std::string expected =
        new_node_stream(id("{FF268DF7-C3E0-4540-9C62-373366A4C486}"),
                        {{"instances", {id("{0AED900F-EB3A-4e29-BD78-7CF9BF68D487}")}, true},
                         {"environment", {id("{3CE1DE08-9501-498f-9214-128FE4EE3C99}")}},
                         {"medium", {id("{C56C0C09-7750-4a71-8A5C-F1267674D78C}")}}});

    EXPECT_EQ(test_bytes::to_hex(write_stream(make_registered(api::clsids::Scene))), test_bytes::to_hex(expected));
    auto read = read_stream(expected);
    ASSERT_TRUE(read);
    EXPECT_EQ(clsid_of(read), api::clsids::Scene);
    ASSERT_EQ(read->plugs().size(), 3u);
    EXPECT_TRUE(read->plugs().at(0)->is_multiple());
    read->update(nullptr, false);
    EXPECT_EQ(clsid_of(source_of(read, 1)), clsids::NullEnvironment);
}

TEST_F(Scene, ASceneReadBackTracesAsBefore)
{
    traced_scene_t t = three_instances();
    auto read = read_stream(write_stream(t.scene));
    ASSERT_TRUE(read);
    EXPECT_EQ(clsid_of(source_of(read, 1)), clsids::NullEnvironment);
    EXPECT_EQ(clsid_of(source_of(read, 2)), clsids::VacuumMedium);
    EXPECT_EQ(read->plugs().at(0)->connections().size(), 3u);
    read->update(nullptr, false);
    i_scene_t& before = render_face(t.scene);
    i_scene_t& after = render_face(read);
    EXPECT_EQ(after.surface_instances().size(), 3u);
    test_context_t ctx({0, 0, 50});
    for (const ray_row_t& row : ray_rows) {
        SCOPED_TRACE(row.what);
        const ray_t ray = ray_of(row.origin, row.direction, row.t_near, row.t_far);
        surface_hit_t a, b;
        before.intersect(ray, a, ctx.context);
        after.intersect(ray, b, ctx.context);
        EXPECT_EQ(a.instance_id < 0, b.instance_id < 0);
        EXPECT_EQ(a.t, b.t);
        EXPECT_TRUE(near_xyz(b.P, {a.P.x, a.P.y, a.P.z}, 0));
    }
}

} // namespace
} // namespace quorvel
