// Dropping dragged nodes: into the graph a canvas shows, at the pointer, and onto a plug chosen from the
// plugs that accept them (the render view's attach menu).
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "app/graph_editing/graph_menus.h"

namespace dorevezuvi {

// Moves the dragged `items` into `shown` so that their mean position lands at `pointer` (graph
// coordinates), selects them, and records that as one undo step. Nothing happens when `shown` is the
// graph they were dragged out of.
void drop_nodes_on_graph(graph_controller_t& controller, const app_dragging_nodes_t& drag, const item_set& items,
                         const iface::iptr<GraphEditor::i_graph_t>& shown, const vector2f& pointer);

// The plugs of `start` (and, in sub-menus, of the nodes upstream of it) that take every node of
// `node_list`: each offered plug point is added to `targets` and gets an entry that calls `attach` with
// it. Empty when nothing is offered. A loop of connections is followed once.
menu_entries_t build_plug_menu(const iface::iptr<iface::i_unknown_t>& start,
                               const std::vector<iface::iptr<quorvel::api::i_node1_t>>& node_list, point_set& targets,
                               menu_id_cursor_t& cursor, const std::function<void(const point_t&)>& attach);

} // namespace dorevezuvi
