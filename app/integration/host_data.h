// What crosses the host link on the application's side: a scene read from a transfer object, the host
// project handed back from a host document (or the default one when there is none), and the project data
// written for the plug-in to keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/integration/host_objects.h"
#include "app/integration/link_controller.h"

namespace dorevezuvi {

// The version of the project data this application writes.
constexpr std::int32_t project_data_version = 66052;
// Project data above this version carries the camera map.
constexpr std::int32_t camera_map_version = 65793;

// A transfer object as mapped: its bytes and their count.
struct transfer_view_t {
    const char* data = nullptr;
    std::size_t size = 0;
};

// A transfer whose header does not fit the object it lies in.
struct invalid_transfer : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The header's stream version and the payload it announces, accepted only when the length is below 2^31
// and fits in the object after its header.
struct transfer_payload_t {
    std::uint32_t version = 0;
    const char* data = nullptr;
    std::size_t length = 0;
};
transfer_payload_t payload_of(const transfer_view_t& transfer);

// A host project: the root graph, the host mesh node and the host objects that tie the host to them.
struct host_project_t {
    iface::iptr<GraphEditor::i_graph_t> project_root;
    iface::iptr<GraphEditor::i_node_t> host_mesh_node;
    material_number_map_t material_numbers;
    camera_node_map_t camera_nodes;
};

// The root of the scene stream in the transfer, read in place through the registry; null when the root is
// no model object. Nothing read refers to the transfer afterwards.
iface::iptr<QuorvelIntegration::i_model_object_t> read_scene(const transfer_view_t& transfer,
                                                             const iface::iptr<iface::i_object_factory_t>& registry);

// The default host project when the transfer's length is 0, else the project data it holds.
host_project_t read_host_project(const transfer_view_t& transfer, link_controller_t& controller,
                                 const std::string& host_name);

// Project data from a stream of the given version. Camera entries without a camera or a node are dropped.
host_project_t read_project_data(std::istream& stream, std::int32_t version,
                                 const iface::iptr<iface::i_object_factory_t>& registry);

// A new root with the default scene for the host and the container of its one surface instance, whose mesh
// (empty, one face group) is the host mesh node; both maps empty.
host_project_t build_host_project(link_controller_t& controller, const std::string& host_name);

struct host_default_scene_t {
    iface::iptr<GraphEditor::i_node_t> renderer, scene, camera, environment;
};
// The renderer, scene, environment, integrator and, when asked for, a camera, made in `graph` and connected.
host_default_scene_t create_host_default_scene(command_host_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                                               bool with_camera);

// Writes the project data stream. Host meshes leave their geometry out: the host sends it with every scene.
void write_project_data(std::ostream& stream, std::int32_t version, const iface::iptr<GraphEditor::i_graph_t>& project_root,
                        const iface::iptr<GraphEditor::i_node_t>& host_mesh_node,
                        const material_number_map_t& material_numbers, const camera_node_map_t& camera_nodes);

} // namespace dorevezuvi
