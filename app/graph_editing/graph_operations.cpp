// The graph operations behind the node menus.
#include "app/graph_editing/graph_operations.h"

#include "app/graph_editing/node_drop.h"
#include "app/graph_editing/node_placement.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>

#include "app/GraphEditor/canvas_view.h"
#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/connection_point.h"
#include "app/GraphEditor/events.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/graph_commands.h"
#include "app/commands/mesh_smooth_command.h"
#include "app/commands/nodes_change_graph_command.h"
#include "app/commands/quorvel_node.h"
#include "app/graph_editing/graph_answers.h"
#include "app/graph_editing/graph_events.h"
#include "app/library/library_node_file.h"
#include "app/library/unrecognized_format.h"
#include "core/api/output.h"
#include "core/api/text.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {
namespace {

namespace api = quorvel::api;
using iface::iptr;
using command_list = std::vector<iptr<iface::i_command_t>>;

// Wraps several commands as one, so that they are executed and pushed together as a single step.
// They run in list order, so a node's add command has to come before the connections and the
// selection that use it.
iptr<iface::i_command_t> group(graph_controller_t& controller, command_list commands)
{
    return make_app_command<multi_command_t>(&controller, std::move(commands));
}

// `GraphEditor` commands take the controller's event handler, while the application's own commands
// take the controller itself. That is the difference between `make_command` and `make_app_command`
// throughout these functions.
iptr<iface::i_command_t> add_node_command(graph_controller_t& controller, const iptr<GraphEditor::i_node_t>& node)
{
    return GraphEditor::make_command<GraphEditor::add_node_command_t>(controller.event_handler(), node);
}

// The old selection is read when the command is built and not when it runs, so build it while the
// current selection is still the one to return to.
iptr<iface::i_command_t> select(graph_controller_t& controller, const item_set& next)
{
    return make_app_command<selection_change_command_t>(&controller, controller.selection(), next);
}

iptr<GraphEditor::i_item_t> item(const iptr<GraphEditor::i_node_t>& node)
{
    return iface::query<GraphEditor::i_item_t>(node);
}

// Outputs are the connection points at the bottom of a node and inputs are those at the top. A
// node without outputs gives null, so a caller that cannot rule this out has to check.
point_t first_output(const iptr<GraphEditor::i_node_t>& node)
{
    const auto& outputs = node->bottom_connection_points();
    return outputs.empty() ? nullptr : outputs.begin()->second;
}

std::string class_name_for(graph_controller_t& controller, const iface::guid_t& core_class)
{
    return class_display_name(controller.core_registry()->class_info(core_class));
}

// The node is made for `graph` but is not yet among its nodes. The caller may still move it and
// set its values before an add command puts it there.
iptr<GraphEditor::i_node_t> make_node(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                      const iface::guid_t& core_class, const std::string& name, const vector2f& at)
{
    return make_graph_node(iface::query<iface::i_unknown_t>(graph), controller.object_factory(), core_class, name, at);
}

// A new node of `core_class` at `at`, selected, and for an Instancer its transform beside it and wired.
iptr<GraphEditor::i_node_t> add_new_node(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                         const iface::guid_t& core_class, const vector2f& at, command_list& commands,
                                         item_set& selected)
{
    // Nothing is executed here. Commands are appended to `commands` and new items are put into
    // `selected`, so the caller can add its own steps and run everything as one group.
    const std::string name = class_name_for(controller, core_class);
    auto node = make_node(controller, graph, core_class, name, at);
    selected.insert(item(node));
    commands.push_back(add_node_command(controller, node));
    if (core_class == api::clsids::Instancer) {
        // For an Instancer at {10, 20} the transform is made at {16, 23}. Both add commands are
        // queued before the connection, because the wire needs both ends in the graph.
        auto transform = make_node(controller, graph, api::clsids::SRTTransform, "SRT Transform",
                                   vector2f{{at[0] + 6.0f, at[1] + 3.0f}});
        selected.insert(item(transform));
        commands.push_back(add_node_command(controller, transform));
        commands.push_back(make_app_command<connect_command_t>(&controller, first_output(transform),
                                                               find_plug_by_name(node, "transform")));
    }
    return node;
}

void add_point(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph, bool input)
{
    // A container is a graph and a node at once, and the points belong to its node side. A graph
    // that is no node has nowhere to put a point, so the function returns before `may_add_into`
    // could show its message.
    auto owner = iface::query<GraphEditor::i_node_t>(graph);
    if (!owner || !may_add_into(controller, graph))
        return;
    // The new point goes after the existing ones on its side: with two inputs present, which have
    // the indexes 0 and 1, it gets index 2.
    const auto index =
        std::int32_t(input ? owner->top_connection_points().size() : owner->bottom_connection_points().size());
    point_t point;
    GraphEditor::connection_point_t::create(nullptr, item(owner), index, GraphEditor::i_connection_point_t::iid,
                                            point.slot());
    // The name is set before the point is attached, so it belongs to the new point and needs no
    // rename command of its own.
    iface::set_string_value(iface::query<iface::i_unknown_map_t>(point), "name", input ? "In" : "Out");
    collect_and_execute(controller, GraphEditor::make_command<GraphEditor::add_cp_command_t>(controller.event_handler(),
                                                                                            point, input));
}

// Writes into the text node connected to `plug` directly, not through a command. Callers use it on
// nodes they have just made and not yet added, so undoing the add takes the text away with the
// node. Without a connected text node the call does nothing.
void set_text(const iptr<GraphEditor::i_node_t>& node, const char* plug, const std::string& text)
{
    if (auto value = iface::query<api::i_string_t>(
            get_connected_node_as(iface::query<iface::i_unknown_t>(node), plug, api::iids::i_string_t)))
        value->set_value(text);
}

// The output node beside the renderer that owns `point`, added and fed into it; answers the renderer, or
// nothing when `graph` is refused.
iptr<GraphEditor::i_node_t> add_output(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                       const std::string& name, const std::string& id, const std::string& expression,
                                       const point_t& point)
{
    auto owner = GraphEditor::owner_node_of(point);
    if (!may_add_into(controller, graph))
        return nullptr;
    // The output goes to the right of the renderer, at a random height so that several outputs do
    // not pile up. For a renderer at {0, 0} and a random value of 0.5 it starts at {10, 7.5}, and
    // then it is moved clear of other nodes.
    const vector2f at = GraphEditor::shape_position(owner);
    const vector2f placed{{at[0] + 10.0f, at[1] + 3.0f + 9.0f * unit_random()}};
    auto node = make_node(controller, graph, api::clsids::LPE_RGB32F_Output, name, placed);
    place_clear_of_other_nodes(item_set{item(node)}, graph);
    // The texts are filled in before the add command runs, so the node enters the graph complete.
    set_text(node, "id", id);
    set_text(node, "expressions", expression);
    collect_and_execute(controller, group(controller, {add_node_command(controller, node),
                                                       make_app_command<connect_command_t>(&controller, first_output(node), point),
                                                       select(controller, item_set{item(node)})}));
    // The renderer is returned, not the new output node. Callers also use the result as a sign of
    // success, since a refused graph gives null.
    return owner;
}

// The edges that end at `point` from outside its node, source first.
std::vector<iptr<GraphEditor::i_edge_t>> incoming_edges(const point_t& point)
{
    std::vector<iptr<GraphEditor::i_edge_t>> found;
    // `outer_edges` holds edges in both directions, so the end point is checked. Two pointers to
    // one object can differ when they are of different interfaces, so both sides are compared as
    // `i_unknown_t`, which stands for the object's identity.
    for (const auto& edge : point->outer_edges())
        if (iface::query<iface::i_unknown_t>(edge->to_point()) == iface::query<iface::i_unknown_t>(point))
            found.push_back(edge);
    return found;
}

} // namespace

