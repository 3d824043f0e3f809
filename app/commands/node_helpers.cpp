// Node lookup, creation and query helpers over the application's double model.
#include "app/commands/node_helpers.h"

#include <stdexcept>

#include <boost/any.hpp>

#include "app/GraphEditor/queries.h"
#include "app/commands/quorvel_node.h"
#include "core/api/ids.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

namespace {

template <class T>
iface::iptr<T> as(const iface::iptr<iface::i_unknown_t>& object)
{
    return iface::query<T>(object);
}

// For an interface known only at run time, where the typed query cannot be used. The answer goes
// into a local pointer that is dropped on return; a null object answers no.
bool answers(const iface::iptr<iface::i_unknown_t>& object, const iface::guid_t& iid)
{
    iface::iptr<iface::i_unknown_t> answer;
    return object && object->query_interface(iid, answer.slot());
}

// Goes by the editor's edges, not the core connections: takes the first outer edge of the plug's
// point and returns the owner of its source end. A null renderer, an unknown plug or a plug
// without edges gives null, and the empty check has to come before begin() is dereferenced.
iface::iptr<GraphEditor::i_node_t> far_end_node(const iface::iptr<GraphEditor::i_node_t>& renderer, const char* plug)
{
    if (!renderer)
        return nullptr;
    auto point = find_plug_by_name(renderer, plug);
    if (!point || point->outer_edges().empty())
        return nullptr;
    auto from = (*point->outer_edges().begin())->from_point();
    return GraphEditor::owner_node_of(from);
}

} // namespace

iface::iptr<GraphEditor::i_node_t> make_graph_node(const iface::iptr<iface::i_unknown_t>& owner,
                                                   const iface::iptr<iface::i_object_factory_t>& registry,
                                                   const iface::guid_t& core_class, const std::string& name,
                                                   const vector2f& position)
{
    iface::iptr<GraphEditor::i_node_t> node;
    // The order matters: a null registry is caught before create() is called with it, and a
    // create() that reports success without filling the slot still ends in the throw, so the
    // queries below have a node.
    if (!registry || !quorvel_node_t::create(nullptr, registry, iface::query<GraphEditor::i_item_t>(owner), core_class,
                                             GraphEditor::i_node_t::iid, node.slot()) ||
        !node)
        throw std::runtime_error("The node class cannot be made");
    iface::query<quorvel::api::i_node1_t>(node)->update(nullptr, false);
    iface::query<GraphEditor::i_shape_t>(node)->set_position(position);
    iface::set_string_value(iface::query<iface::i_unknown_map_t>(node), "name", name);
    return node;
}

void add_missing_plug_points(const iface::iptr<iface::i_unknown_t>& item)
{
    // containers may hold themselves (a stored graph can say anything): each is visited once
    std::set<iface::i_unknown_t*> visited;
    std::vector<iface::iptr<iface::i_unknown_t>> pending{item};
    while (!pending.empty()) {
        auto current = pending.back();
        pending.pop_back();
        // Identity is the i_unknown_t pointer got by query, since one object can be reached
        // through different interface pointers. Null entries are dropped first, and a failed
        // insert means the object was already handled.
        if (!current || !visited.insert(iface::query<iface::i_unknown_t>(current).get()).second)
            continue;
        // A core node is treated as a leaf: its plugs are handled and it is not searched as a
        // graph, even if it answers i_graph_t too.
        if (auto core_node = iface::query<quorvel::api::i_node1_t>(current)) {
            auto graph_node = iface::query<GraphEditor::i_node_t>(current);
            auto owner = iface::query<GraphEditor::i_item_t>(current);
            if (!graph_node || !owner)
                continue;
            for (const auto& entry : core_node->plugs()) {
                const std::int32_t index = entry.second->index();
                // Points are keyed by plug index. Skipping the taken ones keeps existing points,
                // with their edges, and makes a second call add nothing.
                if (graph_node->top_connection_points().count(index))
                    continue;
                iface::iptr<GraphEditor::i_connection_point_t> point;
                if (quorvel_plug_connection_point_t::create(nullptr, owner, entry.second,
                                                            GraphEditor::i_connection_point_t::iid, point.slot()))
                    graph_node->add_top_connection_point(point);
            }
        } else if (auto graph = iface::query<GraphEditor::i_graph_t>(current)) {
            for (const auto& node : graph->nodes())
                pending.push_back(node);
        }
    }
}

