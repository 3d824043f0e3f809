// The controller's reactions to the views' requests.
#include "app/graph_editing/graph_events.h"
#include "app/graph_editing/graph_operations.h"

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/events.h"
#include "app/commands/graph_commands.h"
#include "app/commands/nodes_change_graph_command.h"
#include "app/graph_editing/wide_text.h"
#include "core/api/ids.h"
#include "core/api/renderer.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
using iface::iptr;

template <class Interface>
iptr<Interface> as(const iptr<iface::i_event_t>& event)
{
    return iface::query<Interface>(event);
}

iptr<iface::i_command_t> group(graph_controller_t& controller, std::vector<iptr<iface::i_command_t>> commands)
{
    return make_app_command<multi_command_t>(&controller, std::move(commands));
}

void move_selection(graph_controller_t& controller, const GraphEditor::vector2f& offset)
{
    auto command = GraphEditor::make_command<GraphEditor::move_nodes_command_t>(controller.event_handler(),
                                                                                 controller.selection(), offset);
    controller.command_manager().execute(command);
    auto& collected = controller.status()->commands;
    if (!collected.empty())
        if (auto* last = dynamic_cast<GraphEditor::move_nodes_command_t*>(collected.back().get())) {
            last->add_offset(offset); // the new move stays applied and the collected one now stands for both
            return;
        }
    collected.push_back(command);
}

// The renderers and output lists at `item` and inside it when it is a container, to any depth.
void collect_engines(const iptr<GraphEditor::i_node_t>& item, node_set& renderers, node_set& output_lists)
{
    const auto object = iface::query<iface::i_unknown_t>(item);
    collect_nodes_by_interface(object, api::i_renderer_t::iid, renderers, true);
    collect_nodes_by_interface(object, api::iids::i_output_list_t, output_lists, true);
}

// Only what the item brings joins the sets, and only a renderer new to them is given its limit (which pauses
// it): an undo that adds back a thousand containers walks their own nodes once instead of the whole project
// for each, and pauses each renderer once instead of every renderer for each container.
void node_added(graph_controller_t& controller, const iptr<GraphEditor::i_node_t>& item)
{
    node_set renderers, output_lists;
    collect_engines(item, renderers, output_lists);
    for (const auto& node : renderers)
        if (controller.renderer_set().insert(node).second)
            if (auto renderer = iface::query<api::i_renderer_t>(node))
                controller.limit_renderer(renderer);
    controller.output_list_set().insert(output_lists.begin(), output_lists.end());
    if (auto core = iface::query<api::i_node1_t>(item))
        core->update(nullptr, false);
}

void node_removed(graph_controller_t& controller, const iptr<GraphEditor::i_node_t>& item)
{
    node_set renderers, output_lists;
    collect_engines(item, renderers, output_lists);
    for (const auto& node : renderers)
        controller.renderer_set().erase(node);
    for (const auto& node : output_lists)
        controller.output_list_set().erase(node);
}

} // namespace

void collect_and_execute(graph_controller_t& controller, const iptr<iface::i_command_t>& command)
{
    const auto state = controller.status(); // the command may replace the state; it stays on the one it joined
    state->commands.push_back(command);
    try {
        controller.command_manager().execute(command);
    } catch (...) {
        auto& commands = state->commands;
        if (!commands.empty() && commands.back() == command)
            commands.pop_back();
        throw;
    }
}

void delete_items(graph_controller_t& controller, const item_set& items)
{
    if (!controller.can_delete(items)) {
        controller.message_box(integration_delete_warning, "Warning");
        return;
    }
    // The selection goes first, so that undo, which runs the group backwards, gives it back only after the
    // nodes and their connections are back: the views that build from it (the attribute page, the trees)
    // then read the graph as it is, not nodes still out of it with the defaults their plugs took meanwhile.
    std::vector<iptr<iface::i_command_t>> commands{
        make_app_command<selection_change_command_t>(&controller, controller.selection(), item_set())};
    for (const auto& item : items)
        if (auto node = iface::query<GraphEditor::i_node_t>(item))
            commands.push_back(make_app_command<delete_node_command_t>(&controller, node));
    if (commands.size() == 1)
        return;
    collect_and_execute(controller, group(controller, std::move(commands)));
}

