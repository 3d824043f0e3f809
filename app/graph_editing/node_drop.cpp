// Dropping dragged nodes.
#include "app/graph_editing/node_drop.h"

#include <wx/string.h>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/graph_commands.h"
#include "app/commands/nodes_change_graph_command.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
using iface::iptr;

std::wstring wide(const std::string& utf8) { return wxString::FromUTF8(utf8).ToStdWstring(); }

point_t input_point(const iptr<GraphEditor::i_node_t>& node, std::int32_t index)
{
    if (!node)
        return nullptr;
    const auto& inputs = node->top_connection_points();
    auto found = inputs.find(index);
    return found == inputs.end() ? nullptr : found->second;
}

menu_entries_t plug_menu(const iptr<iface::i_unknown_t>& start, const std::vector<iptr<api::i_node1_t>>& node_list,
                         point_set& targets, menu_id_cursor_t& cursor, const std::function<void(const point_t&)>& attach,
                         std::set<const void*>& visited)
{
    menu_entries_t menu;
    auto core = iface::query<api::i_node1_t>(start);
    if (!core || !visited.insert(core.get()).second)
        return menu;
    const auto node = iface::query<GraphEditor::i_node_t>(start);
    for (const auto& [index, plug] : core->plugs()) {
        if (!plug->is_multiple() && node_list.size() >= 2)
            continue;
        bool takes_all = true;
        for (const auto& dropped : node_list)
            takes_all = takes_all && core->can_connect(plug, dropped);
        if (!takes_all)
            continue;
        const point_t point = input_point(node, index);
        const std::string name = get_node_display_name(iface::query<iface::i_unknown_t>(point));
        if (name.empty())
            continue;
        menu_entry_t entry;
        entry.id = cursor.next();
        entry.label = wide(name);
        entry.run = [attach, point] { attach(point); };
        menu.push_back(std::move(entry));
        targets.insert(point);
    }
    for (const auto& [index, plug] : core->plugs()) {
        const std::string plug_name =
            get_node_display_name(iface::query<iface::i_unknown_t>(input_point(node, index)));
        for (const auto& source : plug->connections()) {
            auto upstream = iface::query<GraphEditor::i_node_t>(source);
            if (!upstream)
                continue;
            menu_entries_t inner =
                plug_menu(iface::query<iface::i_unknown_t>(upstream), node_list, targets, cursor, attach, visited);
            auto map = iface::query<iface::i_unknown_map_t>(upstream);
            if (inner.empty() || !map)
                continue;
            auto text = iface::query<iface::i_string_t>(map->get("name"));
            menu_entry_t sub;
            sub.kind = menu_entry_t::submenu;
            sub.label = wide(plug_name + " (" + (text ? text->str() : std::string()) + ")");
            sub.children = std::move(inner);
            menu.push_back(std::move(sub));
        }
    }
    return menu;
}

} // namespace

void drop_nodes_on_graph(graph_controller_t& controller, const app_dragging_nodes_t& drag, const item_set& items,
                         const iptr<GraphEditor::i_graph_t>& shown, const vector2f& pointer)
{
    if (!shown || shown == drag.source_graph)
        return;
    vector2f mean{{0.0f, 0.0f}};
    int placed = 0;
    for (const auto& item : items)
        if (auto shape = iface::query<GraphEditor::i_shape_t>(item)) {
            const vector2f at = shape->position();
            mean[0] += at[0];
            mean[1] += at[1];
            ++placed;
        }
    if (placed > 0) {
        mean[0] /= float(placed);
        mean[1] /= float(placed);
    }
    std::vector<iptr<iface::i_command_t>> commands{
        make_app_command<nodes_change_graph_command_t>(&controller, items, shown),
        GraphEditor::make_command<GraphEditor::move_nodes_command_t>(controller.event_handler(), items,
                                                                     vector2f{{pointer[0] - mean[0], pointer[1] - mean[1]}}),
        make_app_command<selection_change_command_t>(&controller, drag.selection, items)};
    controller.command_manager().execute_and_push(make_app_command<multi_command_t>(&controller, std::move(commands)));
}

menu_entries_t build_plug_menu(const iptr<iface::i_unknown_t>& start, const std::vector<iptr<api::i_node1_t>>& node_list,
                               point_set& targets, menu_id_cursor_t& cursor, const std::function<void(const point_t&)>& attach)
{
    std::set<const void*> visited;
    return plug_menu(start, node_list, targets, cursor, attach, visited);
}

} // namespace dorevezuvi
