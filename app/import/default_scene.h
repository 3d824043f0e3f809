// The render set-up every model opened as a new project starts from: renderer, scene, sun-and-sky
// environment, camera and path-tracing integrator, wired together.
#pragma once

#include <string>

#include "app/commands/command_host.h"
#include "app/commands/node_helpers.h"

namespace dorevezuvi {

struct default_scene_t {
    iface::iptr<GraphEditor::i_node_t> renderer, scene, camera, environment;
};

// Makes the five nodes in `graph`, attached and connected; the renderer renders 1024 x 682. An exception
// of the registry or of a connection passes; what was made before it stays in the graph.
void create_default_scene(command_host_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                          iface::iptr<GraphEditor::i_node_t>& renderer, iface::iptr<GraphEditor::i_node_t>& scene,
                          iface::iptr<GraphEditor::i_node_t>& camera, iface::iptr<GraphEditor::i_node_t>& environment);
default_scene_t create_default_scene(command_host_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph);

// The core node behind the first connection of `node`'s plug `plug_name`, or null.
iface::iptr<quorvel::api::i_node1_t> first_connected_node(const iface::iptr<quorvel::api::i_node1_t>& node,
                                                         const std::string& plug_name);

// The first output point of a node (lowest key), or null.
iface::iptr<GraphEditor::i_connection_point_t> first_output(const iface::iptr<GraphEditor::i_node_t>& node);
// Connects `source`'s first output to `target`'s input named `plug`; a refused connection throws.
void connect_to_plug(const iface::iptr<GraphEditor::i_node_t>& source, const iface::iptr<GraphEditor::i_node_t>& target,
                     const std::string& plug);

} // namespace dorevezuvi
