// Selection and visibility operations.
#include "app/graph_editing/selection_operations.h"

#include "app/GraphEditor/events.h"
#include "app/commands/commands.h"
#include "app/commands/graph_commands.h"
#include "app/commands/node_helpers.h"
#include "app/commands/transform_helpers.h"
#include "app/commands/value_commands.h"
#include "core/api/ids.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;

// A null object answers no interface. The reference that a successful query hands back lands in
// `answer` and goes away with it, so the caller holds nothing extra.
bool answers(const iface::iptr<iface::i_unknown_t>& object, const iface::guid_t& iid)
{
    iface::iptr<iface::i_unknown_t> answer;
    return object && object->query_interface(iid, answer.slot());
}

// Typed pointers are first turned into i_unknown_t and then handed to the overload above. The call
// doesn't recurse, because for an i_unknown_t pointer the plain function is preferred to the
// template.
template <class T>
bool answers(const iface::iptr<T>& object, const iface::guid_t& iid)
{
    return answers(iface::query<iface::i_unknown_t>(object), iid);
}

// The node feeding `plug`, seen as a graph node. Callers test it for null and use that to end a
// chain walk or to refuse an operation.
iface::iptr<GraphEditor::i_node_t> connected_graph_node(const iface::iptr<iface::i_unknown_t>& node, const char* plug)
{
    return iface::query<GraphEditor::i_node_t>(get_connected_node_as(node, plug, GraphEditor::i_node_t::iid));
}

// The "visible" value of a material, or null when its plug is missing or holds no bool value.
iface::iptr<api::i_bool_t> visibility_of(const iface::iptr<iface::i_unknown_t>& material)
{
    return iface::query<api::i_bool_t>(get_connected_node_as(material, "visible", api::iids::i_bool_t));
}

// Appends a command that sets a visibility to `shown` where it is the opposite now.
void add_visibility_change(command_host_t& controller, const iface::iptr<iface::i_unknown_t>& material, bool shown,
                           std::vector<iface::iptr<iface::i_command_t>>& commands)
{
    const auto value = visibility_of(material);
    if (!value)
        return;
    // A value that already stands at `shown` gets no command. Otherwise an undo of the whole group
    // would flip a material that the operation never changed.
    bool current = false;
    value->get_value(current);
    if (current == shown)
        return;
    // Past the check above the current value is known to be `!shown`, so that is the old value the
    // command receives. Hiding passes true, then false.
    commands.push_back(make_app_command<bool_node_change_command_t>(&controller, iface::query<iface::i_unknown_t>(value),
                                                                    !shown, shown));
}

// The operations below change the project through here, so what they do lands on the undo stack as
// one step.
void run(command_host_t& controller, const iface::iptr<iface::i_command_t>& command)
{
    controller.command_manager().execute_and_push(command);
}

// The selection as it stands now is passed as the old state and `next` as the new one. The two
// aren't compared, so a change to an equal selection is pushed as a step as well.
void change_selection(command_host_t& controller, const item_set& next)
{
    run(controller, make_app_command<selection_change_command_t>(&controller, controller.selection(), next));
}

// The selection with `from` replaced by `to`, the rest kept.
void move_selection(command_host_t& controller, const iface::iptr<GraphEditor::i_node_t>& from,
                    const iface::iptr<GraphEditor::i_node_t>& to)
{
    // Works on a copy, because the controller's own selection must stay as it is until the command
    // has taken it as the old state.
    item_set next = controller.selection();
    // The set holds i_item_t pointers, so both nodes are queried for that interface before the
    // erase and the insert. If `to` is selected already, the set keeps one entry and the selection
    // shrinks by one.
    next.erase(iface::query<GraphEditor::i_item_t>(from));
    next.insert(iface::query<GraphEditor::i_item_t>(to));
    change_selection(controller, next);
}

// The selected items that answer `iid`.
item_set selected_answering(command_host_t& controller, const iface::guid_t& iid)
{
    item_set found;
    for (const auto& item : controller.selection())
        if (answers(item, iid))
            found.insert(item);
    return found;
}

// Brings the selection as it now stands into view: its one material when it holds exactly one, else the
// selected items themselves.
void focus_selection(command_host_t& controller)
{
    // Reads the controller's selection, so callers run their selection command first. Posted
    // earlier, the event would bring the former selection into view.
    GraphEditor::post_event<GraphEditor::focus_event_t>(controller.event_handler(),
                                                        selection_focus_set(controller.selection()));
}

} // namespace

// Looks at the selected items themselves and doesn't descend into a selected container. Materials
// that are hidden already, or have no visibility value, add no command.
void hide_selected(command_host_t& controller)
{
    std::vector<iface::iptr<iface::i_command_t>> commands;
    for (const auto& item : controller.selection())
        if (answers(item, api::iids::i_material_t))
            add_visibility_change(controller, iface::query<iface::i_unknown_t>(item), false, commands);
    // The group is pushed even when it is empty, so hiding with nothing suitable selected still
    // makes one undo step.
    run(controller, make_app_command<multi_command_t>(&controller, std::move(commands)));
}

