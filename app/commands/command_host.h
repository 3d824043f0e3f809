// What the application's commands need of the controller that runs them: the engine root for the edit
// bracket, the event handler that marks the project modified and broadcasts, the broadcast itself, and
// the shared selection, the project's top graph, the class registry and the log. The controller implements it;
// tests implement it too.
#pragma once

#include <string>

#include "app/GraphEditor/interfaces.h"
#include "core/api/edit_scope.h"

namespace dorevezuvi {

class command_manager_t;

using quorvel::api::edit_scope_t;

class command_host_t {
public:
    virtual ~command_host_t() = default;
    virtual iface::iptr<quorvel::api::i_quorvel_t> engine_root() = 0;
    // The controller's event handler: it marks the project modified, then broadcasts.
    virtual iface::i_event_handler_t* event_handler() = 0;
    // Straight to the open panels.
    virtual void broadcast_event(const iface::iptr<iface::i_event_t>& event) = 0;
    virtual GraphEditor::item_set& selection() = 0;
    virtual void set_selection(const GraphEditor::item_set& items) = 0;
    // The project's top graph, and the chained class registry new nodes are made through.
    virtual iface::iptr<GraphEditor::i_graph_t> root_graph() = 0;
    virtual iface::iptr<iface::i_object_factory_t> object_factory() = 0;
    // The controller's undo and redo stacks.
    virtual command_manager_t& command_manager() = 0;
    // One line of the application's log; callable from any thread. A host without a log file writes it to
    // the standard error stream.
    virtual void log_line(const std::string& text);
};

} // namespace dorevezuvi
