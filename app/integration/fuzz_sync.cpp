// Feeds arbitrary bytes to the scene merge, without a window: the bytes are read as a scene stream and
// merged twice (the second time through the links the first one made) into one default host project that
// lives for the whole run, as a session of sends does; building it takes the core seconds under the
// sanitizers.
// The merge refuses a scene only before the project changes, and it fails in no other way: a failure
// half-way would leave the project half-rebuilt.
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "app/integration/headless_link_host.h"
#include "app/integration/host_data.h"
#include "app/integration/scene_sync.h"
#include "core/api/mesh.h"
#include "integration/link_protocol.h"
#include "object_model/basic_serializer.h"

namespace {

using namespace dorevezuvi;

std::size_t triangle_count(const iface::iptr<GraphEditor::i_node_t>& mesh_node)
{
    std::vector<sml::float3> positions, normals;
    std::vector<sml::float2> uvs;
    std::vector<std::uint32_t> triangles;
    std::uint64_t face_groups = 0;
    std::vector<std::int32_t> groups;
    iface::query<quorvel::api::i_triangle_mesh_t>(mesh_node)->get_mesh_data(positions, normals, uvs, triangles,
                                                                           face_groups, groups);
    return triangles.size();
}

struct session_t {
    explicit session_t(headless_link_host_t& host) : project(build_host_project(host, "Rhino")), sync(host)
    {
        host.root = project.project_root;
        // A few bytes can name one mesh millions of times through shared groups; the application allows
        // what the core's mesh allows, a fuzz run what its memory and time limits hold.
        sync.limits.max_vertices = sync.limits.max_triangles = std::uint64_t(1) << 16;
        sync.limits.max_visits = std::uint64_t(1) << 14;
        sync.set_host_objects(project.host_mesh_node, {}, {});
    }
    host_project_t project;
    scene_sync_t sync;
};

session_t& session()
{
    static auto* made = new session_t(headless_link_host()); // kept to the end, with the core
    return *made;
}

} // namespace

// Made before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    session();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& host = headless_link_host();
    iface::iptr<QuorvelIntegration::i_model_object_t> scene;
    try {
        auto stream = std::make_shared<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size),
                                                           std::ios::binary);
        iface::iptr<iface::i_serializable_t> root;
        iface::make_reader(stream, host.object_factory(), QuorvelIntegration::scene_stream_version)->read_object(root);
        scene = iface::query<QuorvelIntegration::i_model_object_t>(root);
    } catch (const std::exception&) {
        return 0;
    }
    if (!scene)
        return 0;

    const host_project_t& project = session().project;
    scene_sync_t& sync = session().sync;
    for (int send = 0; send < 2; ++send) {
        const std::size_t nodes_before = project.project_root->nodes().size();
        const std::size_t triangles_before = triangle_count(project.host_mesh_node);
        try {
            edit_scope_t bracket(host.engine_root());
            sync.sync_scene(scene);
        } catch (const invalid_host_scene&) {
            // refused before anything changed
            if (project.project_root->nodes().size() != nodes_before ||
                triangle_count(project.host_mesh_node) != triangles_before)
                std::abort();
        } catch (const std::exception&) {
            std::abort();
        }
    }
    return 0;
}
