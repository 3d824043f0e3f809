// Scenes from the host merged into the default host project: the one host mesh, the material networks of
// the surface instance, the camera nodes, and scenes refused before anything changes.
#include <gtest/gtest.h>

#include <cmath>

#include "app/commands/removal_helpers.h"
#include "app/commands/view_helpers.h"
#include "app/commands/commands_testing.h"
#include "app/integration/link_testing.h"
#include "core/api/mesh.h"

namespace {

using namespace dorevezuvi;
using namespace dorevezuvi::testing;
namespace api = quorvel::api;

// Two calls with one name give separate objects that the merge treats as equal, which the tests
// use to stand for a material sent a second time.
iptr<i_material_t> material(const std::string& name)
{
    auto made = make<basic_material_t, i_material_t>();
    made->name() = name;
    return made;
}

// A fan of `n` positions along x at height `y`, triangles (0, k, k + 1), every triangle on material entry
// `entry`.
iptr<i_triangle_mesh_t> fan(std::uint32_t n, float y = 0, std::uint32_t entry = 0)
{
    auto mesh = make<triangle_mesh_t>();
    for (std::uint32_t k = 0; k < n; ++k)
        mesh->positions().push_back({float(k), y, 0});
    // A fan of n points has n - 2 triangles: 4 points give (0, 1, 2) and (0, 2, 3), and fewer than
    // 3 points give none. Each triangle adds one material index, as the merge demands.
    for (std::uint32_t k = 1; k + 1 < n; ++k) {
        mesh->indices().insert(mesh->indices().end(), {0, k, k + 1});
        query<i_geometry_t>(mesh)->material_indices().push_back(entry);
    }
    return mesh;
}

// The entries of `materials` are what the mesh's material indices count into, so their order
// matters to a test.
iptr<i_model_object_t> instance_of(const iptr<i_triangle_mesh_t>& mesh, std::vector<iptr<i_material_t>> materials)
{
    auto made = make<instance_t>();
    made->geometry() = query<i_geometry_t>(mesh);
    made->materials() = std::move(materials);
    return query<i_model_object_t>(made);
}

// The children are held by address, so the order in which they are listed is not the order in
// which the merge meets them.
iptr<i_model_object_t> placed(const matrix_t& matrix, std::initializer_list<iptr<i_model_object_t>> children)
{
    auto transform = make<matrix_transform_t>();
    transform->matrix() = matrix;
    for (const auto& child : children)
        query<i_group_t>(transform)->children().insert(child);
    return query<i_model_object_t>(transform);
}

// The active camera is not added to the children. A test that wants it to get a node has to place
// it in the tree as well.
iptr<i_scene_t> scene_of(std::initializer_list<iptr<i_model_object_t>> children, iptr<i_camera_t> active = nullptr)
{
    auto scene = make<scene_t>();
    for (const auto& child : children)
        query<i_group_t>(scene)->children().insert(child);
    scene->camera() = active;
    return scene;
}

// The first byte of the id tells the cameras of these tests apart; the name does not. Two cameras
// with id 1 count as the same one, whatever their names and lenses.
iptr<i_camera_t> pinhole(std::uint8_t id, const std::string& name, float fov = 45)
{
    auto camera = make<pinhole_camera_t>();
    camera->fov() = fov;
    camera->lens_radius() = 0.125f;
    camera->focal_distance() = 3;
    query<i_camera_t>(camera)->id()[0] = id;
    query<i_camera_t>(camera)->name() = name;
    return query<i_camera_t>(camera);
}

// The offsets sit in entries 3, 7 and 11, at the ends of the rows, where add_instance reads the
// translation.
matrix_t translation(float x, float y, float z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }

// Each test starts from a freshly built host project whose mesh node is known to `sync`, with no
// numbered materials and no camera nodes. `host` is declared before `sync`, which keeps a
// reference to it.
struct scene_sync_test : ::testing::Test {
    void SetUp() override
    {
        // Comes first, as the rest of the set-up builds nodes on the core.
        QUORVEL_REQUIRE_CORE();
        project = build_host_project(host, "Rhino");
        host.root = project.project_root;
        sync.set_host_objects(project.host_mesh_node, {}, {});
        model = iface::query<GraphEditor::i_graph_t>(named(host.root, "Rhino Model"));
        instance = named(model, "SurfaceInstance");
        renderer = named(host.root, "Renderer");
    }

