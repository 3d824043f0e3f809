// The bridge between the editor's connections and the core's: containers with "In" and "Out" points,
// the kinds of point pairs, tracing through containers to real outputs and plugs, connecting and
// disconnecting in both models at once.
#pragma once

#include <functional>
#include <string>

#include "app/commands/node_helpers.h"

namespace dorevezuvi {

class app_manager_t;

using point_t = iface::iptr<GraphEditor::i_connection_point_t>;

// 0 not connectable; 1 node output to plug; 2 node output to a sibling container's "In"; 3 container "Out"
// to a sibling's plug; 4 "Out" to a sibling's "In"; 5 node output to its container's "Out"; 6 inner
// container "Out" to the outer container's "Out"; 7 "In" to "Out" of one container; 8 "In" to a plug
// inside; 9 "In" to an inner container's "In".
using connection_kind = int;

// A new container owned by `parent` with `in_count` "In" and `out_count` "Out" points; not yet added.
iface::iptr<GraphEditor::i_node_t> make_container_node(const iface::iptr<GraphEditor::i_graph_t>& parent,
                                                       const std::string& name, const vector2f& position,
                                                       int out_count, int in_count);
void attach_node_to_graph(const iface::iptr<GraphEditor::i_node_t>& node);

connection_kind classify_connection(const iface::iptr<GraphEditor::i_connection_point_t>& a,
                                    const iface::iptr<GraphEditor::i_connection_point_t>& b,
                                    iface::iptr<GraphEditor::i_connection_point_t>& source,
                                    iface::iptr<GraphEditor::i_connection_point_t>& destination);

// The real node outputs behind a source end, and the real plug points behind a destination end. A loop
// of container points is followed once.
void collect_sources(const iface::iptr<GraphEditor::i_connection_point_t>& point, point_set& found);
void collect_destinations(const iface::iptr<GraphEditor::i_connection_point_t>& point, point_set& found);
// The output points of `item` that may feed `plug_point`'s plug: a single-connection plug takes a point
// that stands for one node at most, and every node behind the point must support every interface the
// plug accepts. A point with no sources qualifies.
void collect_compatible_outputs(const iface::iptr<iface::i_unknown_t>& item,
                                const iface::iptr<GraphEditor::i_connection_point_t>& plug_point, point_set& found);
void collect_node_sources(const iface::iptr<GraphEditor::i_node_t>& node, point_set& found);

iface::iptr<GraphEditor::i_graph_t> connection_graph(const iface::iptr<GraphEditor::i_connection_point_t>& source,
                                                     const iface::iptr<GraphEditor::i_connection_point_t>& destination);
iface::iptr<GraphEditor::i_edge_t> find_connection_edge(connection_kind kind,
                                                        const iface::iptr<GraphEditor::i_connection_point_t>& source,
                                                        const iface::iptr<GraphEditor::i_connection_point_t>& destination);

// Connects every traced (plug, node) pair and makes the one editor edge. Every pair is checked with the
// core first: when the core would refuse one (a cycle, an interface the plug does not accept), nothing is
// made and the result is false. A single-connection plug fed straight from its point loses its old edge
// with its old connection. Kind 0 does nothing (false).
bool connect_points(app_manager_t* controller, const iface::iptr<GraphEditor::i_connection_point_t>& a,
                    const iface::iptr<GraphEditor::i_connection_point_t>& b);
void disconnect_points(app_manager_t* controller, const iface::iptr<GraphEditor::i_connection_point_t>& a,
                       const iface::iptr<GraphEditor::i_connection_point_t>& b);
// Brings the input points of the nodes behind `points` in step with their plugs.
void refresh_plug_points(app_manager_t* controller, const point_set& points);

// The repair both the plain and the undoable refresh make, for the node behind each plug point: after the
// node's update, `remove_stale` for the first input point whose index no plug has (again until none is
// left; it must remove the point), then `add_fresh` with a new point for each plug without one.
void repair_plug_points(const point_set& points,
                        const std::function<void(const iface::iptr<GraphEditor::i_node_t>&,
                                                 const iface::iptr<GraphEditor::i_connection_point_t>&)>& remove_stale,
                        const std::function<void(const iface::iptr<GraphEditor::i_connection_point_t>&)>& add_fresh);

} // namespace dorevezuvi