// The common gate for operations that add to a graph. A refusal, for a null graph too, opens a
// message box, so callers simply return and should test their silent conditions first.
bool may_add_into(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph)
{
    if (graph && GraphEditor::lies_within(controller.root_graph(), GraphEditor::to_item(graph)))
        return true;
    controller.message_box(outside_project_message, "Message");
    return false;
}

float unit_random()
{
    // One generator for the whole process, seeded on first use. Seeding it on each call would cost
    // more and gain nothing.
    static std::minstd_rand generator(std::random_device{}());
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(generator);
}

void add_input_point(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph)
{
    add_point(controller, graph, true);
}

void add_output_point(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph)
{
    add_point(controller, graph, false);
}

void add_container(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph, const vector2f& position)
{
    if (!may_add_into(controller, graph))
        return;
    // Unlike `add_node`, this leaves the selection as it was, so the add command goes alone and
    // needs no group.
    auto container = make_container_node(graph, "Container", position, 1, 0);
    place_clear_of_other_nodes(item_set{item(container)}, graph);
    collect_and_execute(controller, add_node_command(controller, container));
}

void add_node(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph, const iface::guid_t& core_class,
              const vector2f& position)
{
    if (!may_add_into(controller, graph))
        return;
    command_list commands;
    item_set selected;
    add_new_node(controller, graph, core_class, position, commands, selected);
    // Both nodes of an Instancer are passed together, so that the room found takes the pair into
    // account. This happens before the add commands run, while moving the nodes needs no command.
    place_clear_of_other_nodes(selected, graph);
    // The selection comes last in the group, when the nodes it names have been added.
    commands.push_back(select(controller, selected));
    collect_and_execute(controller, group(controller, std::move(commands)));
}