iface::iptr<GraphEditor::i_connection_point_t> find_plug_by_name(const iface::iptr<GraphEditor::i_node_t>& node,
                                                                 const std::string& plug_name)
{
    if (!node)
        return nullptr;
    for (const auto& entry : node->top_connection_points()) {
        // Points of other kinds, such as a container's ports, have no plug to compare and are
        // passed over even when their own name matches.
        auto plug_point = iface::query<i_quorvel_plug_connection_point_t>(entry.second);
        if (!plug_point)
            continue;
        auto plug = plug_point->plug();
        if (plug && plug->name() == plug_name)
            return entry.second;
    }
    return nullptr;
}

// Same search as find_plug_by_name, but returns the map key, which is the plug's index; -1 stands
// for a null node as well as for no match.
std::int32_t find_plug_index(const iface::iptr<GraphEditor::i_node_t>& node, const std::string& plug_name)
{
    if (!node)
        return -1;
    for (const auto& entry : node->top_connection_points()) {
        auto plug_point = iface::query<i_quorvel_plug_connection_point_t>(entry.second);
        auto plug = plug_point ? plug_point->plug() : nullptr;
        if (plug && plug->name() == plug_name)
            return entry.first;
    }
    return -1;
}

// Reads the core connections, so it does not depend on the editor having an edge. Just the first
// connection is asked: if that one lacks the interface the result is null, whatever later ones
// could answer.
iface::iptr<iface::i_unknown_t> get_connected_node_as(const iface::iptr<iface::i_unknown_t>& node,
                                                      const std::string& plug_name, const iface::guid_t& iid)
{
    auto core_node = iface::query<quorvel::api::i_node1_t>(node);
    if (!core_node)
        return nullptr;
    auto plug = core_node->find_plug(plug_name);
    if (!plug || plug->connections().empty())
        return nullptr;
    iface::iptr<iface::i_unknown_t> answer;
    (*plug->connections().begin())->query_interface(iid, answer.slot());
    return answer;
}

iface::iptr<GraphEditor::i_node_t> get_scene_node(const iface::iptr<GraphEditor::i_node_t>& renderer)
{
    return far_end_node(renderer, "scene");
}

iface::iptr<GraphEditor::i_node_t> get_camera_node(const iface::iptr<GraphEditor::i_node_t>& renderer)
{
    return far_end_node(renderer, "camera");
}

iface::iptr<GraphEditor::i_node_t> find_referencing_renderer(const iface::iptr<iface::i_unknown_t>& node)
{
    auto core_node = iface::query<quorvel::api::i_node1_t>(node);
    if (!core_node)
        return nullptr;
    // Owners are taken in dependents() order and the first renderer that also has an editor node
    // wins; a renderer without one is passed over and the search goes on.
    for (quorvel::api::i_plug1_t* plug : core_node->dependents()) {
        auto owner = plug->owner();
        if (!answers(owner, quorvel::api::iids::i_renderer_t))
            continue;
        if (auto graph_node = iface::query<GraphEditor::i_node_t>(owner))
            return graph_node;
    }
    return nullptr;
}

std::string get_node_display_name(const iface::iptr<iface::i_unknown_t>& item)
{
    // Plug points are settled here and do not fall through to the "name" entry below: without an
    // owner or a ui-name of string type the label is empty.
    if (auto plug_point = iface::query<i_quorvel_plug_connection_point_t>(item)) {
        auto plug = plug_point->plug();
        auto owner = plug ? plug->owner() : nullptr;
        if (!owner)
            return {};
        try {
            const iface::any_map& info = owner->plug_info(plug->name());
            auto found = info.find("ui-name");
            // any_cast to a reference throws on another type, so the type is compared first. The
            // handler below also turns an exception from plug_info() into an empty label.
            if (found != info.end() && found->second.type() == typeid(std::string))
                return boost::any_cast<const std::string&>(found->second);
        } catch (const std::exception&) {
        }
        return {};
    }
    if (auto map = iface::query<iface::i_unknown_map_t>(item))
        if (auto text = iface::query<iface::i_string_t>(map->get("name")))
            return text->str();
    return {};
}