    // The edit scope spans the whole merge and also closes when sync_scene throws, so the tests of
    // refused scenes can merge again afterwards.
    void merge(const iptr<i_scene_t>& scene)
    {
        edit_scope_t bracket(host.engine_root());
        sync.sync_scene(query<i_model_object_t>(scene));
    }

    // Reads the data back from the node, not from the scratch buffers of `sync`, so a refused
    // scene can be told from one that reached the project.
    mesh_data_t mesh() const
    {
        return mesh_data_of(project.host_mesh_node);
    }

    // The material network feeding each "material" plug of the instance, in plug order: the container of
    // the material node behind the plug, or null for an unconnected plug.
    std::vector<iptr<GraphEditor::i_node_t>> networks() const
    {
        // Goes by the core's plugs and their connections, so it checks what the instance really
        // takes and not just the edges drawn in the graph.
        std::vector<iptr<GraphEditor::i_node_t>> found;
        for (const auto& [index, plug] : query<api::i_node1_t>(instance)->plugs()) {
            if (plug->name() != "material")
                continue;
            if (plug->connections().empty()) {
                found.push_back(nullptr);
                continue;
            }
            auto material_node = query<GraphEditor::i_node_t>(*plug->connections().begin());
            found.push_back(GraphEditor::owner_node_of(material_node));
        }
        return found;
    }

    // The core node behind each "material" plug, in plug order.
    std::vector<iptr<api::i_node1_t>> material_sources() const
    {
        // Unlike networks(), this keeps the node itself, which is needed where a plug is fed by a
        // node that stands in no network.
        std::vector<iptr<api::i_node1_t>> found;
        for (const auto& [index, plug] : query<api::i_node1_t>(instance)->plugs())
            if (plug->name() == "material")
                found.push_back(plug->connections().empty() ? nullptr : *plug->connections().begin());
        return found;
    }

    std::vector<std::string> network_names() const
    {
        std::vector<std::string> names;
        // A dash marks an unconnected plug, so that a gap shows in its place in the list.
        for (const auto& network : networks())
            names.push_back(network ? name_of(network) : "-");
        return names;
    }

    link_host_t host;
    scene_sync_t sync{host};
    host_project_t project;
    iptr<GraphEditor::i_graph_t> model;
    iptr<GraphEditor::i_node_t> instance, renderer;
};

// Covers three things at once: indices shifted by the vertices before them, equal materials
// sharing one face group, and matrices multiplied from the scene down.
TEST_F(scene_sync_test, InstancesAreFlattenedIntoTheOneHostMeshInWorldSpace)
{
    auto brick = material("brick");
    // a triangle and a quad, both of one material (the second an equal copy), the quad one unit up in y
    // under a transform, all of it under the scene's own scale of 2
    auto scene = scene_of({instance_of(fan(3), {brick}),
                           placed(translation(0, 1, 0), {instance_of(fan(4, 0), {material("brick")})})});
    // The scene is a transform itself, so its own matrix applies to everything beneath it.
    query<i_matrix_transform_t>(scene)->matrix() = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    merge(scene);

    const mesh_data_t m = mesh();
    ASSERT_EQ(m.positions.size(), 7u);
    EXPECT_EQ(m.face_group_count, 1u);
    // One triangle and a quad of two make three entries, all of group 0, as both copies of the
    // material share a number.
    EXPECT_EQ(m.face_groups, (std::vector<std::int32_t>{0, 0, 0}));
    // the instances come in the children's address order: find which came first by its vertex count
    ASSERT_EQ(m.triangles.size(), 9u);
    // With the triangle first, the second mesh starts at vertex 3 and its first index is stored as
    // 3. With the quad first, entry 3 is the 0 that opens the quad's second triangle.
    const bool triangle_first = m.triangles[3] == 3;
    const std::vector<std::uint32_t> expected =
        triangle_first ? std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 3, 5, 6} : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6};
    EXPECT_EQ(m.triangles, expected);
    const std::size_t quad = triangle_first ? 3 : 0;
    // The quad's last point is (3, 0, 0); one unit up makes it (3, 1, 0) and the scale of 2 makes
    // it (6, 2, 0). The other order of the matrices would give a y of 1.
    EXPECT_EQ(m.positions[quad + 3], (sml::float3{6, 2, 0})) << "scene x transform x point";
    // meshes without normals of their own are shaded by their triangles' own (see the test below)
    for (const auto& n : m.normals)
        EXPECT_EQ(n, (sml::float3{0, 0, 0}));
    for (const auto& uv : m.texcoords)
        EXPECT_EQ(uv, (sml::float2{0, 0}));
    EXPECT_EQ(network_names(), (std::vector<std::string>{"brick"}));
    // A merge posts a single refresh, at its end, however many nodes it touched.
    EXPECT_EQ(host.count(GraphEditor::iids::i_refresh_event_t), 1u);
}