void connect_to_new_node(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                         const iface::guid_t& core_class, const point_t& point)
{
    if (!may_add_into(controller, graph))
        return;
    // The new node starts 3 below the node that owns `point`, in the row of what feeds it, and is
    // then moved clear of its neighbours.
    const vector2f at = GraphEditor::shape_position(GraphEditor::owner_node_of(point));
    command_list commands;
    item_set selected;
    auto node = add_new_node(controller, graph, core_class, vector2f{{at[0], at[1] + 3.0f}}, commands, selected);
    place_clear_of_other_nodes(selected, graph);
    // A plug that takes one source must lose its present one before the new node is connected. For
    // an edge from S the group reads: add node, disconnect S, connect node, select. A multiple
    // plug keeps its sources, and a point that is no core plug skips this step.
    if (auto plug_point = iface::query<i_quorvel_plug_connection_point_t>(point)) {
        auto plug = plug_point->plug();
        if (plug && !plug->is_multiple())
            for (const auto& edge : incoming_edges(point))
                commands.push_back(make_app_command<disconnect_command_t>(&controller, edge->from_point(), edge->to_point()));
    }
    commands.push_back(make_app_command<connect_command_t>(&controller, first_output(node), point));
    commands.push_back(select(controller, selected));
    collect_and_execute(controller, group(controller, std::move(commands)));
}

iptr<GraphEditor::i_node_t> add_output_preset(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                                              const std::string& label, const std::string& expression,
                                              const point_t& point)
{
    // The label serves twice, as the node's name and as the output's id.
    return add_output(controller, graph, label, label, expression, point);
}

// The label is placed between single quotes in the light channel's expression. A quote would end
// the quoted part early and a backslash could change how the rest is read, so neither is allowed.
bool valid_channel_label(const std::string& label)
{
    return label.find_first_of("'\\") == std::string::npos;
}

bool add_light_channel(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                       const std::string& label, const point_t& point)
{
    // A label "key" gives a node "key-output" with the id "key" and the expression C<.>*'key'. A
    // bad label returns false before anything is made and without a message, while a refused graph
    // has already shown one.
    return valid_channel_label(label) &&
           add_output(controller, graph, label + "-output", label, "C<.>*'" + label + "'", point) != nullptr;
}