item_set selection_focus_set(const item_set& items)
{
    node_set materials;
    for (const auto& item : items)
        collect_nodes_by_interface(iface::query<iface::i_unknown_t>(item), quorvel::api::iids::i_material_t, materials,
                                   true);
    // The set counts a material once however many selected containers lead to it. Zero or several
    // materials leave no single focus, and the selection is returned as it came.
    if (materials.size() == 1)
        return item_set{iface::query<GraphEditor::i_item_t>(*materials.begin())};
    return items;
}

vector2f selection_centroid(const item_set& items)
{
    vector2f sum{{0.0f, 0.0f}};
    int count = 0;
    for (const auto& item : items)
        if (auto shape = iface::query<GraphEditor::i_shape_t>(item)) {
            vec2_add_assign(sum, shape->position());
            ++count;
        }
    // Items without a shape are in neither the sum nor the count. Positions (0, 0) and (4, 2) sum
    // to (4, 2), times 1/2 gives (2, 1); with no shapes the division is skipped and the result is
    // (0, 0).
    if (count != 0)
        vec2_scale_assign(sum, 1.0f / static_cast<float>(count));
    return sum;
}

GraphEditor::box2f items_bounding_rect(const item_set& items)
{
    // Starts inside out, minimum at +infinity and maximum at -infinity, so the first extend() sets
    // all sides. With no shapes it is returned like that, and callers have to expect it.
    GraphEditor::box2f box;
    for (const auto& item : items)
        if (auto shape = iface::query<GraphEditor::i_shape_t>(item))
            box.extend(shape->bounds());
    return box;
}

void collect_nodes_by_interface(const iface::iptr<iface::i_unknown_t>& item, const iface::guid_t& iid, node_set& found,
                                bool descend)
{
    std::set<iface::i_unknown_t*> visited;
    std::vector<iface::iptr<iface::i_unknown_t>> pending{item};
    while (!pending.empty()) {
        auto current = pending.back();
        pending.pop_back();
        if (!current || !visited.insert(iface::query<iface::i_unknown_t>(current).get()).second)
            continue;
        // A match does not end the walk: a container that answers the interface is recorded and,
        // with `descend`, still searched. Results are added to whatever `found` already holds.
        if (answers(current, iid))
            if (auto node = iface::query<GraphEditor::i_node_t>(current))
                found.insert(node);
        if (!descend)
            continue;
        if (auto graph = iface::query<GraphEditor::i_graph_t>(current)) {
            // pushed in reverse so that the graph's node order is the visiting order
            for (auto node = graph->nodes().rbegin(); node != graph->nodes().rend(); ++node)
                pending.push_back(*node);
        }
    }
}

void collect_free_outputs(const item_set& items, point_set& found)
{
    for (const auto& item : items)
        if (auto node = iface::query<GraphEditor::i_node_t>(item))
            for (const auto& entry : node->bottom_connection_points())
                if (entry.second && entry.second->outer_edges().empty())
                    found.insert(entry.second);
}

void collect_linked_nodes(const iface::iptr<GraphEditor::i_connection_point_t>& point, item_set& found)
{
    if (!point)
        return;
    for (const auto& edge : point->outer_edges()) {
        auto from = edge->from_point();
        // Works from either end: if the point is the edge's source the other end is its target,
        // otherwise the source. Two edges to one node give one entry in the set.
        auto other = from == point ? edge->to_point() : from;
        if (auto owner = GraphEditor::owner_of(other))
            found.insert(owner);
    }
}

} // namespace dorevezuvi