void replace_state(graph_controller_t& controller, std::shared_ptr<app_status_t> next)
{
    auto previous = controller.status();
    controller.status() = std::move(next);
    if (previous && !previous->commands.empty())
        controller.command_manager().push(group(controller, previous->commands));
}

void apply_renderer_limits(graph_controller_t& controller)
{
    for (const auto& node : controller.renderer_set())
        if (auto renderer = iface::query<api::i_renderer_t>(node))
            controller.limit_renderer(renderer);
}

void react_to_event(graph_controller_t& controller, const iptr<iface::i_event_t>& event)
{
    if (!event)
        return;
    if (as<GraphEditor::i_begin_action_event_t>(event)) {
        enter_state<app_action_t>(controller);
    } else if (as<GraphEditor::i_end_action_event_t>(event)) {
        enter_state<app_idle_t>(controller); // pushes what the action collected as one step
    } else if (as<GraphEditor::i_cancel_action_event_t>(event)) {
        auto collected = std::move(controller.status()->commands);
        controller.status()->commands.clear();
        if (!collected.empty())
            controller.command_manager().undo_command(group(controller, std::move(collected)));
        enter_state<app_idle_t>(controller);
    } else if (auto request = as<GraphEditor::i_delete_event_t>(event)) {
        delete_items(controller, request->items());
    } else if (auto request = as<GraphEditor::i_selection_change_event_t>(event)) {
        collect_and_execute(controller, make_app_command<selection_change_command_t>(&controller, controller.selection(),
                                                                                     request->items()));
    } else if (auto request = as<GraphEditor::i_drag_nodes_event_t>(event)) {
        auto state = enter_state<app_dragging_nodes_t>(controller);
        state->source_window = request->source();
        state->source_graph = request->graph();
        state->nodes = request->items();
        state->library_file = wide_text(request->text()); // the path arrives as UTF-8
        controller.capture_mouse();
    } else if (auto request = as<GraphEditor::i_move_nodes_event_t>(event)) {
        move_selection(controller, request->offset());
    } else if (auto request = as<GraphEditor::i_drop_nodes_on_graph_event_t>(event)) {
        if (may_add_into(controller, request->graph()))
            collect_and_execute(controller, make_app_command<nodes_change_graph_command_t>(&controller, request->items(),
                                                                                          request->graph()));
    } else if (auto request = as<GraphEditor::i_connect_event_t>(event)) {
        collect_and_execute(controller, make_app_command<safe_connect_command_t>(&controller, request->from_point(),
                                                                                request->to_point()));
    } else if (auto request = as<GraphEditor::i_disconnect_event_t>(event)) {
        collect_and_execute(controller, make_app_command<disconnect_command_t>(&controller, request->from_point(),
                                                                              request->to_point()));
    } else if (auto request = as<GraphEditor::i_node_added_event_t>(event)) {
        node_added(controller, request->item());
    } else if (auto request = as<GraphEditor::i_node_removed_event_t>(event)) {
        node_removed(controller, request->item());
    } else if (auto request = as<i_drag_image_event_t>(event)) {
        auto state = enter_state<app_dragging_image_t>(controller);
        state->image = request->image();
        controller.capture_mouse();
    }
}

drag_cursor drag_cursor_for(const app_status_t& state, drop_window window)
{
    if (dynamic_cast<const app_dragging_nodes_t*>(&state))
        return window == drop_window::other ? drag_cursor::nodes_unavailable : drag_cursor::nodes;
    if (dynamic_cast<const app_dragging_image_t*>(&state))
        return window == drop_window::library_list || window == drop_window::render_canvas ? drag_cursor::image
                                                                                            : drag_cursor::image_unavailable;
    return drag_cursor::unchanged;
}

} // namespace dorevezuvi