// Ignores the selection: materials are gathered from the root graph, those inside nested
// containers included, and the hidden ones are shown again in a single step.
void unhide_all(command_host_t& controller)
{
    node_set materials;
    collect_nodes_by_interface(iface::query<iface::i_unknown_t>(controller.root_graph()), api::iids::i_material_t, materials,
                               true);
    std::vector<iface::iptr<iface::i_command_t>> commands;
    for (const auto& material : materials)
        add_visibility_change(controller, iface::query<iface::i_unknown_t>(material), true, commands);
    run(controller, make_app_command<multi_command_t>(&controller, std::move(commands)));
}

// The helper builds one command from the current selection, and a selection with nothing to parent
// still gives a step.
void parent_selected(command_host_t& controller) { run(controller, parent_selected_nodes(&controller, controller.selection())); }

void select_none(command_host_t& controller) { change_selection(controller, item_set()); }

// Counts just the surface instances, so other selected items don't prevent the move, but they are
// dropped from the new selection. With an instance, a material and a transform selected, the
// result is the geometry alone.
void select_geometry(command_host_t& controller)
{
    const item_set instances = selected_answering(controller, api::iids::i_surface_instance_t);
    if (instances.size() != 1)
        return;
    const auto geometry = connected_graph_node(iface::query<iface::i_unknown_t>(*instances.begin()), "geometry");
    if (!geometry)
        return;
    change_selection(controller, item_set{iface::query<GraphEditor::i_item_t>(geometry)});
    focus_selection(controller);
}

void select_instance(command_host_t& controller)
{
    const item_set instances = selected_answering(controller, api::iids::i_surface_instance_t);
    // The size test must come first: dereferencing begin() of an empty set is undefined. An
    // instance with nothing on its geometry plug leaves the selection alone and adds no step.
    if (instances.size() != 1 || !connected_graph_node(iface::query<iface::i_unknown_t>(*instances.begin()), "geometry"))
        return;
    // `instances` holds exactly one item here, so this drops the other selected items.
    change_selection(controller, instances);
    focus_selection(controller);
}

// Needs one transform among the selected items, whatever else is selected. Zero or two leave the
// selection and the undo stack untouched.
void select_transform(command_host_t& controller)
{
    const item_set transforms = selected_answering(controller, api::iids::i_transform_t);
    if (transforms.size() != 1)
        return;
    change_selection(controller, transforms);
    focus_selection(controller);
}

iface::iptr<GraphEditor::i_node_t> find_chain_transform(const item_set& selection, node_set& chain)
{
    std::vector<iface::iptr<GraphEditor::i_item_t>> instances, transforms;
    for (const auto& item : selection) {
        if (!answers(item, GraphEditor::i_node_t::iid))
            continue;
        if (answers(item, api::iids::i_surface_instance_t))
            instances.push_back(item);
        // Tested apart from the instance check, not as its alternative, so an item answering both
        // interfaces would count in both lists.
        if (answers(item, api::iids::i_transform_t))
            transforms.push_back(item);
    }
    if (instances.size() != 1 || transforms.size() != 1)
        return nullptr;
    const auto selected = iface::query<GraphEditor::i_node_t>(transforms.front());
    bool met = false;
    // Starts at the instance's own transform and follows "parent" upward. The walk goes on after a
    // match, so `chain` gets the nodes above the selected one too. A failed insert means the node
    // was seen before, which ends a looping chain.
    for (auto n = connected_graph_node(iface::query<iface::i_unknown_t>(instances.front()), "transform");
         n && chain.insert(n).second; n = connected_graph_node(iface::query<iface::i_unknown_t>(n), "parent"))
        met = met || n.get() == selected.get();
    return met ? selected : nullptr;
}

// Moves the transform part of the selection one step up and keeps the rest. At the top of the
// chain there is no parent, so no command is issued. Unlike the geometry, instance and transform
// moves, it posts no focus event.
void select_parent(command_host_t& controller)
{
    node_set chain;
    const auto transform = find_chain_transform(controller.selection(), chain);
    if (!transform)
        return;
    const auto parent = connected_graph_node(iface::query<iface::i_unknown_t>(transform), "parent");
    if (parent)
        move_selection(controller, transform, parent);
}

// Going down needs the chain, because a transform can be the parent of several others and only one
// of them leads to the instance.
void select_child(command_host_t& controller)
{
    node_set chain;
    const auto transform = find_chain_transform(controller.selection(), chain);
    if (!transform)
        return;
    const auto core = iface::query<api::i_node1_t>(transform);
    if (!core)
        return;
    iface::iptr<GraphEditor::i_node_t> child;
    // Dependents are the plugs this node feeds, so their owners are the candidates below it. For
    // the chain own, middle, top with middle selected, the "parent" plug of own is found and own
    // becomes the child.
    for (api::i_plug1_t* dependent : core->dependents()) {
        const auto owner = iface::query<iface::i_unknown_t>(dependent->owner());
        const auto node = iface::query<GraphEditor::i_node_t>(owner);
        // Being in `chain` rules out transforms that belong to other branches. At the instance's
        // own transform the dependent is the instance, which is not part of the chain, so no child
        // is found and no step is added.
        if (node && answers(owner, api::iids::i_transform_t) && chain.count(node)) {
            child = node;
            break;
        }
    }
    if (child)
        move_selection(controller, transform, child);
}

} // namespace dorevezuvi
