// Moving nodes between graphs.
#include "app/commands/nodes_change_graph_command.h"

#include <stdexcept>
#include <unordered_set>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/graph_commands.h"

namespace dorevezuvi {

using iface::iptr;

// Moves nodes by running smaller editor commands instead of changing the graphs itself. The first
// execute checks the target, goes through the edges of each node in the set and records the steps
// it runs in sub_commands_; undo, a later execute and the failure path all work on that record. A
// node's edges are dealt with before the node itself moves.
nodes_change_graph_command_t::nodes_change_graph_command_t(command_host_t* controller, GraphEditor::item_set items,
                                                           iptr<GraphEditor::i_graph_t> target)
    : command_t(controller), items_(std::move(items)), target_(std::move(target))
{
}

void nodes_change_graph_command_t::execute()
{
    // Steps recorded by an earlier run are replayed as they were, so the edges are not sorted into
    // inside and crossing again.
    if (!sub_commands_.empty()) {
        sub_commands_.replay();
        return;
    }
    const auto target = GraphEditor::to_item(target_);
    // the target and the graphs above it may not be among the moved nodes (the chain is walked once even
    // when a stored graph owns itself)
    std::unordered_set<GraphEditor::i_item_t*> above;
    // With outer in the set and its child inner as target, the walk goes inner, outer and throws
    // there, before a step is recorded.
    for (auto graph = target; graph && above.insert(graph.get()).second; graph = graph->owner())
        if (items_.count(graph) && GraphEditor::to_node(graph))
            throw std::invalid_argument("A graph cannot be moved into itself");

    auto* handler = controller() ? controller()->event_handler() : nullptr;
    const auto move = [&](const iptr<GraphEditor::i_item_t>& item) {
        if (item->owner())
            sub_commands_.run(GraphEditor::make_command<GraphEditor::remove_from_graph_command_t>(handler, item));
        // The owner is asked for again after this step because the step changes it: an item left
        // without an owner is not added to a graph.
        sub_commands_.run(
            GraphEditor::make_command<GraphEditor::change_owner_command_t>(handler, item, item->owner(), target));
        if (item->owner())
            sub_commands_.run(GraphEditor::make_command<GraphEditor::add_to_graph_command_t>(handler, item));
    };
    const auto in_set = [&](const point_t& end) { return items_.count(GraphEditor::owner_of(end)) != 0; };
    try {
        for (const auto& item : items_) {
            auto node = GraphEditor::to_node(item);
            if (!node)
                continue;
            for (const auto* points : {&node->top_connection_points(), &node->bottom_connection_points()})
                for (const auto& entry : *points) {
                    const GraphEditor::edge_set edges = entry.second->outer_edges(); // handling one changes the set
                    for (const auto& edge : edges) {
                        // An edge inside the set turns up at both its ends; the second time it is
                        // taken out of the target and put back.
                        if (in_set(edge->from_point()) && in_set(edge->to_point()))
                            move(GraphEditor::to_item(edge));
                        else
                            sub_commands_.run(make_app_command<disconnect_command_t>(controller(), edge->from_point(),
                                                                                    edge->to_point()));
                    }
                }
            move(item);
        }
    } catch (...) {
        // Steps already run are taken back before the exception goes on to the caller.
        sub_commands_.rollback();
        throw;
    }
}

void nodes_change_graph_command_t::undo() { sub_commands_.undo(); }

} // namespace dorevezuvi
