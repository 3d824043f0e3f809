// Connections across the editor's model and the core's.
#include "app/commands/connections.h"

#include <functional>
#include <set>
#include <stdexcept>
#include <vector>

#include "app/GraphEditor/connection_point.h"
#include "app/GraphEditor/edge.h"
#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/quorvel_node.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi {

using GraphEditor::i_connection_point_t;
using iface::iptr;

namespace {

// A point counts as an output when it answers the node interface and as a plug when it answers the
// plug interface. A point that answers neither is handled as a container's port.
bool is_output(const iptr<i_connection_point_t>& point)
{
    return static_cast<bool>(iface::query<i_quorvel_node_connection_point_t>(point));
}

bool is_plug(const iptr<i_connection_point_t>& point)
{
    return static_cast<bool>(iface::query<i_quorvel_plug_connection_point_t>(point));
}

// The identity of an object, to compare items reached through different interfaces.
template <class T>
iface::i_unknown_t* identity_of(const iptr<T>& object)
{
    // A null object gives a null identity, so two null handles compare equal. Callers that need a
    // real match must test one side for null first. The raw pointer serves only for comparison,
    // not to hold the object.
    return object ? iface::query<iface::i_unknown_t>(object).get() : nullptr;
}

// Which side a point is on is not stored here but asked of the node that owns it, so a point
// without an owner node is on neither side.
bool is_bottom(const iptr<i_connection_point_t>& point)
{
    auto node = GraphEditor::owner_node_of(point);
    return node && node->has_bottom_connection_point(point);
}

bool is_top(const iptr<i_connection_point_t>& point)
{
    auto node = GraphEditor::owner_node_of(point);
    return node && node->has_top_connection_point(point);
}

// Follows container points; `visited` keeps a loop of container points from being walked forever.
void trace(const iptr<i_connection_point_t>& point, point_set& found, bool sources, std::set<iface::i_unknown_t*>& visited)
{
    // Null points and points seen before both end the walk. The insert marks the point and tests
    // it in one step.
    if (!point || !visited.insert(identity_of(point)).second)
        return;
    // Plugs and outputs are the ends of a walk. Each is recorded only when it lies in the
    // direction asked for, so collecting sources from a plug point itself finds nothing.
    if (is_plug(point)) {
        if (!sources)
            found.insert(point);
        return;
    }
    if (is_output(point)) {
        if (sources)
            found.insert(point);
        return;
    }
    // a container's port: "In" is a top point, "Out" a bottom point
    const bool top = is_top(point);
    const bool bottom = !top && is_bottom(point);
    if (!top && !bottom)
        return;
    // Which edge set leads onward depends on side and direction. Towards the sources, an In port
    // is left by its outer edges and an Out port by its inner ones; towards the destinations it is
    // the reverse. Example: the sources of a container's Out are found by going inside, to the
    // from-points of the edges that end there.
    const GraphEditor::edge_set& edges =
        sources ? (top ? point->outer_edges() : point->inner_edges()) : (top ? point->inner_edges() : point->outer_edges());
    for (const auto& edge : edges)
        trace(sources ? edge->from_point() : edge->to_point(), found, sources, visited);
}

iptr<GraphEditor::i_graph_t> graph_of(const iptr<GraphEditor::i_node_t>& node) { return GraphEditor::owner_graph_of(node); }

// Every (plug, node) pair behind an ordered pair of ends.
struct pair_t {
    iptr<quorvel::api::i_plug1_t> plug;
    iptr<quorvel::api::i_node1_t> node;
};

// Expects sources that are all output points and destinations that are all plug points, as trace
// collects them, because the queried interfaces are used without a null check. Points with no plug
// or node behind them are skipped. Two sources and three plugs give six pairs, grouped by plug; an
// empty set on either side gives none.
std::vector<pair_t> traced_pairs(const point_set& sources, const point_set& destinations)
{
    std::vector<pair_t> pairs;
    for (const auto& destination : destinations) {
        auto plug = iface::query<i_quorvel_plug_connection_point_t>(destination)->plug();
        if (!plug)
            continue;
        for (const auto& source : sources)
            if (auto node = iface::query<i_quorvel_node_connection_point_t>(source)->node())
                pairs.push_back({plug, node});
    }
    return pairs;
}

// The edge set of `end` that holds edges of graph `graph`: inner when the end is the graph's own port.
GraphEditor::edge_set& edge_set_for(const iptr<i_connection_point_t>& end, const iptr<GraphEditor::i_graph_t>& graph)
{
    // Example: an edge from a container's In to a plug inside belongs to the container's graph.
    // The In port is owned by that graph, so its inner set is used; the plug's owner is a node
    // within it, so its outer set is used.
    return identity_of(GraphEditor::owner_of(end)) == identity_of(graph) ? end->inner_edges() : end->outer_edges();
}

// Ports on one side all get the same name, so only the index tells them apart. The indices start
// at 0 on each side separately.
void make_port(const iptr<GraphEditor::i_node_t>& container, int index, bool top)
{
    iptr<i_connection_point_t> point;
    GraphEditor::connection_point_t::create(nullptr, iface::query<GraphEditor::i_item_t>(container), index,
                                            i_connection_point_t::iid, point.slot());
    iface::set_string_value(iface::query<iface::i_unknown_map_t>(point), "name", top ? "In" : "Out");
    if (top)
        container->add_top_connection_point(point);
    else
        container->add_bottom_connection_point(point);
}

} // namespace

