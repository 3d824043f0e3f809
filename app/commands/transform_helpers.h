// Transform chains: parenting the selected root transforms to one new transform (undoable, across any
// depth of containers), and finding the surface instances a transform places.
#pragma once

#include "app/commands/commands.h"
#include "app/commands/connections.h"

namespace dorevezuvi {

using core_node_set = std::set<iface::iptr<quorvel::api::i_node1_t>, GraphEditor::by_pointer<quorvel::api::i_node1_t>>;

// Adds the transforms under `item` (itself, and inside containers to any depth) whose "parent" plug is
// free or fed by something that is not an editor node. A graph that holds itself is searched once.
void collect_root_transforms(const iface::iptr<iface::i_unknown_t>& item, node_set& roots);

// One group that makes a new "SRT Transform" in the innermost graph holding every selected root
// transform and makes it their parent, through one "Parent Transform" input per container on the way. A
// selected object (a surface instance) counts as the top of its chain of transforms, or, with none, takes
// the new transform on its own "transform" plug.
// Nothing changes until the group runs; no root gives an empty group. A root outside the project's top
// graph is refused with std::invalid_argument.
iface::iptr<iface::i_command_t> parent_selected_nodes(command_host_t* controller, const GraphEditor::item_set& selection);

// Adds the surface instances (as core nodes) that `node` places, directly or through the transforms
// parented to it. A transform chain that loops back is followed once.
void collect_transform_chain(const iface::iptr<iface::i_unknown_t>& node, core_node_set& instances);

} // namespace dorevezuvi
