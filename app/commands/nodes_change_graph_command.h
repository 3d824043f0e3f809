// Moves a set of editor nodes into another graph as one undo step: into a container, out to its parent,
// or across. Edges between moved nodes go along and keep their core connections; edges that would cross
// the boundary are disconnected in both models.
#pragma once

#include "app/commands/commands.h"

namespace dorevezuvi {

class nodes_change_graph_command_t final : public command_t {
public:
    nodes_change_graph_command_t(command_host_t* controller, GraphEditor::item_set items,
                                 iface::iptr<GraphEditor::i_graph_t> target);
    // Refuses (std::invalid_argument, nothing changed) a target that is one of the moved nodes or lies
    // inside one: a graph would hold itself.
    void execute() override;
    void undo() override;

private:
    GraphEditor::item_set items_;
    iface::iptr<GraphEditor::i_graph_t> target_;
    recorded_commands_t sub_commands_;
};

} // namespace dorevezuvi