// The new container has the parent as its owner but is not yet among the parent's nodes;
// attach_node_to_graph does that as a separate step. Returns null when creation fails, and a count
// of zero leaves that side without ports.
iptr<GraphEditor::i_node_t> make_container_node(const iptr<GraphEditor::i_graph_t>& parent, const std::string& name,
                                                const vector2f& position, int out_count, int in_count)
{
    iptr<GraphEditor::i_node_t> container;
    if (!GraphEditor::graph_t::create(nullptr, iface::query<GraphEditor::i_item_t>(parent), GraphEditor::i_node_t::iid,
                                      container.slot()))
        return nullptr;
    for (int i = 0; i < in_count; ++i)
        make_port(container, i, true);
    for (int i = 0; i < out_count; ++i)
        make_port(container, i, false);
    iface::query<GraphEditor::i_shape_t>(container)->set_position(position);
    iface::set_string_value(iface::query<iface::i_unknown_map_t>(container), "name", name);
    return container;
}

// Relies on the owner given at creation to find the graph. A node without an owner graph is left
// as it is.
void attach_node_to_graph(const iptr<GraphEditor::i_node_t>& node)
{
    if (auto graph = GraphEditor::owner_graph_of(node))
        graph->add_node(node);
}

// Takes the two ends in either order and hands them back ordered by data flow. 0 means no
// connection is possible, and then source and destination are not written. 1 is output to plug. 2
// to 4 join neighbours: output to port, port to plug, port to port. 5 and 6 run from an inner
// output or inner port to the enclosing Out. 7 joins a container's own In to its Out. 8 and 9 run
// from a container's In to an inner plug or port. find_connection_edge depends on this numbering.
connection_kind classify_connection(const iptr<i_connection_point_t>& a, const iptr<i_connection_point_t>& b,
                                    iptr<i_connection_point_t>& source, iptr<i_connection_point_t>& destination)
{
    if (!a || !b)
        return 0;
    // This pair is settled by the points' interfaces alone, with no look at where the nodes sit.
    // connect_points leaves that to connection_graph, which gives null when the owners are not
    // related.
    if (is_output(a) && is_plug(b)) {
        source = a, destination = b;
        return 1;
    }
    if (is_plug(a) && is_output(b)) {
        source = b, destination = a;
        return 1;
    }
    auto node_a = GraphEditor::owner_node_of(a), node_b = GraphEditor::owner_node_of(b);
    if (!node_a || !node_b)
        return 0;
    auto graph_a = graph_of(node_a), graph_b = graph_of(node_b);
    const bool bottom_a = node_a->has_bottom_connection_point(a), top_a = node_a->has_top_connection_point(a);
    const bool bottom_b = node_b->has_bottom_connection_point(b), top_b = node_b->has_top_connection_point(b);

    const bool a_is_container_of_b = graph_b && identity_of(node_a) == identity_of(graph_b);
    const bool b_is_container_of_a = graph_a && identity_of(node_b) == identity_of(graph_a);
    // Crossing a container's border keeps the side: an inner bottom point meets the container's
    // bottom point, and an inner top point meets its top point.
    if ((a_is_container_of_b || b_is_container_of_a) && ((bottom_a && bottom_b) || (top_a && top_b))) {
        if (bottom_a) {
            // the inner point first
            auto first = a_is_container_of_b ? b : a, second = a_is_container_of_b ? a : b;
            source = first, destination = second;
            return is_output(first) ? 5 : 6;
        }
        // the container's point first
        auto first = b_is_container_of_a ? b : a, second = b_is_container_of_a ? a : b;
        source = first, destination = second;
        return is_plug(second) ? 8 : 9;
    }
    // Inside the container the roles turn round: its In is where data starts and its Out is where
    // it ends, so the top point becomes the source.
    if (identity_of(node_a) == identity_of(node_b) && ((top_a && bottom_b) || (bottom_a && top_b))) {
        source = top_a ? a : b, destination = top_a ? b : a;
        return 7;
    }
    // The null test on graph_a matters, since two nodes without a graph would both have a null
    // identity and pass as neighbours.
    if (graph_a && identity_of(graph_a) == identity_of(graph_b) && ((bottom_a && top_b) || (top_a && bottom_b))) {
        auto first = bottom_a ? a : b, second = bottom_a ? b : a;
        source = first, destination = second;
        if (is_output(first))
            return 2;
        return is_plug(second) ? 3 : 4;
    }
    return 0;
}

