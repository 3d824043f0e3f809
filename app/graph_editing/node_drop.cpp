// Dropping dragged nodes.
#include "app/graph_editing/node_drop.h"

#include <map>
#include <memory>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/graph_commands.h"
#include "app/commands/nodes_change_graph_command.h"
#include "app/commands/node_helpers.h"
#include "app/commands/quorvel_node.h"
#include "app/commands/value_commands.h"
#include "app/commands/view_helpers.h"
#include "app/graph_editing/graph_operations.h"
#include "app/graph_editing/node_placement.h"
#include "app/graph_editing/wide_text.h"
#include "app/library/library_node_file.h"
#include "core/api/ids.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
using iface::iptr;

// Turns a drop into commands, by one of two routes. On a canvas the items move into the shown
// graph with their mean position at the pointer. On a render view the core nodes behind the one
// free output are gathered first; if they are all surface instances the items join the scene,
// otherwise they are attached to a plug. Attaching walks candidate start nodes in a fixed order,
// and plug_menu fills a menu and a set of target points for them. The size of that set, not of the
// menu, then decides between connecting at once, showing the menu and telling why nothing
// happened.
point_t input_point(const iptr<GraphEditor::i_node_t>& node, std::int32_t index)
{
    if (!node)
        return nullptr;
    const auto& inputs = node->top_connection_points();
    auto found = inputs.find(index);
    return found == inputs.end() ? nullptr : found->second;
}

// Makes a node of the graph to stand in for a value that the plug of a point reads although the graph
// shows no node for it; empty when it makes none.
using stand_in_maker_t = std::function<iptr<GraphEditor::i_node_t>(const iptr<api::i_node1_t>&, const point_t&)>;

// `stand_ins`, when given, offers through a stand-in the plugs of each value without a node of its own that
// a plug of `start` reads, one level deep: what the stand-in reads is not looked into.
menu_entries_t plug_menu(const iptr<iface::i_unknown_t>& start, const std::vector<iptr<api::i_node1_t>>& node_list,
                         point_set& targets, menu_id_cursor_t& cursor, const std::function<void(const point_t&)>& attach,
                         std::set<const void*>& visited, const stand_in_maker_t* stand_ins = nullptr)
{
    menu_entries_t menu;
    auto core = iface::query<api::i_node1_t>(start);
    // The set holds core node pointers, so a node reached along two paths is offered under the
    // first one alone, and a loop of connections ends here. Callers may put nodes into the set
    // beforehand to keep the walk out of them.
    if (!core || !visited.insert(core.get()).second)
        return menu;
    const auto node = iface::query<GraphEditor::i_node_t>(start);
    for (const auto& [index, plug] : core->plugs()) {
        // A plug that holds a single connection cannot take two or more nodes, even if can_connect
        // would accept each of them by itself.
        if (!plug->is_multiple() && node_list.size() >= 2)
            continue;
        // An empty `node_list` would leave this true for each plug. A render view drop never gets
        // here with one, because drop_on_render_view sends that case to add_instance.
        bool takes_all = true;
        for (const auto& dropped : node_list)
            takes_all = takes_all && core->can_connect(plug, dropped);
        if (!takes_all)
            continue;
        // Null when `start` is not a node of the graph or shows no point at this index.
        const point_t point = input_point(node, index);
        const std::string name = get_node_display_name(iface::query<iface::i_unknown_t>(point));
        if (name.empty())
            continue;
        menu_entry_t entry;
        entry.id = cursor.next();
        entry.label = wide_text(name);
        // The entry keeps its own copies of `attach` and `point`, because it runs from the menu
        // after this function has returned.
        entry.run = [attach, point] { attach(point); };
        menu.push_back(std::move(entry));
        targets.insert(point);
    }
    // A second pass over the same plugs, so that the node's own entries stand before the sub-menus
    // of the nodes that feed it.
    for (const auto& [index, plug] : core->plugs()) {
        const point_t point = input_point(node, index);
        const std::string plug_name = get_node_display_name(iface::query<iface::i_unknown_t>(point));
        for (const auto& source : plug->connections()) {
            auto upstream = iface::query<GraphEditor::i_node_t>(source);
            if (!upstream && stand_ins && point && !plug_name.empty())
                upstream = (*stand_ins)(source, point);
            if (!upstream)
                continue;
            menu_entries_t inner =
                plug_menu(iface::query<iface::i_unknown_t>(upstream), node_list, targets, cursor, attach, visited);
            auto map = iface::query<iface::i_unknown_map_t>(upstream);
            auto text = map ? iface::query<iface::i_string_t>(map->get("name")) : nullptr;
            // a node without a name has no sub-menu of its own: it could not be told from the others
            if (inner.empty() || !text || text->str().empty())
                continue;
            menu_entry_t sub;
            sub.kind = menu_entry_t::submenu;
            sub.label = wide_text(plug_name + " (" + text->str() + ")");
            sub.children = std::move(inner);
            menu.push_back(std::move(sub));
        }
    }
    return menu;
}

} // namespace

