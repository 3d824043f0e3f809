// Item duplication through the library node stream.
#include "app/library/duplication.h"

#include <sstream>

#include "app/GraphEditor/queries.h"
#include "app/commands/command_host.h"
#include "app/library/library_node_file.h"

namespace dorevezuvi {

using iface::iptr;

// Copies a node by choosing a set of items, writing it to a memory stream and reading it back as
// new objects. The set is either the node's container alone or what an upstream walk gathers, and
// the same set then returns the copies.
void collect_upstream_items(const iptr<GraphEditor::i_item_t>& item, GraphEditor::item_set& items)
{
    std::vector<iptr<GraphEditor::i_item_t>> pending{item};
    while (!pending.empty()) {
        auto current = pending.back();
        pending.pop_back();
        // The insert doubles as the visited check, so a loop or a source reached by two paths is
        // expanded once; null owners are dropped here too.
        if (!current || !items.insert(current).second)
            continue;
        auto node = GraphEditor::to_node(current);
        if (!node)
            continue;
        std::vector<iptr<GraphEditor::i_item_t>> feeding;
        for (const auto& entry : node->top_connection_points())
            for (const auto& edge : entry.second->outer_edges())
                feeding.push_back(GraphEditor::owner_of(edge->from_point()));
        // Reversed so that the stack, popped from the back, takes the first feeding item first.
        pending.insert(pending.end(), feeding.rbegin(), feeding.rend());
    }
}

void duplicate_items(command_host_t& controller, const iptr<GraphEditor::i_item_t>& item, GraphEditor::item_set& items)
{
    auto node = GraphEditor::to_node(item);
    if (!node)
        return;
    const auto graph = GraphEditor::owner_of(item);
    bool feeds_own_container = false;
    if (!node->bottom_connection_points().empty()) {
        const auto& output = node->bottom_connection_points().begin()->second;
        // The trailing test on graph keeps two null owners from counting as a match.
        if (!output->outer_edges().empty())
            feeds_own_container =
                GraphEditor::owner_of((*output->outer_edges().begin())->to_point()) == graph && graph;
    }
    if (feeds_own_container)
        items.insert(graph);
    else
        collect_upstream_items(item, items);

    auto stream = std::make_shared<std::stringstream>();
    write_library_nodes(controller, stream, items, false);
    // The set still holds the originals, which must not mix with the copies read next.
    items.clear();
    read_library_nodes(controller.object_factory(), stream, items);
}

} // namespace dorevezuvi