void collect_sources(const iptr<i_connection_point_t>& point, point_set& found)
{
    std::set<iface::i_unknown_t*> visited;
    trace(point, found, true, visited);
}

void collect_destinations(const iptr<i_connection_point_t>& point, point_set& found)
{
    std::set<iface::i_unknown_t*> visited;
    trace(point, found, false, visited);
}

// Adds the sources of all the node's bottom points to what `found` already holds; the set is not
// cleared first.
void collect_node_sources(const iptr<GraphEditor::i_node_t>& node, point_set& found)
{
    if (!node)
        return;
    for (const auto& entry : node->bottom_connection_points())
        collect_sources(entry.second, found);
}

// Finds the graph that holds the edge between two ordered ends. When one owner contains the other,
// or both ends are ports of one container, it is that container; for neighbours it is the graph
// they share. Any other placing gives null, which makes connect_points refuse.
iptr<GraphEditor::i_graph_t> connection_graph(const iptr<i_connection_point_t>& source,
                                              const iptr<i_connection_point_t>& destination)
{
    auto source_owner = GraphEditor::owner_node_of(source), destination_owner = GraphEditor::owner_node_of(destination);
    if (!source_owner || !destination_owner)
        return nullptr;
    auto source_graph = graph_of(source_owner), destination_graph = graph_of(destination_owner);
    if (destination_graph && identity_of(source_owner) == identity_of(destination_graph))
        return iface::query<GraphEditor::i_graph_t>(source_owner);
    if (source_graph && identity_of(source_graph) == identity_of(destination_owner))
        return iface::query<GraphEditor::i_graph_t>(destination_owner);
    if (identity_of(source_owner) == identity_of(destination_owner))
        return iface::query<GraphEditor::i_graph_t>(source_owner);
    if (source_graph && identity_of(source_graph) == identity_of(destination_graph))
        return source_graph;
    return nullptr;
}

iptr<GraphEditor::i_edge_t> find_connection_edge(connection_kind kind, const iptr<i_connection_point_t>& source,
                                                 const iptr<i_connection_point_t>& destination)
{
    if (kind < 1 || kind > 9 || !source || !destination)
        return nullptr;
    // Kinds 7 to 9 start at a container's own In and kinds 5 to 7 end at its own Out, and those
    // ends keep the edge in their inner set. For kind 8 this means the source's inner and the
    // destination's outer edges; for kind 7 both are inner. It must agree with edge_set_for, which
    // chose the sets when the edge was added.
    const bool source_inner = kind >= 7, destination_inner = kind >= 5 && kind <= 7;
    const GraphEditor::edge_set& from = source_inner ? source->inner_edges() : source->outer_edges();
    const GraphEditor::edge_set& to = destination_inner ? destination->inner_edges() : destination->outer_edges();
    for (const auto& edge : from)
        if (to.count(edge))
            return edge;
    return nullptr;
}

