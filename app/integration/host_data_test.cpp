// Host data on the application's side: the default host project, project data written and read back,
// and transfers taken only when their header fits them.
#include <gtest/gtest.h>

#include "app/commands/view_helpers.h"
#include "app/integration/link_testing.h"
#include "core/api/mesh.h"

namespace {

using namespace dorevezuvi;
using namespace dorevezuvi::testing;
namespace api = quorvel::api;

// Each test gets its own host. gtest constructs the fixture, and host with it, before it calls
// SetUp, so link_host_t is already built when QUORVEL_REQUIRE_CORE runs.
struct host_data_test : ::testing::Test {
    void SetUp() override
    {
        QUORVEL_REQUIRE_CORE();
    }
    link_host_t host;
};

// Copies the integer's four bytes in the machine's own order, so strings joined from it look like
// raw integers in a stream: on a little-endian machine u32(2) is the bytes 2, 0, 0, 0.
std::string u32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

TEST_F(host_data_test, TheDefaultHostProjectHasACameraOnlyForThatOneHost)
{
    // The name has to match exactly: a change of case or one trailing space already gives the
    // project without a camera. Each name also appears unchanged in the model's title, so the
    // third case looks for "Shade3D  Model" with two spaces.
    const struct {
        const char* host;
        bool camera;
    } cases[] = {{"Shade3D", true}, {"shade3d", false}, {"Shade3D ", false}, {"Rhino", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const host_project_t project = build_host_project(host, c.host);
        ASSERT_TRUE(project.project_root);
        // Both maps start empty even for "Shade3D": its default camera is a node of the graph and
        // has no entry in camera_nodes.
        EXPECT_TRUE(project.material_numbers.empty() && project.camera_nodes.empty());
        const auto renderer = named(project.project_root, "Renderer");
        const auto scene = named(project.project_root, "Scene");
        const auto environment = named(project.project_root, "Environment");
        const auto integrator = named(project.project_root, "PathTraceIntegrator");
        const auto model = named(project.project_root, std::string(c.host) + " Model");
        ASSERT_TRUE(renderer && scene && environment && integrator && model);
        EXPECT_TRUE(feeds(scene, renderer, "scene"));
        EXPECT_TRUE(feeds(environment, scene, "environment"));
        EXPECT_TRUE(feeds(integrator, renderer, "integrator"));
        EXPECT_EQ(GraphEditor::shape_position(GraphEditor::to_item(model)), (GraphEditor::vector2f{{-3, 6}}));

        std::array<std::int32_t, 2> resolution{};
        float aspect = 0;
        get_render_resolution(iface::query<iface::i_unknown_t>(renderer), resolution, aspect);
        EXPECT_EQ(resolution, (std::array<std::int32_t, 2>{1024, 512}));
        const auto camera = named(project.project_root, "DefaultCamera");
        EXPECT_EQ(bool(camera), c.camera);
        // Renderer, Scene, Environment, PathTraceIntegrator and the model container make five,
        // DefaultCamera the sixth. The nodes inside the container belong to its inner graph and
        // are not counted here.
        EXPECT_EQ(project.project_root->nodes().size(), c.camera ? 6u : 5u);
        if (camera) {
            EXPECT_TRUE(feeds(camera, renderer, "camera"));
            EXPECT_EQ(float_value(camera, "fov"), 40.0f);
            // Follows from the resolution checked above: 1024 / 512 = 2.
            EXPECT_FLOAT_EQ(float_value(camera, "aspect_ratio"), 2.0f);
        }

        // the container: its instance, transform and the host mesh, empty with one face group
        const auto inner = iface::query<GraphEditor::i_graph_t>(model);
        const auto instance = named(inner, "SurfaceInstance");
        const auto transform = named(inner, "Transform");
        ASSERT_TRUE(instance && transform);
        // Compares the objects, not their contents: host_mesh_node must be the very node inside
        // the container, or geometry written through it would not reach the instance.
        EXPECT_EQ(named(inner, "Mesh"), project.host_mesh_node);
        EXPECT_TRUE(feeds(transform, instance, "transform"));
        EXPECT_TRUE(feeds(project.host_mesh_node, instance, "geometry"));
        EXPECT_TRUE(feeds(instance, scene, "instances")) << "through the container's \"Out\"";
        std::vector<sml::float3> positions, normals;
        std::vector<sml::float2> uvs;
        std::vector<std::uint32_t> triangles;
        std::uint64_t face_groups = 0;
        std::vector<std::int32_t> groups;
        iface::query<api::i_triangle_mesh_t>(project.host_mesh_node)
            ->get_mesh_data(positions, normals, uvs, triangles, face_groups, groups);
        EXPECT_TRUE(positions.empty() && triangles.empty() && groups.empty());
        EXPECT_EQ(face_groups, 1u);
        // A plug that exists has an index of 0 or more, so the comparison only asks whether
        // "material" is there, not where it stands.
        EXPECT_EQ(find_plug_index(instance, "material") >= 0, true) << "one material plug for the face group";
    }
}

TEST_F(host_data_test, ProjectDataComesBackWithItsHostObjectsButNotTheHostGeometry)
{
    host_project_t project = build_host_project(host, "Shade3D");
    // the host mesh as a scene left it: one triangle
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::uint32_t triangle[3] = {0, 1, 2};
    const std::int32_t group = 0;
    // Three positions of 12 bytes each, null for the normals and the texture coordinates, one
    // triangle of three 4-byte indices, and one face group with a 4-byte entry for that triangle.
    // The mesh must hold something here, or finding it empty after reading would prove nothing.
    iface::query<api::i_triangle_mesh_t>(project.host_mesh_node)
        ->set_mesh_data(3, positions, 12, nullptr, 12, nullptr, 8, 1, triangle, 12, 1, &group, 4);
    auto material = make<basic_material_t, i_material_t>();
    material->name() = "brick";
    project.material_numbers[material] = 0;
    // A null key is a legal entry and has to survive the round trip. The checks below expect it
    // ahead of "brick" in the map's order, so begin() is the entry with 1 and the next one is the
    // material.
    project.material_numbers[nullptr] = 1;
    auto camera = make<pinhole_camera_t, i_camera_t>();
    // Gives the id a value of its own. Reading creates a new camera object, so the lookup at the
    // end can succeed only if the map compares cameras by content and not by address.
    camera->id()[3] = 7;
    project.camera_nodes[camera] = named(project.project_root, "DefaultCamera");

    std::ostringstream out(std::ios::binary);
    write_project_data(out, project_data_version, project.project_root, project.host_mesh_node,
                       project.material_numbers, project.camera_nodes);
    std::istringstream in(out.str(), std::ios::binary);
    const host_project_t read = read_project_data(in, project_data_version, host.object_factory());

    ASSERT_TRUE(read.project_root);
    EXPECT_EQ(read.project_root->nodes().size(), project.project_root->nodes().size());
    const auto model = iface::query<GraphEditor::i_graph_t>(named(read.project_root, "Shade3D Model"));
    ASSERT_TRUE(model);
    EXPECT_EQ(named(model, "Mesh"), read.host_mesh_node) << "the mesh node is the one in the graph";
    std::vector<sml::float3> p, n;
    std::vector<sml::float2> uv;
    std::vector<std::uint32_t> triangles;
    std::uint64_t face_groups = 0;
    std::vector<std::int32_t> groups;
    iface::query<api::i_triangle_mesh_t>(read.host_mesh_node)->get_mesh_data(p, n, uv, triangles, face_groups, groups);
    EXPECT_TRUE(triangles.empty()) << "the host sends its geometry with every scene";
    EXPECT_EQ(face_groups, 1u);

    ASSERT_EQ(read.material_numbers.size(), 2u);
    EXPECT_FALSE(read.material_numbers.begin()->first) << "the empty key comes back empty";
    EXPECT_EQ(read.material_numbers.begin()->second, 1);
    EXPECT_EQ(std::next(read.material_numbers.begin())->first->name(), "brick");
    ASSERT_EQ(read.camera_nodes.size(), 1u);
    EXPECT_EQ(read.camera_nodes.count(camera), 1u) << "found by content";
    // The camera's node must come back as a reference into the graph that was read, not as a
    // second copy beside it.
    EXPECT_EQ(read.camera_nodes.begin()->second, named(read.project_root, "DefaultCamera"));
}

TEST_F(host_data_test, CamerasAreReadOnlyAboveVersion65793AndEmptyEntriesAreDropped)
{
    auto camera = make<pinhole_camera_t, i_camera_t>();
    const host_project_t project = build_host_project(host, "Shade3D"); // the node's graph lives on
    auto node = named(project.project_root, "DefaultCamera");
    camera_node_map_t cameras{{camera, node}};
    std::ostringstream out(std::ios::binary);
    write_project_data(out, project_data_version, nullptr, nullptr, {}, cameras);
    // a root and a mesh that are empty references read the same in both versions
    for (const auto& [version, expected] : {std::pair<std::int32_t, std::size_t>{65793, 0}, {66052, 1}}) {
        std::istringstream in(out.str(), std::ios::binary);
        EXPECT_EQ(read_project_data(in, version, host.object_factory()).camera_nodes.size(), expected) << version;
    }
    // an entry whose camera or node is empty is no entry
    const std::string empty_entries = u32(0) + u32(0) + u32(0) + u32(2) + u32(0) + u32(0) + u32(0) + u32(0);
    std::istringstream in(empty_entries, std::ios::binary);
    EXPECT_TRUE(read_project_data(in, project_data_version, host.object_factory()).camera_nodes.empty());
}

TEST_F(host_data_test, AnObjectThatCannotBeWrittenFailsTheWrite)
{
    // Offers i_node_t as its only interface and nothing that could write it. The overrides are
    // there just to make the class concrete; both point getters return the same empty map.
    struct unwritable_node_t final : iface::listed_object_t<GraphEditor::i_node_t> {
        const GraphEditor::point_map& top_connection_points() override { return points; }
        void add_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
        void remove_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
        bool has_top_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override { return false; }
        const GraphEditor::point_map& bottom_connection_points() override { return points; }
        void add_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
        void remove_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override {}
        bool has_bottom_connection_point(const iptr<GraphEditor::i_connection_point_t>&) override { return false; }
        GraphEditor::vector2f connection_point_position(const iptr<GraphEditor::i_traversal_context_t>&,
                                                        const iptr<GraphEditor::i_connection_point_t>&) override
        {
            return {{0, 0}};
        }
        GraphEditor::point_map points;
    };
    std::ostringstream out(std::ios::binary);
    try {
        // The root is null and both maps are empty, so the node in the mesh's place is the only
        // object that can make the write fail. Returning normally is a failure too, which the next
        // line records.
        write_project_data(out, project_data_version, nullptr, iptr<GraphEditor::i_node_t>(new unwritable_node_t), {}, {});
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "object is not serializable");
    }
}

TEST_F(host_data_test, ATransferIsTakenOnlyWhenItsLengthFitsTheObject)
{
    const std::uint64_t two31 = std::uint64_t(1) << 31;
    // Only 64 bytes really exist, while some cases claim more than 2^31. That works because
    // payload_of is expected to judge by the header and the claimed size and to leave the payload
    // unread.
    std::string bytes(64, '\0');
    const struct {
        std::uint64_t length;
        std::size_t size; // what the mapping claims
        // The header takes 16 bytes, so length + 16 must fit the size: 48 + 16 = 64 passes, 49 +
        // 16 = 65 does not, and 15 bytes cannot hold even the header. The length must also stay
        // below 2^31, however large the mapping. The last case guards against overflow: the
        // largest 64-bit value plus 16 wraps to 15, which a plain sum would accept.
        bool taken;
    } cases[] = {{0, 16, true}, {48, 64, true}, {49, 64, false}, {0, 15, false}, {two31 - 1, two31 + 15, true},
                 {two31, two31 + 16, false}, {~std::uint64_t(0), 64, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " in " + std::to_string(c.size));
        const transfer_header_t header{scene_stream_version, 0, c.length};
        std::memcpy(&bytes[0], &header, sizeof header);
        if (c.taken) {
            const transfer_payload_t payload = payload_of({bytes.data(), c.size});
            EXPECT_EQ(payload.length, c.length);
            EXPECT_EQ(payload.data, bytes.data() + 16);
        } else {
            EXPECT_THROW(payload_of({bytes.data(), c.size}), invalid_transfer);
        }
    }
}

TEST_F(host_data_test, AnEmptySceneIsA132ByteTransferAndAnEmptyBlockTheDefaultProject)
{
    const std::string transfer = data_block(scene_stream_version, scene_stream(make<scene_t>()));
    // 16 bytes of header and 116 of scene stream. A change to what an empty scene writes shows up
    // here first.
    ASSERT_EQ(transfer.size(), 132u);
    auto scene = read_scene({transfer.data(), transfer.size()}, host.object_factory());
    EXPECT_TRUE(iface::query<i_scene_t>(scene));

    // length 0 decides, whatever follows the header
    std::string block = empty_data_block + std::string(40, '\x7F');
    const host_project_t project = read_host_project({block.data(), block.size()}, host, "Rhino");
    // The model's title comes from the host name passed in, which shows that the default project
    // was built and the 40 filler bytes were not read as project data.
    EXPECT_TRUE(named(project.project_root, "Rhino Model"));
}

} // namespace