void extract_output(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                    const iptr<GraphEditor::i_node_t>& node, const std::string& output_name)
{
    auto list = iface::query<api::i_output_list_t>(node);
    if (!list)
        return;
    const auto outputs = list->get_outputs();
    auto found = outputs.find(output_name);
    // `may_add_into` is tested last, so the user sees its message only if the output exists and is
    // an image. The other failures return silently.
    if (found == outputs.end() || !iface::query<api::i_output_image_t>(found->second) || !may_add_into(controller, graph))
        return;
    const vector2f at = GraphEditor::shape_position(node);
    // The extracting node reads from `node`, so it goes 3 above it, the opposite side from the one
    // used for nodes that feed something.
    auto extract = make_node(controller, graph, api::clsids::ExtractOutputImage, "Extract-" + output_name,
                             vector2f{{at[0], at[1] - 3.0f}});
    // The wire carries the node's whole output list. This text picks the one output to extract, so
    // it must equal the key looked up above.
    set_text(extract, "output id", output_name);
    collect_and_execute(controller,
                        group(controller, {add_node_command(controller, extract),
                                           make_app_command<connect_command_t>(&controller, first_output(node),
                                                                               find_plug_by_name(extract, "output list")),
                                           select(controller, item_set{item(extract)})}));
}

void delete_nodes(graph_controller_t& controller, const node_set& nodes)
{
    delete_items(controller, node_set_to_item_set(nodes));
}

void smooth_mesh(graph_controller_t& controller, const iptr<GraphEditor::i_node_t>& node, float angle)
{
    collect_and_execute(controller, group(controller, {make_app_command<mesh_smooth_command_t>(
                                                          &controller, iface::query<iface::i_unknown_t>(node), angle)}));
}

void rename_node(graph_controller_t& controller, const iptr<iface::i_unknown_map_t>& node, const std::string& new_name)
{
    if (!node)
        return;
    // A name that is missing or is not a string counts as empty, so giving such a node an empty
    // name changes nothing.
    std::string current;
    if (auto text = iface::query<iface::i_string_t>(node->get("name")))
        current = text->str();
    // An unchanged name returns here, so that no step without effect lands in the undo history.
    if (current == new_name)
        return;
    collect_and_execute(controller, GraphEditor::make_command<GraphEditor::rename_command_t>(controller.event_handler(),
                                                                                            node, new_name));
}

void duplicate_nodes(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph, const item_set& items)
{
    if (!may_add_into(controller, graph))
        return;
    // Copies are made by writing the items in the library format to memory and reading them back.
    // The stream reads and writes at separate positions, so reading starts at the beginning
    // without a rewind.
    auto stream = std::make_shared<std::stringstream>();
    write_library_nodes(controller, stream, items, false);
    item_set copies;
    read_library_nodes(controller.object_factory(), stream, copies);
    // The copies first enter `graph`, then move 10 to the right so that they do not cover their
    // originals, and then become the selection. It is one group, so a single undo removes them.
    collect_and_execute(controller,
                        group(controller, {make_app_command<nodes_change_graph_command_t>(&controller, copies, graph),
                                           GraphEditor::make_command<GraphEditor::move_nodes_command_t>(
                                               controller.event_handler(), copies, vector2f{{10.0f, 0.0f}}),
                                           select(controller, copies)}));
}

void delete_connection_point(graph_controller_t& controller, const point_t& point)
{
    collect_and_execute(controller, make_app_command<delete_cp_command_t>(&controller, point));
}