// The scale of 2 along x halves the x of a normal and leaves its y, so (1, 1, 0) becomes (0.5, 1,
// 0). Brought to unit length, the first normal would read (1, 0, 0) again and the check would
// fail.
TEST_F(scene_sync_test, NormalsTakeTheInverseTransposeAndAreNotRenormalised)
{
    auto shape = fan(3);
    shape->normals() = {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    shape->uvs() = {{0.5f, 0.25f}, {1, 0}, {0, 1}};
    merge(scene_of({placed({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {instance_of(shape, {material("m")})})}));
    const mesh_data_t m = mesh();
    ASSERT_EQ(m.normals.size(), 3u);
    EXPECT_EQ(m.normals[0], (sml::float3{0.5f, 0, 0}));
    EXPECT_EQ(m.normals[2], (sml::float3{0.5f, 1, 0}));
    EXPECT_EQ(m.texcoords[0], (sml::float2{0.5f, 0.25f}));
}

// A wall without normals, standing in a z-up host's axes under a root that turns z up into y up, beside a
// mesh with normals of its own. A normal made up for the wall (a fixed "up") would lie in the wall's plane,
// and its shading would then change with the side of the eye's height a point lies on. A zero normal is
// the core's sign for none: each triangle is shaded by its own face's normal.
TEST_F(scene_sync_test, AMeshWithoutNormalsIsShadedByItsTrianglesOwnNormals)
{
    auto wall = make<triangle_mesh_t>();
    wall->positions() = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    wall->indices() = {0, 1, 2, 0, 2, 3};
    query<i_geometry_t>(wall)->material_indices() = {0, 0};
    auto floor = fan(3);
    floor->normals() = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    auto scene = scene_of({instance_of(wall, {material("wall")}), instance_of(floor, {material("floor")})});
    // Sends (x, y, z) to (x, z, -y). It is a pure rotation, so the inverse transpose is the matrix
    // itself and the floor's normal (0, 0, 1) arrives as (0, 1, 0).
    query<i_matrix_transform_t>(scene)->matrix() = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    merge(scene);

    const mesh_data_t m = mesh();
    ASSERT_EQ(m.normals.size(), 7u);
    // the instances come in the children's address order: the wall's four vertices first, or the floor's three
    const bool wall_first = m.triangles.size() == 9 && m.triangles[5] == 3;
    // The base of one mesh is the vertex count of the other if that one came first: 4 for the
    // wall, 3 for the floor.
    const std::size_t wall_base = wall_first ? 0 : 3, floor_base = wall_first ? 4 : 0;
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(m.normals[wall_base + k], (sml::float3{0, 0, 0})) << "wall vertex " << k;
    // The floor shows that the zeros are written for the wall's vertices alone and do not spill
    // over to a mesh that brought normals.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(m.normals[floor_base + k], (sml::float3{0, 1, 0})) << "floor vertex " << k;
}

// An empty scene is a valid one: it clears the mesh and is not refused. The second half pins down
// that materials are numbered before the geometry is looked at.
TEST_F(scene_sync_test, ASceneWithoutInstancesEmptiesTheMeshAndNonMeshGeometryStillNumbersItsMaterials)
{
    merge(scene_of({}));
    mesh_data_t m = mesh();
    EXPECT_TRUE(m.positions.empty() && m.triangles.empty());
    EXPECT_EQ(m.face_group_count, 0u);
    EXPECT_TRUE(networks().empty());

    // With no geometry set, the merge has no triangles to add, yet both materials count.
    auto geometry_less = make<instance_t>();
    geometry_less->materials() = {material("a"), material("b")};
    merge(scene_of({query<i_model_object_t>(geometry_less)}));
    m = mesh();
    EXPECT_TRUE(m.positions.empty());
    // Two groups without a single triangle: the count comes from the material table and not from
    // the face groups in use.
    EXPECT_EQ(m.face_group_count, 2u);
    EXPECT_EQ(network_names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(scene_sync_test, NetworksSitBesideTheMeshAndFollowTheirMaterialAcrossSends)
{
    // Five points give three triangles, one for each of the three materials.
    auto three = fan(5);
    query<i_geometry_t>(three)->material_indices() = {0, 1, 2};
    merge(scene_of({instance_of(three, {material("a"), material("b"), material("c")})}));
    EXPECT_EQ(network_names(), (std::vector<std::string>{"a", "b", "c"}));
    const auto mesh_at = GraphEditor::shape_position(GraphEditor::to_item(project.host_mesh_node));
    const auto placed_networks = networks();
    for (int k = 0; k < 3; ++k) {
        const auto at = GraphEditor::shape_position(GraphEditor::to_item(placed_networks[std::size_t(k)]));
        // Relative to the mesh the three networks stand at (0, 3), (4, 6) and (8, 3).
        EXPECT_EQ(at, (GraphEditor::vector2f{{mesh_at[0] + 4.0f * float(k), mesh_at[1] + 3.0f * float(k % 2 + 1)}}))
            << k;
        EXPECT_EQ(GraphEditor::owner_graph_of(placed_networks[std::size_t(k)]), model);
    }

    // The user feeds "b"'s plug from a node of their own; the next send brings "c" and "b" only, as new
    // objects: "b" is number 1 again, "c" number 0; "a"'s network stays in the graph unconnected.
    auto own = make_graph_node(query<iface::i_unknown_t>(model), host.object_factory(), api::clsids::GenericMaterial,
                               "mine", {{0, 0}});
    attach_node_to_graph(own);
    std::vector<iptr<GraphEditor::i_connection_point_t>> material_plugs;
    for (const auto& [key, point] : instance->top_connection_points())
        if (query<i_quorvel_plug_connection_point_t>(point)->plug()->name() == "material")
            material_plugs.push_back(point);
    ASSERT_EQ(material_plugs.size(), 3u);
    // Plug 1 is the one of "b". The new connection takes the place of the network's, as the count
    // of one edge on the next line confirms.
    ASSERT_TRUE(connect_points(nullptr, own->bottom_connection_points().begin()->second, material_plugs[1]));
    EXPECT_EQ(material_plugs[1]->outer_edges().size(), 1u) << "the network's edge went with its connection";

    auto two = fan(4);
    query<i_geometry_t>(two)->material_indices() = {0, 1};
    // The order is turned round on purpose: "c" moves from number 2 to 0 while "b" stays at 1, so
    // sources kept by number would feed the wrong material to plug 0.
    merge(scene_of({instance_of(two, {material("c"), material("b")})}));
    const auto now = networks();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], placed_networks[2]) << "\"c\" keeps its network under its new number";
    // Compared by core node, since the user's node sits directly in the model graph and not in a
    // network's container.
    EXPECT_EQ(material_sources()[1], query<api::i_node1_t>(own)) << "the user's own node feeds \"b\" again";
    // The merge cuts the edges of a material that is gone but does not delete its network.
    EXPECT_EQ(model->nodes().count(placed_networks[0]), 1u) << "\"a\"'s network stays, unconnected";
    EXPECT_TRUE(placed_networks[0]->bottom_connection_points().begin()->second->outer_edges().empty());
    EXPECT_EQ(sync.material_numbers().size(), 2u);
}

// Three views, chosen so that the pose rules differ: a level one, one straight down and an
// orthographic one.
TEST_F(scene_sync_test, CamerasGetNodesPosesAndTheRendererOfTheActiveOne)
{
    auto front = pinhole(1, "Front", 50);
    auto down = pinhole(2, "Down");
    auto top = query<i_camera_t>(make<orthographic_camera_t>());
    top->id()[0] = 3;
    top->name() = "Top";
    // The cameras are placed by look-at matrices, the layout that camera_pose reads, and not by
    // matrices like that of translation().
    merge(scene_of({placed(look_at_matrix({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), {query<i_model_object_t>(front)}),
                    placed(look_at_matrix({0, 5, 0}, {0, 0, 0}, {0, 0, -1}), {query<i_model_object_t>(down)}),
                    placed(look_at_matrix({0, 0, 9}, {0, 0, 0}, {0, 1, 0}), {query<i_model_object_t>(top)})},
                   front));
    ASSERT_EQ(sync.camera_nodes().size(), 3u);
    const auto front_node = sync.camera_nodes().at(front);
    EXPECT_EQ(name_of(front_node), "Front");
    EXPECT_EQ(GraphEditor::owner_graph_of(front_node), host.root);
    // The renderer lies in the root graph and has no camera at the start, so the merge may pick it
    // although no host camera has fed it yet.
    EXPECT_EQ(get_camera_node(renderer), front_node) << "the first renderer had no camera";

    // The target is one unit from the eye and not the point given to look_at_matrix: from (0, 0,
    // 5) towards the origin it is (0, 0, 4).
    struct pose_case {
        iptr<i_camera_t> camera;
        sml::float3 eye, target, up;
        float fov;
    } cases[] = {{front, {0, 0, 5}, {0, 0, 4}, {0, 1, 0}, 50},
                 {down, {0, 5, 0}, {0, 4, 0}, {0, 0, -1}, 45}, // looking straight down: its own up axis
                 {top, {0, 0, 9}, {0, 0, 8}, {0, 1, 0}, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.camera->name());
        const auto node = sync.camera_nodes().at(c.camera);
        iptr<api::i_float3_t> eye, target, up;
        ASSERT_TRUE(get_camera_lookat(query<iface::i_unknown_t>(node), eye, target, up));
        sml::float3 value;
        eye->get_value(value);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(value[i], c.eye[i], 1e-5f);
        target->get_value(value);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(value[i], c.target[i], 1e-5f);
        up->get_value(value);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(value[i], c.up[i], 1e-5f);
        EXPECT_EQ(float_value(node, "fov"), c.fov);
        // The aspect ratio comes from the target renderer's resolution and is set on all three
        // cameras, not just on the active one.
        EXPECT_FLOAT_EQ(float_value(node, "aspect_ratio"), 2.0f) << "1024 x 512";
    }
    EXPECT_EQ(float_value(front_node, "lens_radius"), 0.125f);
    EXPECT_EQ(float_value(front_node, "focal_distance"), 3.0f);
    // new camera nodes stand one below the other at x = -12
    std::set<float> heights;
    // No camera had a node before, so the first stands at height 3 and each further one 3 below
    // it. A set is compared because the order among the three does not matter here.
    for (const auto& entry : sync.camera_nodes()) {
        const auto at = GraphEditor::shape_position(GraphEditor::to_item(entry.second));
        EXPECT_EQ(at[0], -12.0f);
        heights.insert(at[1]);
    }
    EXPECT_EQ(heights, (std::set<float>{3, 6, 9}));
}

TEST_F(scene_sync_test, ACameraSentAgainKeepsItsNodeAndOneThatVanishedLeaves)
{
    auto first = pinhole(1, "One"), second = pinhole(2, "Two");
    // Both cameras sit under one transform and so share a pose; the second is the active one,
    // which makes it the camera that the renderer takes.
    merge(scene_of({placed(look_at_matrix({0, 0, 5}, {0, 0, 0}, {0, 1, 0}), {query<i_model_object_t>(first), query<i_model_object_t>(second)})}, second));
    const auto one = sync.camera_nodes().at(first), two = sync.camera_nodes().at(second);
    EXPECT_EQ(get_camera_node(renderer), two);

    // equal content, new objects; the renderer "Two" fed is still the target and takes the active camera
    auto again = pinhole(1, "One again", 70);
    // The renderer now hangs on the node of "Two", which this scene no longer has. The merge must
    // find the renderer through that node before it removes it, or the last check of this step
    // would fail.
    merge(scene_of({placed(look_at_matrix({0, 0, 7}, {0, 0, 0}, {0, 1, 0}), {query<i_model_object_t>(again)})}, again));
    ASSERT_EQ(sync.camera_nodes().size(), 1u);
    EXPECT_EQ(sync.camera_nodes().begin()->second, one);
    // The node is the old one but its lens is written anew from the object that was sent.
    EXPECT_EQ(float_value(one, "fov"), 70.0f);
    EXPECT_EQ(host.root->nodes().count(two), 0u);
    EXPECT_EQ(host.count(GraphEditor::iids::i_node_removed_event_t), 1u);
    EXPECT_EQ(get_camera_node(renderer), one);

    // two cameras of equal content in one scene: the first met only
    auto twin = pinhole(1, "Twin");
    // Both have id 1 under separate groups. Whichever the walk meets first keeps its entry in the
    // camera map, so one node is enough for the two.
    merge(scene_of({placed(identity_matrix, {query<i_model_object_t>(again)}), placed(identity_matrix, {query<i_model_object_t>(twin)})}));
    EXPECT_EQ(sync.camera_nodes().size(), 1u);
}

// In this project the renderer already has a camera. The scene's active camera must not push it
// out, although the new camera still gets its node.
TEST_F(scene_sync_test, ARendererThatHasACameraIsNoTargetForTheFirstScene)
{
    link_host_t shade_host;
    host_project_t shade = build_host_project(shade_host, "Shade3D");
    shade_host.root = shade.project_root;
    // A host, a project and a merger of its own are needed, because the fixture's renderer starts
    // without a camera.
    scene_sync_t shade_sync(shade_host);
    shade_sync.set_host_objects(shade.host_mesh_node, {}, {});
    auto front = pinhole(1, "Front");
    // The scope is opened by hand here, as merge() works on the fixture's host.
    edit_scope_t bracket(shade_host.engine_root());
    shade_sync.sync_scene(query<i_model_object_t>(scene_of({placed(identity_matrix, {query<i_model_object_t>(front)})}, front)));
    const auto shade_renderer = named(shade.project_root, "Renderer");
    EXPECT_EQ(get_camera_node(shade_renderer), named(shade.project_root, "DefaultCamera"));
    EXPECT_EQ(shade_sync.camera_nodes().size(), 1u);
    // A new, untouched node supplies the default to compare with, so the test does not depend on
    // its value. With no target renderer there is no resolution to work a ratio from.
    const auto fresh = make_graph_node(query<iface::i_unknown_t>(shade.project_root), shade_host.object_factory(),
                                       api::clsids::PinholeCamera, "fresh", {{0, 0}});
    EXPECT_EQ(float_value(shade_sync.camera_nodes().begin()->second, "aspect_ratio"), float_value(fresh, "aspect_ratio"))
        << "no aspect ratio set";
}

// A good scene is merged first so that there is something to lose. After each refusal the mesh,
// the networks and the material numbers have to be those of that first scene.
TEST_F(scene_sync_test, AFaultySceneIsRefusedBeforeTheProjectChanges)
{
    auto kept = material("kept");
    merge(scene_of({instance_of(fan(3), {kept})}));
    const mesh_data_t before = mesh();
    const auto networks_before = networks();

    // Each case spoils one thing in a shape that is otherwise valid: 4 points, 6 indices, 2
    // triangles and one material.
    auto with = [](auto&& change) {
        auto shape = fan(4);
        change(shape);
        return scene_of({instance_of(shape, {material("x")})});
    };
    auto cyclic = make<matrix_transform_t>();
    // The transform becomes its own child, the shortest cycle there can be.
    query<i_group_t>(cyclic)->children().insert(query<i_model_object_t>(cyclic));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        iptr<i_scene_t> scene;
    } cases[] = {
        {"index past the positions", with([](auto& m) { m->indices()[4] = 4; })},
        {"indices not in threes", with([](auto& m) { m->indices().pop_back(); })},
        {"normals not one per position", with([](auto& m) { m->normals() = {{0, 0, 1}}; })},
        {"texture coordinates not one per position", with([](auto& m) { m->uvs().resize(5); })},
        {"a material index past the list", with([](auto& m) { query<i_geometry_t>(m)->material_indices()[1] = 1; })},
        {"material indices not one per triangle", with([](auto& m) { query<i_geometry_t>(m)->material_indices().clear(); })},
        {"a group inside itself", scene_of({query<i_model_object_t>(cyclic)})},
        {"a position that is no number", scene_of({placed(translation(nan, 0, 0), {instance_of(fan(3), {kept})})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(merge(c.scene), invalid_host_scene);
        const mesh_data_t after = mesh();
        EXPECT_EQ(after.positions.size(), before.positions.size());
        EXPECT_EQ(after.triangles, before.triangles);
        EXPECT_EQ(networks(), networks_before);
        // The spoiled shapes use a material "x" that is numbered before the checks fail, so
        // finding "kept" alone shows that the old numbering was put back.
        ASSERT_EQ(sync.material_numbers().size(), 1u);
        EXPECT_EQ(sync.material_numbers().begin()->material, kept);
    }
    query<i_group_t>(cyclic)->children().clear(); // the cycle holds itself alive otherwise

    // a tree that names its groups far more often than it holds them
    sync.limits.max_visits = 1000;
    // The instance at the bottom is valid by itself, so the visit limit is what refuses this
    // scene.
    iptr<i_model_object_t> level = instance_of(fan(3), {kept});
    // A level adds three groups and names the one below it twice, so its visits are 3 plus twice
    // those of that level: 1, 5, 13 and so on, up to 16381 after twelve. The tree itself holds
    // just 36 groups and one instance.
    for (int depth = 0; depth < 12; ++depth) {
        auto group = make<matrix_transform_t>();
        query<i_group_t>(group)->children().insert(level);
        auto twin = make<matrix_transform_t>();
        query<i_group_t>(twin)->children().insert(level);
        level = placed(identity_matrix, {query<i_model_object_t>(group), query<i_model_object_t>(twin)});
    }
    EXPECT_THROW(merge(scene_of({level})), invalid_host_scene);
    EXPECT_EQ(mesh().triangles, before.triangles);
}

TEST_F(scene_sync_test, TheHostNodesCannotBeDeleted)
{
    GraphEditor::item_set nothing;
    // This merger has been given no host objects, so it does not yet guard the mesh node that
    // `sync` does.
    scene_sync_t fresh(host);
    EXPECT_TRUE(fresh.can_delete({GraphEditor::to_item(project.host_mesh_node)})) << "before a host project";

    auto camera = pinhole(1, "C");
    // Merged without an active camera, so the renderer stays unconnected and the camera's node is
    // protected for its own sake.
    merge(scene_of({placed(identity_matrix, {query<i_model_object_t>(camera)})}));
    const auto camera_item = GraphEditor::to_item(sync.camera_nodes().at(camera));
    // The last case pairs the camera's node with the renderer, which may be deleted when alone: a
    // single protected item refuses the whole set. The model graph is refused because the mesh
    // node would go with it.
    const struct {
        const char* what;
        GraphEditor::item_set items;
        bool allowed;
    } cases[] = {
        {"nothing", {}, true},
        {"the renderer", {GraphEditor::to_item(renderer)}, true},
        {"the instance", {GraphEditor::to_item(instance)}, true},
        {"the host mesh", {GraphEditor::to_item(project.host_mesh_node)}, false},
        {"the container of the host mesh", {GraphEditor::to_item(model)}, false},
        {"a host camera's node", {camera_item, GraphEditor::to_item(renderer)}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sync.can_delete(c.items), c.allowed) << c.what;
}

} // namespace
