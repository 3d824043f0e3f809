// The controller's nine operations on the selection and on the visibility of materials, each issuing at
// most one undoable command through the command manager: hide, unhide all, parent, and the selection
// moves to nothing, to the geometry, instance or transform of the selection, and up and down the
// selected instance's transform chain.
#pragma once

#include "app/commands/command_host.h"
#include "app/commands/node_helpers.h"

namespace dorevezuvi {

void hide_selected(command_host_t& controller);
void unhide_all(command_host_t& controller);
void parent_selected(command_host_t& controller);
void select_none(command_host_t& controller);
void select_geometry(command_host_t& controller);
void select_instance(command_host_t& controller);
void select_transform(command_host_t& controller);
void select_parent(command_host_t& controller);
void select_child(command_host_t& controller);

// With exactly one surface instance and one transform selected: the selected transform when it lies on the
// instance's chain (its own transform and the parents above it), else empty. `chain` receives the chain's
// nodes as far as it was walked; a chain that loops back stops at its first repeat.
iface::iptr<GraphEditor::i_node_t> find_chain_transform(const item_set& selection, node_set& chain);

} // namespace dorevezuvi