// Reads the texts in a fixed order: 3 counts, 6 triples and 1 scale variance, which makes 3 + 18 +
// 1 = 22. It stops at the first bad text, and `grid` is written after the last one has passed, so
// a failure leaves the caller's values untouched.
bool parse_instance_fields(const std::vector<std::string>& texts, instance_grid_t& grid)
{
    if (texts.size() != 22)
        return false;
    instance_grid_t parsed;
    // The whole text must be a decimal integer: "12" passes, while "", "12x" and "1.5" fail.
    // `long` can be wider than 32 bits, so the range is checked before narrowing.
    auto integer = [](const std::string& text, std::int32_t& out) {
        // `strtol` sets `errno` on overflow but does not reset it on success, so an old value
        // would look like a failure here.
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            return false;
        out = std::int32_t(value);
        return true;
    };
    auto number = [](const std::string& text, double& out) {
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // `strtod` also accepts "inf" and "nan", which `isfinite` turns away. A value too large
        // for a double, such as "1e999", is caught by `ERANGE`.
        if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
            return false;
        out = value;
        return true;
    };
    for (int i = 0; i < 3; ++i)
        if (!integer(texts[i], parsed.count[i]))
            return false;
    // This order is the order of the fields: translation takes texts 3 to 5, its delta 6 to 8, its
    // variance 9 to 11, rotation 12 to 14, its variance 15 to 17 and scale 18 to 20. Reordering
    // the list would silently assign values to the wrong fields.
    std::array<double, 3>* triples[] = {&parsed.translation, &parsed.translation_delta, &parsed.translation_variance,
                                        &parsed.rotation, &parsed.rotation_variance, &parsed.scale};
    std::size_t at = 3;
    for (auto* triple : triples)
        for (double& value : *triple)
            if (!number(texts[at++], value))
                return false;
    // After the triples `at` is 3 + 6 * 3 = 21, the last of the 22 texts.
    if (!number(texts[at], parsed.scale_variance))
        return false;
    grid = parsed;
    return true;
}

void create_instances(graph_controller_t& controller, const iptr<GraphEditor::i_node_t>& node,
                      const instance_grid_t& grid)
{
    // The graph that owns the node is checked, since no graph is passed in.
    if (!may_add_into(controller, GraphEditor::owner_graph_of(node)))
        return;
    iptr<iface::i_command_t> command;
    std::vector<iptr<GraphEditor::i_node_t>> created;
    create_surface_instances(command, &controller, node, grid, created);
    // `create_surface_instances` hands back its command through the first argument. Without one
    // there is nothing to run, and no step is recorded.
    if (command)
        collect_and_execute(controller, command);
}

// Prepares a graph node of the same class as `value`, placed 3 below the node that reads it. The
// node is not added here: `move_into_container` does that if the drop lands on it. An empty
// result, with a null node, means that none can be made.
stand_in_t make_stand_in(graph_controller_t& controller, const iptr<api::i_node1_t>& value, const point_t& point)
{
    // The class id comes from the serialization interface, so a value without it cannot be given a
    // node of its own class.
    const auto stored = iface::query<iface::i_serializable_t>(value);
    const auto reader = GraphEditor::owner_node_of(point);
    const auto graph = GraphEditor::owner_graph_of(reader);
    if (!stored || !graph)
        return {};
    const iface::guid_t core_class = stored->clsid();
    const vector2f at = GraphEditor::shape_position(reader);
    try {
        return stand_in_t{make_node(controller, graph, core_class, class_name_for(controller, core_class),
                                    vector2f{{at[0], at[1] + 3.0f}}),
                          point, value};
    } catch (const std::exception&) {
        return {}; // a class the registry does not make
    }
}

