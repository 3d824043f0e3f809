// Parenting and transform-chain helpers.
#include "app/commands/transform_helpers.h"

#include <map>
#include <stdexcept>
#include <unordered_set>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/connection_point.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/graph_commands.h"
#include "core/api/ids.h"
#include "core/api/transform.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

using iface::iptr;
namespace api = quorvel::api;

namespace {

// Tells whether the object supports an interface without keeping it: `answer` takes the pointer
// from the query and goes out of scope on return. A null object answers false.
bool answers(const iptr<iface::i_unknown_t>& object, const iface::guid_t& iid)
{
    iptr<iface::i_unknown_t> answer;
    return object && object->query_interface(iid, answer.slot());
}

using graph_ptr = iptr<GraphEditor::i_graph_t>;
using graph_set = std::set<graph_ptr, GraphEditor::by_pointer<GraphEditor::i_graph_t>>;

// Whether `source` places what it feeds where it stands, as the identity transform that a free "transform"
// plug holds by default does.
bool places_nowhere_else(const iptr<api::i_node1_t>& source)
{
    const auto transform = iface::query<api::i_transform_t>(source);
    // A source that is no transform counts as placing the object elsewhere, so chain_top then
    // returns null and the plug is left as it is.
    if (!transform)
        return false;
    float matrix[16];
    transform->get_matrix(matrix);
    // In a 4 by 4 matrix stored in a row, the diagonal sits at 0, 5, 10 and 15, the multiples of
    // five. The comparison is exact, so a matrix that is off by a rounding error counts as a
    // placement.
    for (int i = 0; i < 16; ++i)
        if (matrix[i] != (i % 5 == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

// The topmost transform of an object's chain, reached from its "transform" plug through the transforms'
// "parent" plugs, as far as they are the editor's nodes; `object` itself when the plug is free or holds an
// identity that is not an editor node (its default). Null when the object has no "transform" plug, and
// when a node that is not the editor's places it elsewhere: the editor leaves that placement alone, which
// a new transform on the plug would take the place of. A chain that comes back to itself ends at its
// first repeat.
iptr<GraphEditor::i_node_t> chain_top(const iptr<iface::i_unknown_t>& object)
{
    auto core = iface::query<api::i_node1_t>(object);
    const auto plug = core ? core->find_plug("transform") : nullptr;
    if (!plug)
        return nullptr;
    auto top = iface::query<GraphEditor::i_node_t>(object);
    if (plug->connections().empty())
        return top;
    const auto& fed_by = *plug->connections().begin();
    if (!iface::query<GraphEditor::i_node_t>(fed_by))
        return places_nowhere_else(fed_by) ? top : nullptr;
    std::set<iface::i_unknown_t*> visited;
    // Each round moves one transform up. With `lower` on the object's plug and `top` on the parent
    // plug of `lower`, the result is first `lower`, then `top`. If a and b parent each other and a
    // feeds the object, the walk takes a, then b, fails to insert a again and returns b.
    for (auto source = iface::query<iface::i_unknown_t>(*plug->connections().begin());
         source && visited.insert(source.get()).second;) {
        auto node = iface::query<GraphEditor::i_node_t>(source);
        auto transform = iface::query<api::i_node1_t>(source);
        // Further up, a source that is not an editor node merely ends the walk, and the last
        // editor node found stays the result. The null answer is given only for the object's own
        // plug, above.
        if (!node || !transform)
            break;
        top = node;
        const auto parent = transform->find_plug("parent");
        if (!parent || parent->connections().empty())
            break;
        source = iface::query<iface::i_unknown_t>(*parent->connections().begin());
    }
    return top;
}

} // namespace

void collect_root_transforms(const iptr<iface::i_unknown_t>& item, node_set& roots)
{
    std::set<iface::i_unknown_t*> visited;
    // An explicit stack stands in for recursion, so deeply nested containers use no call stack.
    std::vector<iptr<iface::i_unknown_t>> pending{item};
    while (!pending.empty()) {
        auto current = pending.back();
        pending.pop_back();
        // Items arrive through different interfaces, so the visited set is keyed by the pointer
        // that a query for i_unknown_t returns, which identifies the object.
        if (!current || !visited.insert(iface::query<iface::i_unknown_t>(current).get()).second)
            continue;
        auto core_node = iface::query<api::i_node1_t>(current);
        auto graph_node = iface::query<GraphEditor::i_node_t>(current);
        if (core_node && graph_node && answers(current, api::iids::i_transform_t))
            if (auto parent = core_node->find_plug("parent")) {
                const auto& sources = parent->connections();
                // Of two transforms where a feeds b, only a passes this test. Parenting b as well
                // would cut it off from a.
                if (sources.empty() || !iface::query<GraphEditor::i_node_t>(*sources.begin()))
                    roots.insert(graph_node);
            }
        // Nodes are pushed in reverse so that the graph's first node is popped first.
        if (auto graph = iface::query<GraphEditor::i_graph_t>(current))
            for (auto node = graph->nodes().rbegin(); node != graph->nodes().rend(); ++node)
                pending.push_back(*node);
    }
}

// Works in three stages: find the roots, find the innermost graph that holds them all, then list
// the commands that add the node, the container inputs and the connections. Nodes and points are
// created while the list is built, because later commands refer to them.
iptr<iface::i_command_t> parent_selected_nodes(command_host_t* controller, const GraphEditor::item_set& selection)
{
    std::vector<iptr<iface::i_command_t>> commands;
    // the root transforms, and the selected objects: an object with a chain of transforms has its chain's
    // top parented, one without takes the new transform as its own ("bare")
    node_set roots, bare;
    for (const auto& item : selection) {
        const auto object = iface::query<iface::i_unknown_t>(item);
        collect_root_transforms(object, roots);
        // Only objects that are selected themselves get past this line; an instance inside a
        // selected container is not looked up.
        if (!answers(object, api::iids::i_surface_instance_t))
            continue;
        if (auto top = chain_top(object)) {
            roots.insert(top);
            // When the chain's top is the object itself there is no transform to parent, so its
            // "transform" plug will be used instead of "parent".
            if (top == iface::query<GraphEditor::i_node_t>(object))
                bare.insert(top);
        }
    }
    if (roots.empty())
        return make_app_command<multi_command_t>(controller, commands);

    // the graphs holding the roots, and for every graph on the way up, the graphs below it
    const graph_ptr top = controller->root_graph();
    graph_set owners;
    std::map<GraphEditor::i_graph_t*, graph_set> children;
    for (const auto& root : roots) {
        auto graph = GraphEditor::owner_graph_of(root);
        owners.insert(graph);
        std::unordered_set<GraphEditor::i_graph_t*> seen;
        bool reached_top = false;
        // Every graph from the root's own upwards is filed under its owner, so `children` holds
        // only branches that lead to a root. The `seen` set ends the climb if a graph owns itself.
        for (auto g = graph; g && seen.insert(g.get()).second; g = GraphEditor::owner_graph_of(g)) {
            reached_top = reached_top || g == top;
            children[GraphEditor::owner_graph_of(g).get()].insert(g);
        }
        // A root that no graph owns is refused here too. This comes before any command is made, so
        // a refusal leaves no half-built group.
        if (!reached_top)
            throw std::invalid_argument("The transform is not in the project");
    }
    // Descends from the top while a single branch leads on and no root stands in the current
    // graph. Roots in `inner` within `outer` move it from top to `outer` to `inner`; roots in two
    // sibling containers keep it at the top.
    graph_ptr common = top;
    for (std::unordered_set<GraphEditor::i_graph_t*> seen; seen.insert(common.get()).second;) {
        const graph_set& below = children[common.get()];
        if (below.size() != 1 || owners.count(common))
            break;
        common = *below.begin();
    }

    auto handler = controller->event_handler();
    auto made = make_graph_node(iface::query<iface::i_unknown_t>(common), controller->object_factory(),
                                api::clsids::SRTTransform, "SRT Transform", vector2f{{0, 0}});
    // This command comes first in the group because the connections listed later start at the new
    // node's output.
    commands.push_back(GraphEditor::make_command<GraphEditor::add_node_command_t>(handler, made));
    const point_t output = made->bottom_connection_points().begin()->second;

    // One new input per container, shared by all roots below it.
    std::map<GraphEditor::i_graph_t*, point_t> made_points;
    std::set<std::pair<GraphEditor::i_connection_point_t*, GraphEditor::i_connection_point_t*>> made_connections;
    vector2f sum{{0, 0}};
    std::int32_t count = 0;
    const auto connect_once = [&](const point_t& from, const point_t& to) {
        // Two roots in the same nested container climb the same path, so the second climb meets
        // links already listed. False tells the caller that nothing was added.
        if (!made_connections.insert({from.get(), to.get()}).second)
            return false;
        commands.push_back(make_app_command<connect_command_t>(controller, from, to));
        return true;
    };
    for (const auto& root : roots) {
        point_t input = find_plug_by_name(root, bare.count(root) ? "transform" : "parent");
        // Builds the path from the inside out. For a root in `inner` within `outer`, with the top
        // graph in common, the input of `inner` feeds the root, the input of `outer` feeds that of
        // `inner`, and the new node's output finally feeds `outer`. A root standing in the common
        // graph skips the loop.
        for (auto graph = GraphEditor::owner_graph_of(root); graph != common; graph = GraphEditor::owner_graph_of(graph)) {
            auto& point = made_points[graph.get()];
            if (!point) {
                auto container = GraphEditor::to_node(graph);
                if (!GraphEditor::connection_point_t::create(
                        nullptr, GraphEditor::to_item(graph),
                        static_cast<std::int32_t>(container->top_connection_points().size()),
                        GraphEditor::i_connection_point_t::iid, point.slot()))
                    throw std::runtime_error("A container input could not be made");
                iface::set_string_value(iface::query<iface::i_unknown_map_t>(point), "name", "Parent Transform");
                // The input has to be added before the connections that use it, so its command is
                // listed ahead of them.
                commands.push_back(GraphEditor::make_command<GraphEditor::add_cp_command_t>(handler, point, true));
            }
            connect_once(point, input);
            input = point;
        }
        // Counts each item that the new node feeds directly, a root or an outermost container,
        // once, however many roots lie inside it.
        if (connect_once(output, input))
            if (auto shape = iface::query<GraphEditor::i_shape_t>(GraphEditor::owner_of(input))) {
                vec2_add_assign(sum, shape->position());
                ++count;
            }
    }
    // The old selection is read while the group is being built, so it is the one that undo brings
    // back.
    commands.push_back(make_app_command<selection_change_command_t>(
        controller, controller->selection(), GraphEditor::item_set{GraphEditor::to_item(made)}));
    // The node goes to the average position, raised by 3. Items at (0, 0) and (10, 4) sum to (10,
    // 4), average to (5, 2) and give (5, 5). With no positions the sum stays zero and the division
    // is skipped.
    if (count != 0)
        vec2_scale_assign(sum, 1.0f / static_cast<float>(count));
    sum[1] += 3.0f;
    // Set directly rather than by a command: the node joins the graph only when the group runs, so
    // there is no earlier position to restore.
    iface::query<GraphEditor::i_shape_t>(made)->set_position(sum);
    return make_app_command<multi_command_t>(controller, commands);
}

// Walks opposite to chain_top: from a transform down to what depends on it, rather than up through
// its sources.
void collect_transform_chain(const iptr<iface::i_unknown_t>& node, core_node_set& instances)
{
    std::set<api::i_node1_t*> visited;
    std::vector<iptr<api::i_node1_t>> pending{iface::query<api::i_node1_t>(node)};
    while (!pending.empty()) {
        auto current = pending.back();
        pending.pop_back();
        if (!current || !visited.insert(current.get()).second)
            continue;
        std::vector<iptr<api::i_node1_t>> children;
        for (api::i_plug1_t* plug : current->dependents()) {
            auto owner = plug->owner();
            const iptr<iface::i_unknown_t> as_unknown = iface::query<iface::i_unknown_t>(owner);
            // The plug's name matters as well as the owner's type, since a transform can depend on
            // this node through a plug other than "parent" without being its child.
            if (answers(as_unknown, api::iids::i_transform_t) && plug->name() == "parent")
                children.push_back(owner);
            if (answers(as_unknown, api::iids::i_surface_instance_t) && plug->name() == "transform") {
                instances.insert(owner);
                break;
            }
        }
        // depth first, in dependents' order
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.push_back(*child);
    }
}

} // namespace dorevezuvi
