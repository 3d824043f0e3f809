// Where new and moved nodes land in a graph: as near as possible to where they were asked to go (the
// pointer, or beside the node they come from), but clear of the nodes already there, so that none hides
// another or its points.
#pragma once

#include <vector>

#include "app/GraphEditor/interfaces.h"

namespace dorevezuvi {

using GraphEditor::box2f;
using GraphEditor::vector2f;

// The room kept between placed nodes and their neighbours, in graph units.
inline constexpr float node_gap = 1.0f;

// Whether two boxes keep `node_gap` between them, on one side at least.
bool keeps_gap(const box2f& a, const box2f& b);

// The offset nearest to `offset` by which the box `moved` keeps `node_gap` from every box of `others`.
// Distance counts a vertical unit four times a horizontal one: nodes feed the row below them, so a node
// moved off its row stands in the way of edges. An empty `moved` keeps `offset`.
vector2f clear_offset(const box2f& moved, const std::vector<box2f>& others, vector2f offset);

// The offset nearest to `offset` by which `items` (moved together) meet no other node of `graph`.
vector2f clear_of_other_nodes(const GraphEditor::item_set& items, const iface::iptr<GraphEditor::i_graph_t>& graph,
                              vector2f offset);

// Moves `items`, new nodes not yet in `graph`, as little as keeps them clear of the nodes of `graph`.
void place_clear_of_other_nodes(const GraphEditor::item_set& items, const iface::iptr<GraphEditor::i_graph_t>& graph);

} // namespace dorevezuvi