// Makes the core connections first and the visible edge last. Since ends may be container ports,
// one edge can stand for many core connections or for none: linking two empty containers yields no
// pairs, yet the edge is still made, and later connections trace through it.
bool connect_points(app_manager_t* controller, const iptr<i_connection_point_t>& a, const iptr<i_connection_point_t>& b)
{
    iptr<i_connection_point_t> source, destination;
    if (classify_connection(a, b, source, destination) == 0)
        return false;
    auto graph = connection_graph(source, destination);
    if (!graph)
        return false;
    point_set sources, destinations;
    collect_sources(source, sources);
    collect_destinations(destination, destinations);
    const auto pairs = traced_pairs(sources, destinations);
    // the whole connection or nothing: every pair is checked before the first is made
    for (const pair_t& pair : pairs) {
        auto owner = pair.plug->owner();
        if (!owner || !owner->can_connect(pair.plug, pair.node))
            return false;
    }
    for (const pair_t& pair : pairs) {
        auto owner = pair.plug->owner();
        // A plug that takes a single connection must give up its old one before the new one is
        // made. The old source is copied out first, because the steps below change the set it is
        // read from.
        if (!pair.plug->is_multiple() && !pair.plug->connections().empty()) {
            const auto old_source = *pair.plug->connections().begin();
            // the edges at this very plug point that show the old connection go with it; the point is found
            // by the plug's index, since several plugs may share a name (an instance's "material" inputs)
            iptr<i_connection_point_t> plug_point;
            if (auto owner_node = iface::query<GraphEditor::i_node_t>(owner)) {
                auto found = owner_node->top_connection_points().find(pair.plug->index());
                if (found != owner_node->top_connection_points().end())
                    plug_point = found->second;
            }
            // Edges are gathered first and cut afterwards, since disconnect_points erases from the
            // very set walked here. Each edge is traced back to its outputs because the old source
            // may lie behind a container's port.
            std::vector<iptr<GraphEditor::i_edge_t>> old_edges;
            if (plug_point)
                for (const auto& edge : plug_point->outer_edges()) {
                    point_set behind;
                    collect_sources(edge->from_point(), behind);
                    for (const auto& output : behind)
                        if (iface::query<i_quorvel_node_connection_point_t>(output)->node() == old_source)
                            old_edges.push_back(edge);
                }
            for (const auto& edge : old_edges)
                disconnect_points(controller, edge->from_point(), edge->to_point());
            // Cutting the edges may already have removed the core connection, so the set is tested
            // again. If no edge showed it, it is removed here directly.
            if (!pair.plug->connections().empty())
                owner->disconnect(pair.plug, *pair.plug->connections().begin());
        }
        owner->connect(pair.plug, pair.node);
    }
    refresh_plug_points(controller, destinations);
    iptr<GraphEditor::i_edge_t> edge;
    GraphEditor::edge_t::create(nullptr, iface::query<GraphEditor::i_item_t>(graph), source, destination,
                                GraphEditor::i_edge_t::iid, edge.slot());
    // The edge has to be in both ends' sets as well as in the graph: tracing follows the ends'
    // sets, and find_connection_edge looks for an edge common to both.
    edge_set_for(source, graph).insert(edge);
    edge_set_for(destination, graph).insert(edge);
    graph->add_edge(edge);
    return true;
}

// Accepts the ends in either order and does nothing if they cannot form a connection. Core
// connections are removed even when no edge is found between the points.
void disconnect_points(app_manager_t* controller, const iptr<i_connection_point_t>& a, const iptr<i_connection_point_t>& b)
{
    iptr<i_connection_point_t> source, destination;
    const connection_kind kind = classify_connection(a, b, source, destination);
    if (kind == 0)
        return;
    // Both ends are traced while the edge is still in place, and the plug points found are kept
    // for the refresh at the end.
    point_set sources, destinations;
    collect_sources(source, sources);
    collect_destinations(destination, destinations);
    for (const pair_t& pair : traced_pairs(sources, destinations))
        if (auto owner = pair.plug->owner())
            owner->disconnect(pair.plug, pair.node);
    if (auto edge = find_connection_edge(kind, source, destination)) {
        auto graph = GraphEditor::owner_graph_of(edge);
        edge_set_for(source, graph).erase(edge);
        edge_set_for(destination, graph).erase(edge);
        if (graph && graph->edges().count(edge))
            graph->remove_edge(edge);
    }
    refresh_plug_points(controller, destinations);
}