item_set dropped_items(const iptr<iface::i_object_factory_t>& registry, const app_dragging_nodes_t& drag)
{
    if (drag.library_file.empty())
        return drag.nodes;
    item_set items;
    load_library_file(registry, utf8_text(drag.library_file), items);
    return items;
}

bool drop_nodes_on_graph(graph_controller_t& controller, const app_dragging_nodes_t& drag, const item_set& items,
                         const iptr<GraphEditor::i_graph_t>& shown, const vector2f& pointer)
{
    // Refused before any command is made, so a refused drop leaves no undo step.
    if (!shown || shown == drag.source_graph || !may_add_into(controller, shown))
        return false;
    // Items without a shape do not count towards the mean. If none has one, the mean stays at the
    // origin, the division is skipped, and the offset below is the pointer's position itself.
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
    // One offset moves the items together, so their layout is kept. Items at (2, 0) and (4, 10)
    // have the mean (3, 5); a pointer at (50, 50) gives the offset (47, 45) and they land at (49,
    // 45) and (51, 55). clear_of_other_nodes may change that offset, and it runs while this list
    // is built, before the first command has put the items into `shown`.
    std::vector<iptr<iface::i_command_t>> commands{
        make_app_command<nodes_change_graph_command_t>(&controller, items, shown),
        GraphEditor::make_command<GraphEditor::move_nodes_command_t>(
            controller.event_handler(), items,
            clear_of_other_nodes(items, shown, vector2f{{pointer[0] - mean[0], pointer[1] - mean[1]}})),
        make_app_command<selection_change_command_t>(&controller, drag.selection, items)};
    controller.command_manager().execute_and_push(make_app_command<multi_command_t>(&controller, std::move(commands)));
    return true;
}

menu_entries_t build_plug_menu(const iptr<iface::i_unknown_t>& start, const std::vector<iptr<api::i_node1_t>>& node_list,
                               point_set& targets, menu_id_cursor_t& cursor, const std::function<void(const point_t&)>& attach)
{
    std::set<const void*> visited;
    return plug_menu(start, node_list, targets, cursor, attach, visited);
}

