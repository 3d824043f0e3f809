// Merging a scene from the host into the project: all host geometry flattened into the one host mesh node
// with a face group per host material, each surface instance fed by that mesh given a material network per
// face group (kept across sends by host material), a camera node per host camera, and the active camera on
// the chosen renderer. It runs on the user-interface thread inside the engines' edit bracket.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include "app/integration/host_objects.h"
#include "app/integration/link_controller.h"

namespace dorevezuvi {

using QuorvelIntegration::float2;
using QuorvelIntegration::float3;
using QuorvelIntegration::matrix_t;

// A scene that breaks what the merge relies on (indices, counts, a group inside itself, sizes past the
// mesh's limits, positions that are no numbers). It is refused before the project changes.
struct invalid_host_scene : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The number of each host material, unique both ways: by material (content order) and by number.
struct material_number_t {
    iface::iptr<QuorvelIntegration::i_material_t> material;
    std::int32_t number;
};
using material_numbers_t = boost::multi_index_container<
    material_number_t,
    boost::multi_index::indexed_by<
        boost::multi_index::ordered_unique<boost::multi_index::member<material_number_t, iface::iptr<QuorvelIntegration::i_material_t>,
                                                                      &material_number_t::material>,
                                           host_object_order>,
        boost::multi_index::ordered_unique<
            boost::multi_index::member<material_number_t, std::int32_t, &material_number_t::number>>>>;

// The cameras one walk meets, each with its world matrix; the first met of equal cameras keeps its own.
using host_camera_map_t = std::map<iface::iptr<QuorvelIntegration::i_camera_t>, matrix_t, host_object_order>;

// What one scene may ask of a merge: the core mesh's own limits, and a bound on the groups and instances
// walked (a tree that shares its groups can name far more of them than it holds).
struct scene_limits_t {
    std::uint64_t max_vertices = INT32_MAX;
    std::uint64_t max_triangles = INT32_MAX;
    std::uint64_t max_face_groups = std::uint64_t(1) << 20;
    std::uint64_t max_visits = std::uint64_t(1) << 24;
};

// A camera's look-at values read from its world matrix (the look-at layout of the scene description).
struct camera_pose_t {
    float3 eye, target, up;
};
camera_pose_t camera_pose(const matrix_t& world);

class scene_sync_t {
public:
    explicit scene_sync_t(link_controller_t& controller) : manager(controller) {}

    void sync_scene(const iface::iptr<QuorvelIntegration::i_model_object_t>& scene);
    void add_group(const iface::iptr<QuorvelIntegration::i_group_t>& group, const matrix_t& parent,
                   host_camera_map_t& cameras);
    void add_instance(const iface::iptr<QuorvelIntegration::i_instance_t>& instance, const matrix_t& matrix);
    iface::iptr<GraphEditor::i_node_t> make_material_nodes(const iface::iptr<GraphEditor::i_graph_t>& graph,
                                                           const iface::iptr<QuorvelIntegration::i_material_t>& material,
                                                           const GraphEditor::vector2f& position);

    // Whether `items` may be deleted: not when they hold the host mesh node, a camera node of a host camera
    // or a graph above one of them.
    bool can_delete(const GraphEditor::item_set& items) const;
    void set_host_objects(const iface::iptr<GraphEditor::i_node_t>& mesh_node, const material_number_map_t& materials,
                          const camera_node_map_t& cameras);
    // The material numbers in the form they travel in.
    material_number_map_t material_number_map() const;

    const iface::iptr<GraphEditor::i_node_t>& host_mesh_node() const { return host_mesh_node_; }
    const material_numbers_t& material_numbers() const { return material_numbers_; }
    const camera_node_map_t& camera_nodes() const { return camera_nodes_; }
    scene_limits_t limits;

protected:
    link_controller_t& manager;

private:
    struct instance_record_t;
    void check_visit();

    iface::iptr<GraphEditor::i_node_t> host_mesh_node_;
    // scratch storage, kept between merges so that its memory is reused
    std::vector<float3> mesh_positions;
    std::vector<float3> mesh_normals;
    std::vector<float2> mesh_uvs;
    std::vector<std::uint32_t> mesh_indices;
    std::vector<std::uint32_t> mesh_face_groups;
    material_numbers_t material_numbers_;
    camera_node_map_t camera_nodes_;
    // the walk's groups from the scene down to the current one, and how many groups and instances it met
    std::vector<const void*> walk_path_;
    std::uint64_t visits_ = 0;
};

} // namespace dorevezuvi
