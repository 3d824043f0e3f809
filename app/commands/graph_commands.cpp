// Structural graph commands.
#include "app/commands/graph_commands.h"

#include <set>

#include "app/GraphEditor/commands.h"
#include "app/GraphEditor/edge.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/quorvel_node.h"

namespace dorevezuvi {

using iface::iptr;

namespace {

// Commands may be built without a controller. The null handler this gives is passed on to the edge
// and point commands too.
iface::i_event_handler_t* handler_of(command_host_t* controller)
{
    return controller ? controller->event_handler() : nullptr;
}

// Callers hand over a newly made event. It goes into `held` before the handler is looked up, so
// the raw pointer has an owner even when nobody is there to receive it.
void post_to(command_host_t* controller, iface::i_event_t* event)
{
    iptr<iface::i_event_t> held(event);
    if (auto* handler = handler_of(controller))
        handler->handle(held);
}

// What one editor connection means to the core: the ordered ends, the real points behind each, and
// the links that follow from them. A kind of 0 comes with empty sets and no pairs.
struct traced_t {
    connection_kind kind = 0;
    point_t source, destination;
    point_set sources, destinations;
    // (plug, node) for every traced pair
    std::vector<std::pair<iptr<quorvel::api::i_plug1_t>, iptr<quorvel::api::i_node1_t>>> pairs;
};

// Pairs every plug behind the destination with every node behind the source: 2 sources and 3 plugs
// give 6 pairs. The result reflects the editor edges at the time of the call, so commands trace
// again on redo and undo instead of keeping the pairs. Points with no plug or no node behind them
// add no pair.
traced_t trace_pair(const point_t& first, const point_t& second)
{
    traced_t traced;
    traced.kind = classify_connection(first, second, traced.source, traced.destination);
    if (traced.kind == 0)
        return traced;
    collect_sources(traced.source, traced.sources);
    collect_destinations(traced.destination, traced.destinations);
    for (const auto& destination : traced.destinations) {
        auto plug = iface::query<i_quorvel_plug_connection_point_t>(destination)->plug();
        if (!plug)
            continue;
        for (const auto& source : traced.sources)
            if (auto node = iface::query<i_quorvel_node_connection_point_t>(source)->node())
                traced.pairs.emplace_back(plug, node);
    }
    return traced;
}

// Goes through a recorded command rather than a direct call, so undoing the outer command brings
// back this edge together with its core links.
void disconnect_edge(command_host_t* controller, const iptr<GraphEditor::i_edge_t>& edge, recorded_commands_t& commands)
{
    commands.run(make_app_command<disconnect_command_t>(controller, edge->from_point(), edge->to_point()));
}

// Disconnects the first edge of `edges` until none is left.
void disconnect_all(command_host_t* controller, GraphEditor::edge_set& edges, recorded_commands_t& commands)
{
    // `edges` is the point's live set, which each disconnection shrinks; taking the first one anew
    // each round avoids iterating over a set that changes. If a round removes nothing, the throw
    // ends what would otherwise be an endless loop.
    while (!edges.empty()) {
        const std::size_t before = edges.size();
        disconnect_edge(controller, *edges.begin(), commands);
        if (edges.size() >= before)
            throw std::runtime_error("Edge not found");
    }
}

} // namespace

// --- delete node

delete_node_command_t::delete_node_command_t(command_host_t* controller, iptr<GraphEditor::i_node_t> node)
    : command_t(controller), node_(std::move(node))
{
}

// An empty record marks the first do: the edges are then disconnected and recorded, while a redo
// replays that record. A node without edges records nothing, so its redo takes the first path
// again, with no edges to cut. The node itself is removed after its edges, so no edge in the graph
// is left pointing at a node that is gone.
void delete_node_command_t::execute()
{
    const bool first_do = sub_commands_.empty();
    if (first_do) {
        try {
            // Only outer edges are cut. If the node is a container, the wiring inside belongs to
            // its own graph and stays with the node, which this command keeps for undo.
            for (const auto& entry : node_->top_connection_points())
                disconnect_all(controller(), entry.second->outer_edges(), sub_commands_);
            for (const auto& entry : node_->bottom_connection_points())
                disconnect_all(controller(), entry.second->outer_edges(), sub_commands_);
        } catch (...) {
            sub_commands_.rollback();
            throw;
        }
    } else {
        sub_commands_.replay();
    }
    auto graph = GraphEditor::owner_graph_of(node_);
    if (!graph || !graph->nodes().count(node_)) {
        // nothing half-done: the disconnections are taken back
        if (first_do)
            sub_commands_.rollback();
        else
            sub_commands_.undo();
        throw std::runtime_error("Node not found");
    }
    graph->remove_node(node_);
    post_to(controller(), new GraphEditor::node_removed_event_t(node_));
}

// Runs in the reverse order of the do: the node returns to its graph first, because the restored
// edges end at its points. If restoring them fails, the node is taken out again and the removal
// announced, so the graph is back as it was before the undo.
void delete_node_command_t::undo()
{
    // Relies on a removed node still naming the graph it came from; the command keeps no graph of
    // its own.
    auto graph = GraphEditor::owner_graph_of(node_);
    if (!graph)
        throw std::runtime_error("Adding null node");
    graph->add_node(node_);
    post_to(controller(), new GraphEditor::node_added_event_t(node_));
    try {
        sub_commands_.undo();
    } catch (...) {
        graph->remove_node(node_);
        post_to(controller(), new GraphEditor::node_removed_event_t(node_));
        throw;
    }
}

// --- delete connection point

delete_cp_command_t::delete_cp_command_t(command_host_t* controller, point_t point)
    : command_t(controller), point_(std::move(point))
{
}

// Unlike deleting a node, this cuts the inner edges too: a container's "In" or "Out" has edges on
// both sides, and neither may outlive the point.
void delete_cp_command_t::execute()
{
    const bool first_do = sub_commands_.empty();
    if (first_do) {
        try {
            disconnect_all(controller(), point_->outer_edges(), sub_commands_);
            disconnect_all(controller(), point_->inner_edges(), sub_commands_);
        } catch (...) {
            sub_commands_.rollback();
            throw;
        }
    } else {
        sub_commands_.replay();
    }
    auto node = GraphEditor::owner_node_of(point_);
    if (!node) {
        if (first_do)
            sub_commands_.rollback();
        else
            sub_commands_.undo();
        throw std::runtime_error("Node not found");
    }
    // The side is noted before the removal, since undo cannot ask the node about a point it no
    // longer holds.
    bottom_ = node->has_bottom_connection_point(point_);
    if (bottom_)
        node->remove_bottom_connection_point(point_);
    else
        node->remove_top_connection_point(point_);
    post_to(controller(), new GraphEditor::connection_point_removed_event_t(point_));
}

// Puts the point back on the side noted by the do, then restores its edges, which need the point
// in place. A failure there removes the point again before the error goes on.
void delete_cp_command_t::undo()
{
    auto node = GraphEditor::owner_node_of(point_);
    if (!node)
        throw std::runtime_error("Node not found");
    if (bottom_)
        node->add_bottom_connection_point(point_);
    else
        node->add_top_connection_point(point_);
    post_to(controller(), new GraphEditor::connection_point_added_event_t(point_));
    try {
        sub_commands_.undo();
    } catch (...) {
        if (bottom_)
            node->remove_bottom_connection_point(point_);
        else
            node->remove_top_connection_point(point_);
        post_to(controller(), new GraphEditor::connection_point_removed_event_t(point_));
        throw;
    }
}

// --- connect

connect_command_t::connect_command_t(command_host_t* controller, point_t first, point_t second)
    : command_t(controller), first_(std::move(first)), second_(std::move(second))
{
}

// Works in three steps: check every pair, change the core, then change the editor through recorded
// commands. The checks change nothing, so a refusal needs no clean-up. Later failures are undone
// by hand for the core and through the record for the editor.
void connect_command_t::execute()
{
    const traced_t traced = trace_pair(first_, second_);
    if (traced.kind == 0)
        throw std::runtime_error("These points cannot be connected");
    // the whole connection or nothing
    for (const auto& [plug, node] : traced.pairs) {
        auto owner = plug->owner();
        // A pair already linked in the core passes without asking `can_connect`. This happens when
        // a node already feeds the plug by another route, and the new edge then adds no core link.
        if (!owner || (!plug->connections().count(node) && !owner->can_connect(plug, node)))
            throw std::runtime_error("The connection was refused: \"" + plug->name() + "\" does not take this node");
    }
    const bool first_do = sub_commands_.empty();
    // the core's connections as this do changes them, to be put back should the rest fail
    std::vector<std::pair<iptr<quorvel::api::i_plug1_t>, iptr<quorvel::api::i_node1_t>>> made, dropped;
    for (const auto& [plug, node] : traced.pairs) {
        auto owner = plug->owner();
        // A single-connection plug that holds another node has to let go of it first. With `a` in
        // the plug and `b` coming, `a` goes to `dropped` for a failure of this run, and on the
        // first do also to `replaced_` for undo. A redo does not add to `replaced_`, or it would
        // grow with each round.
        if (!plug->is_multiple() && !plug->connections().empty() && !plug->connections().count(node)) {
            auto old = *plug->connections().begin();
            if (first_do)
                replaced_.emplace_back(plug, old);
            owner->disconnect(plug, old);
            dropped.emplace_back(plug, old);
        }
        // Only links that were really made enter `made`, so putting things back after a failure
        // never cuts a link that was there before.
        if (!plug->connections().count(node)) {
            owner->connect(plug, node);
            made.emplace_back(plug, node);
        }
    }
    try {
        if (first_do) {
            iptr<GraphEditor::i_edge_t> edge;
            // The edge belongs to the graph that holds both ends as seen by this kind: for "In" to
            // a plug inside, that is the container's graph, not the one around it.
            auto graph = connection_graph(traced.source, traced.destination);
            GraphEditor::edge_t::create(nullptr, iface::query<GraphEditor::i_item_t>(graph), traced.source,
                                        traced.destination, GraphEditor::i_edge_t::iid, edge.slot());
            sub_commands_.run(GraphEditor::make_command<GraphEditor::add_edge_command_t>(handler_of(controller()), edge));
            // The plugs of a node may differ once something is connected, so its input points are
            // brought in step after the edge is in. This goes into the same record and is undone
            // with the edge.
            refresh_plug_points_undoable(controller(), traced.destinations, sub_commands_);
        } else {
            sub_commands_.replay();
        }
    } catch (...) {
        if (first_do) {
            sub_commands_.rollback();
            replaced_.clear();
        }
        // New links are cut before old ones return, because a single-connection plug must be empty
        // to take its old node back: with `b` made over `a`, `b` goes first, then `a` comes back.
        // Both lists are walked from the end, newest change first.
        for (auto pair = made.rbegin(); pair != made.rend(); ++pair)
            pair->first->owner()->disconnect(pair->first, pair->second);
        for (auto pair = dropped.rbegin(); pair != dropped.rend(); ++pair)
            pair->first->owner()->connect(pair->first, pair->second);
        throw;
    }
}

// The editor goes back first. That removes the edge and restores the input points as they were
// when `execute` traced, so tracing again finds the same pairs to disconnect.
void connect_command_t::undo()
{
    sub_commands_.undo();
    const traced_t again = trace_pair(first_, second_);
    for (const auto& [plug, node] : again.pairs)
        if (auto owner = plug->owner())
            owner->disconnect(plug, node);
    // what the single-connection plugs had before is theirs again
    for (const auto& [plug, old] : replaced_)
        if (auto owner = plug->owner())
            if (plug->connections().empty() || plug->is_multiple())
                owner->connect(plug, old);
}

// --- safe connect

safe_connect_command_t::safe_connect_command_t(command_host_t* controller, point_t first, point_t second)
    : command_t(controller), first_(std::move(first)), second_(std::move(second))
{
}

// Differs from a plain connect in how the old source leaves. The destination's edges are removed
// by recorded disconnections before connecting, so no edge is left standing for a link the core
// has dropped. All of it sits in one record, which redo replays whole.
void safe_connect_command_t::execute()
{
    if (!sub_commands_.empty()) {
        sub_commands_.replay();
        return;
    }
    const traced_t traced = trace_pair(first_, second_);
    // One single-connection plug anywhere behind the destination is enough. An "In" that leads to
    // one such plug and two multiple ones counts as single, and all edges into that "In" are
    // replaced.
    bool single = false;
    for (const auto& destination : traced.destinations) {
        auto plug = iface::query<i_quorvel_plug_connection_point_t>(destination)->plug();
        single = single || (plug && !plug->is_multiple());
    }
    try {
        if (single) {
            // the destination's own edges go as recorded disconnections, which give the old sources back on undo
            auto node = GraphEditor::owner_node_of(traced.destination);
            // Picks the side on which the destination is fed. A container's "Out" is a bottom
            // point and is fed from inside, through inner edges; its outer edges lead onward and
            // must stay. A plug point or an "In" is fed through outer edges.
            const bool output = node && node->has_bottom_connection_point(traced.destination);
            disconnect_all(controller(), output ? traced.destination->inner_edges() : traced.destination->outer_edges(),
                           sub_commands_);
        }
        sub_commands_.run(make_app_command<connect_command_t>(controller(), first_, second_));
    } catch (...) {
        // a refused connection gives the old ones back
        sub_commands_.rollback();
        throw;
    }
}

void safe_connect_command_t::undo() { sub_commands_.undo(); }

// --- disconnect

disconnect_command_t::disconnect_command_t(command_host_t* controller, point_t first, point_t second)
    : command_t(controller), first_(std::move(first)), second_(std::move(second))
{
}

// Cuts the core links first, then removes the editor edge and refreshes the plug points. A redo
// traces the core links anew but replays the editor part, which already knows its edge.
void disconnect_command_t::execute()
{
    const traced_t traced = trace_pair(first_, second_);
    const bool first_do = sub_commands_.empty();
    iptr<GraphEditor::i_edge_t> edge;
    if (first_do) {
        edge = find_connection_edge(traced.kind, traced.source, traced.destination);
        if (!edge)
            throw std::runtime_error("Edge not found"); // before anything changed
    }
    std::vector<std::pair<iptr<quorvel::api::i_plug1_t>, iptr<quorvel::api::i_node1_t>>> dropped;
    // Only links present in the core are cut and noted, so a failure gives back exactly what this
    // run took away.
    for (const auto& [plug, node] : traced.pairs)
        if (plug->connections().count(node)) {
            plug->owner()->disconnect(plug, node);
            dropped.emplace_back(plug, node);
        }
    try {
        if (first_do) {
            sub_commands_.run(GraphEditor::make_command<GraphEditor::remove_edge_command_t>(handler_of(controller()), edge));
            refresh_plug_points_undoable(controller(), traced.destinations, sub_commands_);
        } else {
            sub_commands_.replay();
        }
    } catch (...) {
        if (first_do)
            sub_commands_.rollback();
        for (auto pair = dropped.rbegin(); pair != dropped.rend(); ++pair)
            pair->first->owner()->connect(pair->first, pair->second);
        throw;
    }
}

// The editor part is undone first, because tracing needs the plug points that the refresh may have
// removed. Each traced pair is then linked in the core again.
void disconnect_command_t::undo()
{
    sub_commands_.undo();
    const traced_t traced = trace_pair(first_, second_);
    for (const auto& [plug, node] : traced.pairs) {
        auto owner = plug->owner();
        // A single-connection plug may hold another node by now; it has to leave before the old
        // one can return.
        if (!plug->is_multiple() && !plug->connections().empty())
            owner->disconnect(plug, *plug->connections().begin());
        owner->connect(plug, node);
    }
}

// --- selection

selection_change_command_t::selection_change_command_t(command_host_t* controller, GraphEditor::item_set current,
                                                       GraphEditor::item_set next)
    : command_t(controller), old_(std::move(current)), new_(std::move(next))
{
}

// The controller's selection is set before the event is posted, so a handler that asks the
// controller sees the new items. Without a controller neither step has an effect.
void selection_change_command_t::apply(const GraphEditor::item_set& items)
{
    if (controller())
        controller()->set_selection(items);
    post_to(controller(), new GraphEditor::selection_changed_event_t(items));
}

// --- plug points

namespace {

// The outermost open gathering of this thread, or null.
thread_local deferred_refresh_t* open_gathering = nullptr;

} // namespace

// While one gathering is open on the thread, further ones stay inner: they do not replace it, and
// points keep going to the outermost.
deferred_refresh_t::deferred_refresh_t()
{
    if (!open_gathering) {
        open_gathering = this;
        outermost_ = true;
    }
}

// Clears the thread's pointer if `run` was not reached, for example after an exception; otherwise
// the next refresh would write into a destroyed object. Points gathered until then are dropped
// without a repair.
deferred_refresh_t::~deferred_refresh_t()
{
    if (outermost_ && open_gathering == this)
        open_gathering = nullptr;
}

// Makes the one repair for all gathered points and records it in `commands`. It does nothing for
// an inner gathering, and nothing on a second call, since the first has already closed the
// gathering.
void deferred_refresh_t::run(command_host_t* controller, recorded_commands_t& commands)
{
    if (!outermost_ || open_gathering != this)
        return;
    // Must come before the refresh below, which would otherwise see an open gathering and put the
    // points straight back into it instead of repairing.
    open_gathering = nullptr;
    const point_set points = std::move(points_);
    // A moved-from set is valid but its content is not specified, so it is emptied explicitly.
    points_.clear();
    refresh_plug_points_undoable(controller, points, commands);
}

// With a gathering open, the points are only stored and `commands` stays untouched; the repair is
// recorded later, in the record given to `run`. Points named twice are kept once: {p, q} and then
// {q, r} leave three.
void refresh_plug_points_undoable(command_host_t* controller, const point_set& points, recorded_commands_t& commands)
{
    if (open_gathering) {
        open_gathering->points_.insert(points.begin(), points.end());
        return;
    }
    repair_plug_points(
        points,
        [&](const iptr<GraphEditor::i_node_t>&, const point_t& stale) {
            // The repair looks for the next stale point after this call, so the point has to be
            // gone when it returns. Deleting it also disconnects its edges, and each of those
            // disconnections asks for a refresh of its own.
            commands.run(make_app_command<delete_cp_command_t>(controller, stale));
        },
        [&](const point_t& fresh) {
            commands.run(GraphEditor::make_command<GraphEditor::add_cp_command_t>(handler_of(controller), fresh, true));
        });
}

} // namespace dorevezuvi
