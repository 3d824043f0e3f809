// Volumes from OpenVDB files: the first grid of a file as a grid node, or a ready-to-render box (a
// container holding a box-shaped instance whose material is a null surface over a medium driven by the
// grid), sized and placed to fit the grid's active voxels. Files are checked before OpenVDB reads them.
#pragma once

#include <string>

#include "app/commands/command_host.h"
#include "app/commands/view_helpers.h"

namespace dorevezuvi {

// The grid node made in `graph` at `position` (not added to it), named after the file; `box` receives
// the grid's active voxels in index space (maximum one past the last voxel). Throws std::runtime_error
// "Can't open file!", "No grids found in file!", "Unsupported grid type", or the check's refusal of the
// file's bytes; no node is made then.
void load_vdb_grid(iface::iptr<GraphEditor::i_node_t>& node, const std::string& path, command_host_t& controller,
                   const GraphEditor::vector2f& position, const iface::iptr<GraphEditor::i_graph_t>& graph,
                   bbox_t& box);

// The grid node (`boxed` false) or the volume container (`boxed` true), not added to `graph`. A grid
// without active voxels leaves the box and the grid's placement at their defaults.
void create_volume_box(iface::iptr<GraphEditor::i_node_t>& node, const std::string& path, command_host_t& controller,
                       const GraphEditor::vector2f& position, const iface::iptr<GraphEditor::i_graph_t>& graph,
                       bool boxed);

} // namespace dorevezuvi
