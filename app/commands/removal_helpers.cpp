// Removal helpers of the host link.
#include "app/commands/removal_helpers.h"

#include <stdexcept>
#include <unordered_set>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"

namespace dorevezuvi {

using iface::iptr;

namespace {

// Disconnects the first edge of `edges` until none is left; an edge that stays would loop for ever.
void disconnect_each(const GraphEditor::edge_set& edges)
{
    while (!edges.empty()) {
        const std::size_t before = edges.size();
        // The edge is held by value because `edges` is the live set that the disconnect shrinks; a
        // reference to its first element would not outlast the call.
        const auto edge = *edges.begin();
        disconnect_points(nullptr, edge->from_point(), edge->to_point());
        // Comparing sizes catches a disconnect that left the set as it was, and also one that made
        // it grow.
        if (edges.size() >= before)
            throw std::runtime_error("Edge not found");
    }
}

} // namespace

void disconnect_point_edges(command_host_t*, const point_t& point)
{
    if (!point)
        return;
    disconnect_each(point->outer_edges());
    disconnect_each(point->inner_edges());
}

void remove_node_from_graph(command_host_t* controller, const iptr<GraphEditor::i_node_t>& node)
{
    for (const auto* points : {&node->top_connection_points(), &node->bottom_connection_points()})
        for (const auto& entry : *points)
            disconnect_each(entry.second->outer_edges());
    auto graph = GraphEditor::owner_graph_of(node);
    // A node that no graph owns ends here, before any event is made.
    if (!graph)
        throw std::runtime_error("Node not found");
    graph->remove_node(node);
    // The event is made after the removal, so its handler meets a graph that no longer lists the
    // node.
    iptr<iface::i_event_t> event(static_cast<iface::i_event_t*>(new GraphEditor::node_removed_event_t(node)));
    // With a null controller, or one without a handler, the removal still stands but is not
    // announced.
    if (auto* handler = controller ? controller->event_handler() : nullptr)
        handler->handle(event);
}

bool selection_holds_host_node(const iptr<GraphEditor::i_item_t>& item, const GraphEditor::item_set& items)
{
    std::unordered_set<GraphEditor::i_item_t*> seen; // a stored graph may own itself
    // The climb tests the item itself first, then each owner. A repeated owner fails the insert
    // and ends the loop, and a null item gives false at once.
    for (auto current = item; current && seen.insert(current.get()).second; current = current->owner())
        if (items.count(current))
            return true;
    return false;
}

} // namespace dorevezuvi