namespace {

// Asks the core node whether it has the interface. The answer is held by a local pointer and let
// go on return, and a null node answers false.
bool answers(const iptr<api::i_node1_t>& node, const iface::guid_t& iid)
{
    iptr<iface::i_unknown_t> answer;
    return node && node->query_interface(iid, answer.slot());
}

// The core nodes that feed `point`: its own node for a node's output, and through a container's boundary
// the nodes inside that feed it. A container met again is not entered twice.
void nodes_behind(const point_t& point, std::vector<iptr<api::i_node1_t>>& found, std::set<const void*>& visited)
{
    if (!point || !visited.insert(point.get()).second)
        return;
    // A node's output ends the walk, whether or not it still has a node to give.
    if (auto output = iface::query<i_quorvel_node_connection_point_t>(point)) {
        if (auto node = output->node())
            found.push_back(node);
        return;
    }
    // An inner edge that starts at this point leads away from it. Those that arrive from another
    // point are followed back, which may pass through further containers.
    for (const auto& edge : point->inner_edges()) {
        const point_t from = edge->from_point();
        if (from && from != point)
            nodes_behind(from, found, visited);
    }
}

// Puts the dropped items into the graph that holds the shown renderer's scene, places them, sets
// the first node's translation, selects them and connects `free_point` to the scene's "instances",
// all in one undo step. Without a renderer or a scene it returns and records nothing.
void add_instance(graph_controller_t& controller, const app_dragging_nodes_t& drag, const item_set& items,
                  render_drop_view_t& view, const point_t& free_point,
                  const std::vector<iptr<api::i_node1_t>>& node_list)
{
    const auto renderer = view.current_renderer();
    const auto scene = renderer ? get_scene_node(renderer) : nullptr;
    if (!scene)
        return;
    const point_t instances_point = find_plug_by_name(scene, "instances");
    item_set instances;
    collect_linked_nodes(instances_point, instances);
    const auto dropped = GraphEditor::owner_node_of(free_point);
    const auto dropped_shape = iface::query<GraphEditor::i_shape_t>(dropped);
    const vector2f dropped_at = GraphEditor::shape_position(dropped);
    // With no instances yet, the place is three units further along y than the scene node.
    vector2f target = GraphEditor::shape_position(scene);
    target[1] += 3.0f;
    if (!instances.empty()) {
        const GraphEditor::box2f all = items_bounding_rect(instances);
        const GraphEditor::box2f own = dropped_shape ? dropped_shape->bounds() : GraphEditor::box2f();
        // A box whose maximum lies below its minimum counts as empty and gives the width 0.
        const float width = own.max_x >= own.min_x ? own.max_x - own.min_x : 0.0f;
        // Beside the present instances and level with their middle. If they reach x = 20 and span
        // y from 0 to 8, and the dropped node is 4 wide, the target is (20 + 3 + 2, 4) = (25, 4).
        target = vector2f{{all.max_x + 3.0f + width / 2.0f, (all.min_y + all.max_y) / 2.0f}};
    }
    const render_pick_t pick = view.pick_under_pointer();

    // The items join the scene's graph first and the connection is appended last, so it is made
    // once both ends are in place. The offset is measured from the node that owns the free output;
    // the other items keep their distance to it.
    std::vector<iptr<iface::i_command_t>> commands{
        make_app_command<nodes_change_graph_command_t>(&controller, items, GraphEditor::owner_graph_of(scene)),
        GraphEditor::make_command<GraphEditor::move_nodes_command_t>(
            controller.event_handler(), items, vector2f{{target[0] - dropped_at[0], target[1] - dropped_at[1]}})};
    iptr<api::i_float3_t> scale, rotation, translation;
    // Applies to the first core node, and only if it is itself a node of the graph and has a
    // translation. The picked point replaces the old translation; when nothing was picked, the
    // translation becomes zero.
    if (!node_list.empty() && iface::query<GraphEditor::i_node_t>(node_list.front()) &&
        get_transform_srt(iface::query<iface::i_unknown_t>(node_list.front()), scale, rotation, translation) &&
        translation) {
        sml::float3 old_value;
        translation->get_value(old_value);
        sml::float3 picked;
        picked[0] = pick.object ? pick.point[0] : 0.0f;
        picked[1] = pick.object ? pick.point[1] : 0.0f;
        picked[2] = pick.object ? pick.point[2] : 0.0f;
        commands.push_back(make_app_command<float3_node_change_command_t>(
            &controller, iface::query<iface::i_unknown_t>(translation), old_value, picked));
    }
    commands.push_back(make_app_command<selection_change_command_t>(&controller, drag.selection, items));
    commands.push_back(make_app_command<connect_command_t>(&controller, free_point, instances_point));
    controller.command_manager().execute_and_push(make_app_command<multi_command_t>(&controller, std::move(commands)));
    // Comes after the commands have run, because the focus is taken from the selection that they
    // have just set to the dropped items.
    GraphEditor::post_event<GraphEditor::focus_event_t>(controller.event_handler(),
                                                        selection_focus_set(controller.selection()));
}

void attach(graph_controller_t& controller, const item_set& items, render_drop_view_t& view, const point_t& free_point,
            const std::vector<iptr<api::i_node1_t>>& node_list, bool control_down, menu_id_cursor_t& cursor)
{
    point_set targets;
    menu_entries_t menu;
    // the nodes made to stand in for values without a node of their own, by node; the chosen one joins the
    // graph with the drop
    auto stand_ins = std::make_shared<std::map<const void*, stand_in_t>>();
    const auto run = [&controller, control_down, items, free_point, stand_ins](const point_t& target) {
        const auto found = stand_ins->find(GraphEditor::owner_node_of(target).get());
        move_into_container(controller, control_down, items, free_point, target,
                            vector2f{{unit_random() - 0.5f, unit_random() - 0.5f}},
                            found == stand_ins->end() ? stand_in_t{} : found->second);
    };
    const stand_in_maker_t make_stand_in_node = [&controller, stand_ins](const iptr<api::i_node1_t>& value,
                                                                        const point_t& point) {
        stand_in_t made = make_stand_in(controller, value, point);
        if (made.node)
            (*stand_ins)[made.node.get()] = made;
        return made.node;
    };
    // `outside` are nodes not to look into
    const auto offer = [&](const iptr<iface::i_unknown_t>& start, const std::set<const void*>& outside,
                           const stand_in_maker_t* stand_in_maker) {
        // Once one start has given a target, later offers do nothing, so the order of the calls
        // below is an order of preference.
        if (!targets.empty())
            return;
        std::set<const void*> visited = outside;
        menu = plug_menu(start, node_list, targets, cursor, run, visited, stand_in_maker);
    };
    const render_pick_t pick = view.pick_under_pointer();
    const auto picked = iface::query<GraphEditor::i_node_t>(pick.object);
    // Stops here without trying the environment or the scene, although one of them might take the
    // drop.
    if (pick.object && !picked) {
        view.tell("Not dropped: what lies under the pointer is not in the graph.");
        return;
    }
    // the picked part renders with a material that the graph does not show (one its object made for
    // itself once its own was taken off)
    bool part_without_material = false;
    if (picked) {
        // `pick.part` is the index of an input point of the picked node. An index without a point
        // gives null, and then neither the part nor its source is considered.
        const point_t part = input_point(picked, pick.part);
        part_without_material = part && part->outer_edges().empty();
        iptr<iface::i_unknown_t> part_source;
        if (part && !part->outer_edges().empty())
            part_source = iface::query<iface::i_unknown_t>(
                GraphEditor::owner_node_of((*part->outer_edges().begin())->from_point()));
        if (part_source)
            offer(part_source, {}, nullptr);
        // The one target that gets no menu entry. It needs none: it goes in only when the set is
        // empty and blocks later offers, so it stays alone and is connected without a menu.
        if (targets.empty() && part && node_list.size() == 1 && answers(node_list.front(), api::iids::i_material_t))
            targets.insert(part);
        offer(iface::query<iface::i_unknown_t>(picked), {}, nullptr);
        // the part's material as the user sees it: a value it made for itself (the scattering of a material
        // that has none of its own) takes the drop through a node made in its place
        if (part_source)
            offer(part_source, {}, &make_stand_in_node);
    }
    const auto renderer = view.current_renderer();
    const auto scene = renderer ? get_scene_node(renderer) : nullptr;
    if (scene) {
        // the drop is for the object under the pointer, the environment or the scene, never for the
        // scene's other objects, whether an object is under the pointer or the background
        std::set<const void*> objects;
        // These are core node pointers, the same kind that plug_menu records as visited, so the
        // walk turns back at them. The picked object has had its own offer by now.
        if (const auto instances = iface::query<api::i_node1_t>(scene)->find_plug("instances"))
            for (const auto& object : instances->connections())
                objects.insert(object.get());
        if (auto environment = get_connected_node_as(iface::query<iface::i_unknown_t>(scene), "environment",
                                                     GraphEditor::i_node_t::iid))
            offer(environment, objects, nullptr);
        offer(iface::query<iface::i_unknown_t>(scene), objects, nullptr);
    }
    // The missing material is tested before the general message for a picked object, because it is
    // set only when something is picked and would otherwise never be told.
    if (targets.size() > 1)
        view.popup(menu);
    else if (targets.size() == 1)
        run(*targets.begin());
    else if (part_without_material)
        view.tell("Not dropped: the part under the pointer has no material in the graph. Drop a material on it "
                  "first.");
    else if (picked)
        view.tell("Not dropped: no input of the object under the pointer, of the environment or of the scene "
                  "takes it.");
    else
        view.tell("Not dropped: no input of the environment or of the scene takes it.");
}

} // namespace

void drop_on_render_view(graph_controller_t& controller, const app_dragging_nodes_t& drag, const item_set& items,
                         render_drop_view_t& view, bool control_down, menu_id_cursor_t& cursor)
{
    point_set free_points;
    collect_free_outputs(items, free_points);
    if (free_points.size() != 1)
        return;
    const point_t free_point = *free_points.begin();
    std::vector<iptr<api::i_node1_t>> node_list;
    std::set<const void*> visited;
    nodes_behind(free_point, node_list, visited);
    // A single node that is no surface instance is enough to choose attaching. When no core node
    // was found behind the output, the loop passes and the items go to add_instance.
    for (const auto& node : node_list)
        if (!answers(node, api::iids::i_surface_instance_t)) {
            attach(controller, items, view, free_point, node_list, control_down, cursor);
            return;
        }
    add_instance(controller, drag, items, view, free_point, node_list);
}

} // namespace dorevezuvi
