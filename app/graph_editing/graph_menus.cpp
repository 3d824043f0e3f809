// The node context menu and the add-node menu as data.
#include "app/graph_editing/graph_menus.h"

#include <map>

#include "app/GraphEditor/queries.h"
#include "app/commands/quorvel_node.h"
#include "app/graph_editing/add_node_menu.h"
#include "app/graph_editing/graph_answers.h"
#include "app/graph_editing/wide_text.h"
#include "core/api/ids.h"
#include "core/api/output.h"

namespace dorevezuvi {

// Builds the context menu and the add-node menu as trees of entries, each with a label, an id and
// a function that calls the menu target. Building changes nothing in the graph; the work starts
// when an entry's function is run. The functions capture what they need by value, so they outlive
// the builders and ignore later selection changes. Ids come from the caller's cursor in the order
// of the calls, so moving a block also changes the ids of what follows. The preset table feeds one
// submenu, where each row becomes an entry in table order.
const std::array<output_preset_t, 13> output_presets = {{
    {"Direct", "C<>L"},
    {"Indirect", "C<><>+L"},
    {"Emission", "C<Ts>*L"},
    {"Direct (Specular + Glossy)", "C[SG]L"},
    {"Direct Diffuse", "CDL"},
    {"Indirect Diffuse", "CDD+L"},
    {"Direct Glossy", "CGL"},
    {"Indirect Glossy", "CGG+L"},
    {"Direct Specular", "CSL"},
    {"Indirect Specular", "CSS+L"},
    {"Diffuse Transmission", "C<TD>+L"},
    {"Glossy Transmission", "C<TG>+L"},
    {"Specular Transmission", "C<TS>+L"},
}};

namespace {

namespace api = quorvel::api;
using iface::iptr;
using target_ptr = std::shared_ptr<graph_menu_target_t>;

menu_entry_t entry(int id, const std::wstring& label, std::function<void()> run)
{
    menu_entry_t made;
    made.label = label;
    made.id = id;
    made.run = std::move(run);
    return made;
}

// A submenu carries no id from the cursor, as there is nothing to run for it; only its children
// do.
menu_entry_t submenu(const std::wstring& label, menu_entries_t children)
{
    menu_entry_t made;
    made.kind = menu_entry_t::submenu;
    made.label = label;
    made.children = std::move(children);
    return made;
}

menu_entry_t separator()
{
    menu_entry_t made;
    made.kind = menu_entry_t::separator;
    return made;
}

// A null object answers nothing. The interface that is handed out goes into a local pointer, which
// lets go of it on return, so only the yes or no is left.
template <class T>
bool answers(const iptr<T>& object, const iface::guid_t& iid)
{
    iptr<iface::i_unknown_t> answer;
    return object && object->query_interface(iid, answer.slot());
}

// Selected nodes of the shown graph win over the clicked item: with two of them selected and a
// third one clicked, the two are duplicated. The clicked node is used only if the selection yields
// none.
void duplicate_step(graph_controller_t& controller, const target_ptr& target, const iptr<GraphEditor::i_graph_t>& graph,
                    const iptr<iface::i_unknown_t>& item, menu_entries_t& menu, menu_id_cursor_t& cursor)
{
    item_set copies;
    // An item's owner is compared as an item, so the graph is queried for that interface first.
    // Selected nodes that belong to another graph are left out.
    const auto shown = iface::query<GraphEditor::i_item_t>(graph);
    for (const auto& selected : controller.selection())
        if (iface::query<GraphEditor::i_node_t>(selected) && selected->owner() == shown)
            copies.insert(selected);
    if (copies.empty() && iface::query<GraphEditor::i_node_t>(item))
        copies.insert(iface::query<GraphEditor::i_item_t>(item));
    // Returns before an id is taken, so a menu without this entry uses up none for it.
    if (copies.empty())
        return;
    menu.push_back(entry(cursor.next(), copies.size() == 1 ? L"Duplicate Node" : L"Duplicate Nodes",
                         [target, graph, copies] { target->duplicate_nodes(graph, copies); }));
}

void plug_entries(graph_controller_t& controller, const target_ptr& target, const point_t& point,
                  const iptr<api::i_plug1_t>& plug, menu_entries_t& menu, menu_id_cursor_t& cursor)
{
    // Keyed by label, so the submenu comes out sorted while the ids follow the registry's order:
    // if Mix is met first and gets 10, and Clamp gets 11, Clamp is listed first with 11. Of two
    // classes with the same label, the later one replaces the earlier.
    std::map<std::wstring, std::pair<int, iface::guid_t>> classes;
    auto registry = controller.core_registry();
    const auto& accepted = plug->accepted_interfaces();
    for (const iface::guid_t& clsid : registry->classes()) {
        const iface::any_map& info = registry->class_info(clsid);
        const auto& supported = any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        if (supported.count(api::iids::i_deprecated_t))
            continue;
        // A class fits if it supports everything the plug accepts: for accepted {X}, a class with
        // {W, X} passes, for {X, Z} it doesn't. An empty accepted set lets every class through.
        // The algorithm needs both ranges sorted in the same order.
        if (!std::includes(supported.begin(), supported.end(), accepted.begin(), accepted.end()))
            continue;
        const int id = cursor.next();
        classes[wide_text(class_display_name(info))] = {id, clsid};
    }
    menu_entries_t new_nodes;
    for (const auto& [label, value] : classes) {
        // Copied into a plain variable because C++17 lambdas can't capture structured bindings,
        // and because the map is gone by the time the entry is run.
        const iface::guid_t clsid = value.second;
        new_nodes.push_back(entry(value.first, label, [target, clsid, point] { target->connect_to_new_node(clsid, point); }));
    }
    if (!new_nodes.empty())
        menu.push_back(submenu(L"Connect to a new...", std::move(new_nodes)));
    // The preset and light channel entries are for the plug of this name only; the menu of any
    // other plug ends here.
    if (plug->name() != "outputs")
        return;
    menu_entries_t presets;
    for (const output_preset_t& preset : output_presets) {
        const std::string label = preset.label, expression = preset.expression;
        presets.push_back(entry(cursor.next(), wide_text(label),
                                [target, label, expression, point] { target->add_output_preset(label, expression, point); }));
    }
    menu.push_back(submenu(L"Connect to a new output preset...", std::move(presets)));
    menu.push_back(entry(cursor.next(), L"Connect to a new light channel...", [target, point] { target->add_light_channel(point); }));
}

void node_entries(const target_ptr& target, const iptr<iface::i_unknown_t>& item, menu_entries_t& menu,
                  menu_id_cursor_t& cursor)
{
    const auto node = iface::query<GraphEditor::i_node_t>(item);
    if (auto list = iface::query<api::i_output_list_t>(item)) {
        menu_entries_t outputs;
        for (const auto& [name, output] : list->get_outputs()) {
            const std::string output_name = name;
            outputs.push_back(entry(cursor.next(), wide_text(output_name),
                                    [target, node, output_name] { target->extract_output(node, output_name); }));
        }
        // A list without outputs gets no submenu, rather than an empty one.
        if (!outputs.empty())
            menu.push_back(submenu(L"Extract Output", std::move(outputs)));
    }
    if (answers(item, api::iids::i_triangle_mesh_t)) {
        menu_entries_t angles;
        // Runs from 0 to 180 inclusive in steps of 15, which makes 13 entries. The label shows the
        // whole number, and the target receives it as a float.
        for (int angle = 0; angle <= 180; angle += 15)
            angles.push_back(entry(cursor.next(), std::to_wstring(angle),
                                   [target, node, angle] { target->smooth_mesh(node, float(angle)); }));
        menu.push_back(submenu(L"Smooth Mesh", std::move(angles)));
    }
    menu.push_back(entry(cursor.next(), L"Delete Node", [target, node] { target->delete_nodes(node_set{node}); }));
    // Only a core node that has a material plug can be instanced from here. For an item that is no
    // core node the query gives null and the plug isn't looked up.
    if (auto core = iface::query<api::i_node1_t>(item); core && core->find_plug("material"))
        menu.push_back(entry(cursor.next(), L"Create Instance", [target, node] { target->create_instances(node); }));
}

} // namespace

menu_entries_t add_node_menu(graph_controller_t& controller, const target_ptr& target, const vector2f& position,
                             menu_id_cursor_t& cursor)
{
    menu_entries_t menu;
    menu.push_back(entry(cursor.next(), L"Container", [target, position] { target->add_container(position); }));
    // Input and Output pass no position on, unlike the other entries here that create something.
    menu.push_back(entry(cursor.next(), L"Input", [target] { target->add_input_point(); }));
    menu.push_back(entry(cursor.next(), L"Output", [target] { target->add_output_point(); }));
    menu.push_back(separator());

    // Indexed by category number, so that the file entries and the registry's classes can be
    // gathered in any order and still end up in the right submenu.
    std::array<menu_entries_t, add_menu_category_count> categories;
    // The category is looked up through an interface instead of a fixed index, so the file entries
    // stay beside the classes of that kind if the categories are reordered.
    auto& objects = categories[std::size_t(add_menu_category({api::iids::i_scene_t}))];
    objects.push_back(entry(cursor.next(), L"From file...", [target, position] { target->add_models_from_file(position); }));
    objects.push_back(separator());
    auto& textures = categories[std::size_t(add_menu_category({api::iids::i_texture_t}))];
    textures.push_back(entry(cursor.next(), L"Image Texture from file...",
                             [target, position] { target->add_image_texture_from_file(position); }));
    textures.push_back(entry(cursor.next(), L"Volume Texture from file...",
                             [target, position] { target->add_volume_from_file(position, false); }));
    textures.push_back(entry(cursor.next(), L"Volume Texture from file(boxed)...",
                             [target, position] { target->add_volume_from_file(position, true); }));
    textures.push_back(separator());
    auto& misc = categories[std::size_t(add_menu_category({api::iids::i_float_t}))];
    misc.push_back(entry(cursor.next(), L"Spectrum from file...", [target, position] { target->add_spectrum_from_file(position); }));
    misc.push_back(entry(cursor.next(), L"Refraction-Absorption(nk) from file...",
                         [target, position] { target->add_nk_from_file(position); }));
    misc.push_back(separator());

    // Takes its ids from the same cursor, after the file entries. The key holds category and
    // label, the value id and class. Appending here is what puts the classes below the separators
    // added above.
    for (const auto& [key, value] : add_menu_classes(*controller.core_registry(), cursor)) {
        const iface::guid_t clsid = value.second;
        categories[std::size_t(key.first)].push_back(
            entry(value.first, key.second, [target, clsid, position] { target->add_node(clsid, position); }));
    }
    // Names and entries are matched by index, so both arrays must keep the same order. A category
    // without entries still gets its submenu.
    for (std::size_t i = 0; i < categories.size(); ++i)
        menu.push_back(submenu(wide_text(add_menu_categories[i]), std::move(categories[i])));
    return menu;
}

menu_entries_t node_context_menu(graph_controller_t& controller, const target_ptr& target,
                                 const iptr<GraphEditor::i_graph_t>& graph, const iptr<iface::i_unknown_t>& item,
                                 const vector2f& mouse, menu_id_cursor_t& cursor)
{
    menu_entries_t menu;
    // Without an item the menu works on the selection: it offers adding, deleting and duplicating,
    // and returns before the entries that need a clicked item.
    if (!item) {
        menu.push_back(submenu(L"Add", add_node_menu(controller, target, mouse, cursor)));
        // Takes every selected node, whichever graph it belongs to, whereas duplicating is limited
        // to the shown graph.
        node_set selected_nodes;
        for (const auto& selected : controller.selection())
            if (auto node = iface::query<GraphEditor::i_node_t>(selected))
                selected_nodes.insert(node);
        // Taken even if nothing is selected, so the ids that follow don't depend on whether the
        // delete entry is shown.
        const int id = cursor.next();
        if (!selected_nodes.empty())
            menu.push_back(entry(id, selected_nodes.size() == 1 ? L"Delete Node" : L"Delete Nodes",
                                 [target, selected_nodes] { target->delete_nodes(selected_nodes); }));
        duplicate_step(controller, target, graph, item, menu, cursor);
        return menu;
    }
    if (auto core = iface::query<api::i_node1_t>(item))
        menu.push_back(entry(cursor.next(), L"Node Reference", [target, core] { target->node_documentation(core); }));
    const auto point = iface::query<GraphEditor::i_connection_point_t>(item);
    if (point) {
        const auto owner = GraphEditor::owner_of(point);
        // Only the points of a container can be deleted. One at its bottom is an output, any other
        // counts as an input.
        if (iface::query<GraphEditor::i_graph_t>(owner)) {
            const bool output = GraphEditor::to_node(owner)->has_bottom_connection_point(point);
            menu.push_back(entry(cursor.next(), output ? L"Delete Output" : L"Delete Input",
                                 [target, point] { target->delete_connection_point(point); }));
        }
        const auto owner_node = GraphEditor::to_node(owner);
        const auto plug_point = iface::query<i_quorvel_plug_connection_point_t>(point);
        // New nodes are offered just for a top point that stands for a core plug, since the plug
        // decides which classes fit.
        if (owner_node && owner_node->has_top_connection_point(point) && plug_point)
            if (auto plug = plug_point->plug())
                plug_entries(controller, target, point, plug, menu, cursor);
    } else if (iface::query<GraphEditor::i_node_t>(item)) {
        node_entries(target, item, menu, cursor);
    }
    // Points and nodes can be renamed; an item that is neither, such as an edge, gets no such
    // entry.
    if (point || iface::query<GraphEditor::i_node_t>(item)) {
        const auto map = iface::query<iface::i_unknown_map_t>(item);
        menu.push_back(entry(cursor.next(), L"Rename", [target, map] { target->rename_node(map); }));
    }
    // For a clicked point this adds an entry only if nodes of the shown graph are selected,
    // because a point itself can't be duplicated.
    duplicate_step(controller, target, graph, item, menu, cursor);
    return menu;
}

} // namespace dorevezuvi