// Brings the top points of each plug's owner in line with its plugs, matching by index. With plugs
// 0, 1, 3 and points 0, 1, 2, point 2 goes to remove_stale and a new point for plug 3 goes to
// add_fresh. The callbacks make the actual change, so callers decide how it is done. Points
// without a plug or an owner are skipped.
void repair_plug_points(const point_set& points,
                        const std::function<void(const iptr<GraphEditor::i_node_t>&, const point_t&)>& remove_stale,
                        const std::function<void(const point_t&)>& add_fresh)
{
    for (const auto& point : points) {
        auto plug_point = iface::query<i_quorvel_plug_connection_point_t>(point);
        auto plug = plug_point ? plug_point->plug() : nullptr;
        auto owner = plug ? plug->owner() : nullptr;
        if (!owner)
            continue;
        // The owner is updated before its plugs are read, so the comparison uses the plugs as they
        // stand after the update.
        owner->update(nullptr, false);
        auto node = iface::query<GraphEditor::i_node_t>(owner);
        auto item = iface::query<GraphEditor::i_item_t>(owner);
        if (!node || !item)
            continue;
        std::set<std::int32_t> plug_indices;
        for (const auto& entry : owner->plugs())
            plug_indices.insert(entry.second->index());
        // after each removal the walk starts again from the first point
        for (bool removed = true; removed;) {
            removed = false;
            for (const auto& entry : node->top_connection_points())
                if (!plug_indices.count(entry.second->index())) {
                    // A copy of the handle, not a reference into the map: remove_stale takes the
                    // entry out, and the point is still needed for the check after it.
                    const point_t stale = entry.second;
                    remove_stale(node, stale);
                    // remove_stale must really remove the point. Otherwise the restarted walk
                    // would meet the same point again and never end.
                    if (node->has_top_connection_point(stale) || node->has_bottom_connection_point(stale))
                        throw std::logic_error("a stale input point was left in place");
                    removed = true;
                    // The removal changed the map being walked, so the iteration cannot go on from
                    // here.
                    break;
                }
        }
        for (const auto& entry : owner->plugs()) {
            if (node->top_connection_points().count(entry.second->index()))
                continue;
            point_t fresh;
            if (quorvel_plug_connection_point_t::create(nullptr, item, entry.second, i_connection_point_t::iid,
                                                        fresh.slot()))
                add_fresh(fresh);
        }
    }
}

// Applies the repair directly to the model. It and disconnect_points call each other: cutting a
// stale point's edges refreshes the plug points behind those edges in turn.
void refresh_plug_points(app_manager_t* controller, const point_set& points)
{
    repair_plug_points(
        points,
        [controller](const iptr<GraphEditor::i_node_t>& node, const point_t& stale) {
            // its edges go first, then the point itself
            for (const auto* edges : {&stale->outer_edges(), &stale->inner_edges()}) {
                // Works on a copy because disconnect_points erases edges from the point's own
                // sets.
                const std::vector<iptr<GraphEditor::i_edge_t>> copy(edges->begin(), edges->end());
                for (const auto& edge : copy)
                    disconnect_points(controller, edge->from_point(), edge->to_point());
            }
            if (node->has_bottom_connection_point(stale))
                node->remove_bottom_connection_point(stale);
            else
                node->remove_top_connection_point(stale);
        },
        [](const point_t& fresh) { GraphEditor::owner_node_of(fresh)->add_top_connection_point(fresh); });
}

// Adds to `found` the item's bottom points that could feed the plug, judging a container's port by
// the outputs traced behind it. Nothing is added if the item is not a node or the point has no
// plug.
void collect_compatible_outputs(const iptr<iface::i_unknown_t>& item, const iptr<i_connection_point_t>& plug_point,
                                point_set& found)
{
    auto node = iface::query<GraphEditor::i_node_t>(item);
    auto plug_side = iface::query<i_quorvel_plug_connection_point_t>(plug_point);
    auto plug = plug_side ? plug_side->plug() : nullptr;
    if (!node || !plug)
        return;
    const iface::guid_set& accepted = plug->accepted_interfaces();
    for (const auto& entry : node->bottom_connection_points()) {
        point_set sources;
        collect_sources(entry.second, sources);
        // A port with several outputs behind it would bring several connections at once, which a
        // single-connection plug cannot hold.
        if (!plug->is_multiple() && sources.size() > 1)
            continue;
        // Starts as true, so a port with no outputs behind it counts as compatible.
        bool supported = true;
        for (const auto& source : sources) {
            auto node_side = iface::query<i_quorvel_node_connection_point_t>(source);
            auto core_node = node_side ? node_side->node() : nullptr;
            if (!core_node)
                continue;
            const iface::guid_set& offered = core_node->supported_interfaces();
            // Every accepted interface must be offered by every source. If the plug lists A and B
            // and one source offers only A, the whole point is left out.
            for (const auto& id : accepted)
                if (!offered.count(id))
                    supported = false;
        }
        if (supported)
            found.insert(entry.second);
    }
}

} // namespace dorevezuvi