// Moves `items` into the graph of the target's node and wires `free_point` there, as one undo
// step. The result is the set of items to focus, or an empty set when the graph is refused.
// `jitter` is used only when the target has exactly one source.
item_set move_into_container(graph_controller_t& controller, bool control_down, const item_set& items,
                             const point_t& free_point, const point_t& target, const vector2f& jitter,
                             const stand_in_t& stand_in)
{
    auto a_node = GraphEditor::owner_node_of(free_point);
    auto b_node = GraphEditor::owner_node_of(target);
    if (!may_add_into(controller, GraphEditor::owner_graph_of(b_node)))
        return {};
    command_list commands;
    // The stand_in is used only if the drop landed on it and it is not yet in its graph. Otherwise
    // the target belongs to a node that is already there, and no add command is needed.
    if (stand_in.node && stand_in.node == b_node && !GraphEditor::owner_graph_of(b_node)->nodes().count(b_node)) {
        // it reads what the value read (values the user set there included), and takes its place
        const auto made = iface::query<api::i_node1_t>(stand_in.node);
        // Plugs are matched by index, since both nodes are of one class. A plug with nothing
        // connected on `value` is skipped, so the new node keeps its own default there.
        for (const auto& [index, plug] : stand_in.value->plugs()) {
            const auto own = made->plugs().find(index);
            if (own == made->plugs().end() || plug->connections().empty())
                continue;
            // Copied first, because `disconnect` changes the very collection that would be
            // iterated.
            const std::vector<iptr<api::i_node1_t>> defaults(own->second->connections().begin(),
                                                             own->second->connections().end());
            for (const auto& source : defaults)
                made->disconnect(own->second, source);
            for (const auto& source : plug->connections())
                made->connect(own->second, source);
        }
        // This must come before the positions are read below, since the dropped node is placed
        // relative to where this one ends up.
        place_clear_of_other_nodes(item_set{item(stand_in.node)}, GraphEditor::owner_graph_of(b_node));
        commands.push_back(add_node_command(controller, stand_in.node));
        // The new node's output goes to the point that read `value`, which is how it takes that
        // value's place. The add command stands before it.
        commands.push_back(make_app_command<connect_command_t>(&controller, first_output(stand_in.node), stand_in.replaces));
    }
    const vector2f a_at = GraphEditor::shape_position(a_node), b_at = GraphEditor::shape_position(b_node);
    const auto b_edges = incoming_edges(target);

    // Beside B's node; next to B's one source when it has one. A's own position is taken off in both cases,
    // so the dropped node lands there and not that far beyond it.
    vector2f offset{{b_at[0] - a_at[0], b_at[1] + 3.0f - a_at[1]}};
    if (b_edges.size() == 1) {
        const vector2f s_at = GraphEditor::shape_position(GraphEditor::owner_node_of(b_edges.front()->from_point()));
        // With the source at {10, 23}, a jitter of {1, 1} and A at {2, 5} the offset is {9, 19},
        // so A lands at {11, 24}, just beside the source.
        offset = vector2f{{s_at[0] + jitter[0] - a_at[0], s_at[1] + jitter[1] - a_at[1]}};
    }
    // and clear of that source, which stays, and of every other node there
    offset = clear_of_other_nodes(items, GraphEditor::owner_graph_of(b_node), offset);

    auto plug_point = iface::query<i_quorvel_plug_connection_point_t>(target);
    auto plug = plug_point ? plug_point->plug() : nullptr;
    // A plug with one place gives up its edges before `free_point` is connected, while a multiple
    // plug keeps them. `b_edges` was collected before any command ran, so the list does not shift
    // underneath.
    if (plug && !plug->is_multiple())
        for (const auto& edge : b_edges)
            commands.push_back(make_app_command<disconnect_command_t>(&controller, edge->from_point(), edge->to_point()));
    // The items change graph first and move afterwards, because the offset was worked out against
    // the nodes of the target's graph.
    commands.push_back(make_app_command<nodes_change_graph_command_t>(&controller, items, GraphEditor::owner_graph_of(b_node)));
    commands.push_back(
        GraphEditor::make_command<GraphEditor::move_nodes_command_t>(controller.event_handler(), items, offset));

    item_set selected{item(b_node), item(a_node)};
    // The node on B's "transform" plug, if there is one, is selected and focused along with A and
    // B.
    if (auto transform = iface::query<GraphEditor::i_node_t>(
            get_connected_node_as(iface::query<iface::i_unknown_t>(b_node), "transform", GraphEditor::i_node_t::iid)))
        selected.insert(item(transform));

    // With Ctrl held, or with no source to replace, just the target gets the new wire. Otherwise
    // the dropped node takes over from the target's first source.
    if (control_down || b_edges.empty()) {
        commands.push_back(make_app_command<connect_command_t>(&controller, free_point, target));
    } else {
        const point_t source = b_edges.front()->from_point();
        // Every edge that leaves the source is followed, so its other readers change over too. A
        // source that feeds the target and two more plugs yields three connect commands.
        for (const auto& edge : source->outer_edges())
            if (iface::query<iface::i_unknown_t>(edge->from_point()) == iface::query<iface::i_unknown_t>(source))
                commands.push_back(make_app_command<safe_connect_command_t>(&controller, free_point, edge->to_point()));
    }
    commands.push_back(select(controller, selected));
    // Executed and pushed at once, unlike most operations here, which hand their commands to
    // `collect_and_execute`.
    controller.command_manager().execute_and_push(group(controller, std::move(commands)));

    const item_set focus = selection_focus_set(selected);
    // Posted after the commands have run, when the items are already in the graph that the views
    // should show.
    GraphEditor::post_event<GraphEditor::focus_event_t>(controller.event_handler(), focus);
    return focus;
}

