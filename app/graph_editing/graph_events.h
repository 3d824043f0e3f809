// The controller's reactions to the views' requests: interaction brackets, deletes, selection changes,
// drags, moves, drops, connections and the renderer bookkeeping of added and removed nodes. Everything a
// gesture executes is collected in the current state and becomes one undo step when it ends.
#pragma once

#include "app/graph_editing/graph_controller.h"

namespace dorevezuvi {

inline constexpr const char* integration_delete_warning =
    "The selection includes the node needed for integration into the host application and can't be deleted.";

// Carries out the reaction of the first request kind `event` answers; other events get none. The
// caller marks the project modified before and broadcasts the event after.
void react_to_event(graph_controller_t& controller, const iface::iptr<iface::i_event_t>& event);

// Appends `command` to the current state's commands and executes it. A command that throws is taken
// off the list again, so nothing unapplied is ever recorded.
void collect_and_execute(graph_controller_t& controller, const iface::iptr<iface::i_command_t>& command);

// Deletes the nodes among `items` and clears the selection, as one command collected into the current
// gesture; items that are no nodes (edges, points) are left alone. A set the host link needs is refused
// with the warning, and a set without nodes changes nothing.
void delete_items(graph_controller_t& controller, const item_set& items);

// Replaces the current state by a new one of kind `State` carrying the selection. Commands the old state
// executed are pushed as one undo step first: nothing applied stays unrecorded.
void replace_state(graph_controller_t& controller, std::shared_ptr<app_status_t> next);
template <class State>
std::shared_ptr<State> enter_state(graph_controller_t& controller)
{
    auto next = next_state<State>(*controller.status());
    replace_state(controller, next);
    return next;
}

// Gives every renderer of the set the largest pixel limit.
void apply_renderer_limits(graph_controller_t& controller);

// Where the pointer is during a drag, as far as the drag cursor cares.
enum class drop_window { other, library_list, graph_canvas, render_canvas, browser_panel };
enum class drag_cursor { unchanged, nodes, nodes_unavailable, image, image_unavailable };

// The cursor a drag shows over `window`; `unchanged` outside the two drag states.
drag_cursor drag_cursor_for(const app_status_t& state, drop_window window);

} // namespace dorevezuvi
