// Removals without undo, for the host link's synchronisation: clearing a point, taking a node out of the
// project, and the guard that keeps the host's nodes from being deleted with a selection.
#pragma once

#include "app/commands/command_host.h"
#include "app/commands/connections.h"

namespace dorevezuvi {

// Removes every edge at `point`, outer ones first, with the core connections behind them.
void disconnect_point_edges(command_host_t* controller, const point_t& point);
// Removes every connection of `node`, takes it out of its graph and hands a node-removed event to the
// controller. The node lives on while anyone holds it.
void remove_node_from_graph(command_host_t* controller, const iface::iptr<GraphEditor::i_node_t>& node);
// Whether deleting `items` would take `item` with it: the set holds the item or a graph above it.
bool selection_holds_host_node(const iface::iptr<GraphEditor::i_item_t>& item, const GraphEditor::item_set& items);

} // namespace dorevezuvi