// Expects the extension with its dot and ignores case: ".OBJ" gives `assimp`, while "obj" and an
// empty string give `none`.
model_importer model_importer_for(const std::string& extension)
{
    std::string lower = extension;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ".3dm")
        return model_importer::rhino;
    if (lower == ".skp")
        return model_importer::sketchup;
    for (const char* assimp : {".blend", ".obj", ".lxo", ".fbx", ".dae", ".3ds", ".ase", ".lwo", ".lws", ".ply", ".stl", ".x"})
        if (lower == assimp)
            return model_importer::assimp;
    return model_importer::none;
}

std::string file_extension(const std::string& file_name)
{
    const auto slash = file_name.find_last_of('/');
    const auto dot = file_name.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "v1.2/model" has no extension.
    // "v1.2/model.tar.obj" gives ".obj", from the last dot on.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return file_name.substr(dot);
}

namespace {

// Runs `record`, which collects commands into the current state; when anything throws, the commands it
// collected are undone and dropped and `failure` tells the user why.
void record_from_file(graph_controller_t& controller, const std::function<void()>& record,
                      const std::function<std::string(const std::exception&)>& failure)
{
    const auto state = controller.status();
    // Commands collected earlier in the same step must survive a failure, so this count marks
    // where `record` began. With 4 before and 2 collected by `record`, the sixth is undone first,
    // then the fifth, and 4 remain.
    const std::size_t before = state->commands.size();
    try {
        record();
    } catch (const std::exception& error) {
        // Undone newest first, because a later command may rest on what an earlier one did.
        while (state->commands.size() > before) {
            auto command = state->commands.back();
            state->commands.pop_back();
            controller.command_manager().undo_command(command);
        }
        controller.message_box(failure(error), "Message");
    }
}

// For callers that have no more to say than the general message about the file's format.
void record_from_file(graph_controller_t& controller, const std::function<void()>& record)
{
    record_from_file(controller, record, [](const std::exception&) { return std::string(file_format_message); });
}

// Records a node made from a file: placed clear of the nodes of its graph, added, joined to the project by
// `attach` when there is one, and selected.
void add_and_select(graph_controller_t& controller, const iptr<GraphEditor::i_node_t>& node,
                    const std::function<void()>& attach = {})
{
    // The free place is found before the add command runs, so the node enters the graph where it
    // will stay.
    place_clear_of_other_nodes(item_set{item(node)}, GraphEditor::owner_graph_of(node));
    collect_and_execute(controller, add_node_command(controller, node));
    // `attach` runs when the node is already in its graph, and can connect it there. If it throws,
    // the enclosing `record_from_file` undoes the add as well.
    if (attach)
        attach();
    collect_and_execute(controller, select(controller, item_set{item(node)}));
}

} // namespace

std::string model_import_failure(const std::string& path, const std::exception& error)
{
    // Casting the pointer gives null for other exceptions, where casting the reference would
    // throw. Those others are reported with the path and their own text.
    if (dynamic_cast<const unrecognized_format*>(&error))
        return "Unrecongnized file format";
    return "Can't open file: " + path + "\n" + error.what();
}

namespace {

void add_renderable_node(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& shown,
                         const vector2f& position, const model_maker_t& make,
                         const std::function<std::string(const std::exception&)>& failure)
{
    // Everything from the search for a scene to the focus event runs inside the record, so an
    // exception from `make` or from a later step takes back what was added.
    record_from_file(controller, [&] {
        // A model renders only as an instance of a scene: with one scene in the project it goes beside it, in
        // its graph, and not into the container the view happens to show (a material's, after a pick).
        node_set scenes;
        collect_nodes_by_interface(iface::query<iface::i_unknown_t>(controller.root_graph()), api::iids::i_scene_t, scenes,
                                   true);
        // With no scene, or with several, there is no clear one to join. The model then goes into
        // the graph on view and stays unconnected.
        const auto scene = scenes.size() == 1 ? *scenes.begin() : nullptr;
        const auto graph = scene ? GraphEditor::owner_graph_of(scene) : shown;
        // Checked here and not before the record, because the graph is not settled until the
        // scenes have been counted.
        if (!may_add_into(controller, graph))
            return;
        vector2f at = position;
        if (graph != shown) {
            // `position` refers to the graph on view and means nothing in another one, so the
            // scene's own place is used. A scene at {5, 2} puts the model at {5, 5}.
            at = GraphEditor::shape_position(scene);
            at[1] += 3.0f; // in the row of what feeds it
        }
        auto node = make(graph, at);
        // A null node means that there is nothing to add. No command has been collected at that
        // point.
        if (!node)
            return;
        add_and_select(controller, node, [&] {
            auto output = first_output(node);
            // Wires the model into the scene's "instances" plug only if both have the same owner,
            // asking where the node really is and not where it was meant to go.
            if (scene && output && GraphEditor::owner_of(scene) == GraphEditor::owner_of(node))
                collect_and_execute(controller, make_app_command<connect_command_t>(
                                                    &controller, output, find_plug_by_name(scene, "instances")));
        });
        // the views that show another graph follow the model to where it went
        if (GraphEditor::owner_graph_of(node) != shown)
            GraphEditor::post_event<GraphEditor::focus_event_t>(controller.event_handler(), item_set{item(node)});
    }, failure);
}

} // namespace

void add_model_node(graph_controller_t& controller, const std::string& path,
                    const iptr<GraphEditor::i_graph_t>& shown, const vector2f& position, const model_maker_t& make)
{
    add_renderable_node(controller, shown, position, make,
                        [&](const std::exception& error) { return model_import_failure(path, error); });
}

void add_renderable_file_node(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& shown,
                              const vector2f& position, const model_maker_t& make)
{
    // The same path as for models, except that a failure shows the fixed format message without
    // the file's name or the cause.
    add_renderable_node(controller, shown, position, make,
                        [](const std::exception&) { return std::string(file_format_message); });
}

void add_file_node(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                   const std::function<iptr<GraphEditor::i_node_t>()>& make)
{
    if (!may_add_into(controller, graph))
        return;
    record_from_file(controller, [&] {
        auto node = make();
        // A null node is no failure: nothing is recorded and no message is shown.
        if (node)
            add_and_select(controller, node);
    });
}

// For makers that answer a ready command and not a node. What the command adds is unknown
// beforehand, so it is found by comparing the graph's nodes before and after.
void add_file_command(graph_controller_t& controller, const iptr<GraphEditor::i_graph_t>& graph,
                      const std::function<iptr<iface::i_command_t>()>& make)
{
    if (!may_add_into(controller, graph))
        return;
    record_from_file(controller, [&] {
        auto command = make();
        if (!command)
            return;
        // This has to be a copy taken before the command runs. A reference would see the new nodes
        // too, and nothing would count as added.
        const node_set before = graph->nodes();
        collect_and_execute(controller, command);
        // what the command added, moved clear of what was there before it, in the same step
        item_set added;
        // With `a` and `b` in the graph before and `a`, `b` and `c` after, `added` holds just `c`.
        for (const auto& node : graph->nodes())
            if (!before.count(node))
                added.insert(item(node));
        // Starting from {0, 0} asks whether the new nodes can stay where they are. A zero result
        // means yes, and then no move command is recorded. One offset serves them all, so they
        // keep their arrangement.
        const vector2f offset = clear_of_other_nodes(added, graph, vector2f{{0.0f, 0.0f}});
        if (offset[0] != 0.0f || offset[1] != 0.0f)
            collect_and_execute(controller, GraphEditor::make_command<GraphEditor::move_nodes_command_t>(
                                                controller.event_handler(), added, offset));
    });
}

} // namespace dorevezuvi
