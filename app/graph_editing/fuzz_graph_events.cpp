// Byte-decoded sequences of the canvas's requests through the controller's event reactions on a small
// project of core nodes. Whatever the sequence: no crash, the editor's edges and the core's connections
// stay alike, and undoing every step restores the project as it started.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/registry.h"
#include "app/commands/quorvel_node.h"
#include "app/graph_editing/graph_answers.h"
#include "app/graph_editing/recording_controller.h"
#include "core/api/ids.h"
#include "object_model/object_factory.h"


namespace {

using namespace dorevezuvi;
using testing::controller_t;
using iface::iptr;
namespace api = quorvel::api;
using node_ptr = iptr<GraphEditor::i_node_t>;

// What the core costs once and the runs share: the core itself and the registry that makes both
// wrapper nodes and editor objects.
struct engine_t {
    iptr<api::i_quorvel_t> root;
    iptr<iface::i_object_factory_t> chain;
};

// Built on the first call and reused by later ones. The object is never deleted, so no destructor
// of the core runs at program exit.
const engine_t& engine()
{
    static engine_t* made = [] {
        auto* e = new engine_t; // the core outlives every run
        quorvel_create(&e->root);
        // One registry over two factories, so core classes and editor classes are made through the
        // same object. The core has to exist first, because its own factory goes into the list.
        iface::multi_object_factory_t::create(nullptr, {e->root->object_factory(), GraphEditor::create_graph_editor_factory()},
                                              iface::i_object_factory_t::iid, e->chain.slot());
        register_wrapper_classes(*e->chain);
        return e;
    }();
    return *made;
}

// Reads the input a byte at a time; zeros once it is used up.
struct reader_t {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    // Past the end this returns 0 without moving on, so a request cut short still gets complete
    // arguments: a missing mask picks nothing and a missing index picks element 0.
    unsigned next() { return at < size ? data[at++] : 0u; }
};

// Built anew for each input. The two vectors hold references that keep deleted nodes and their
// points alive, so later bytes can still name them and no address in a snapshot is reused by
// another node.
struct project_t {
    controller_t controller;
    iptr<GraphEditor::i_graph_t> root, group;
    std::vector<node_ptr> nodes; // every node ever in the project
    std::vector<point_t> points;

    project_t()
    {
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, root.slot());
        controller.engine = engine().root;
        controller.registry = engine().chain;
        controller.top = root;
        group = iface::query<GraphEditor::i_graph_t>(make_container_node(root, "group", vector2f{{0, 0}}, 1, 1));
        attach_node_to_graph(iface::query<GraphEditor::i_node_t>(group));
        nodes.push_back(iface::query<GraphEditor::i_node_t>(group));
        // The group is entry 0 of the node list and these eight follow as 1 to 8, which are the
        // bits pick_items reads. Another order or number would change what a saved input does.
        const std::pair<iface::guid_t, iptr<GraphEditor::i_graph_t>> made[] = {
            {api::clsids::Float3, root},        {api::clsids::Float3, root},       {api::clsids::SRTTransform, root},
            {api::clsids::SRTTransform, root},  {api::clsids::SRTTransform, group}, {api::clsids::Scene, root},
            {api::clsids::SurfaceInstance, root}, {api::clsids::IntegratorRenderer, root},
        };
        float x = 0;
        for (const auto& [core_class, graph] : made) {
            auto node = make_graph_node(iface::query<iface::i_unknown_t>(graph), engine().chain, core_class, "n",
                                        vector2f{{x, x}});
            x += 1;
            attach_node_to_graph(node);
            nodes.push_back(node);
        }
        // Done once, after the last node is attached, so a point keeps its index through the whole
        // run whatever is deleted or moved later.
        for (const auto& node : nodes)
            for (const auto* side : {&node->top_connection_points(), &node->bottom_connection_points()})
                for (const auto& [index, point] : *side)
                    points.push_back(point);
    }

    // Exceptions are caught for each event and not around the whole loop, so the run goes on after
    // a refusal and the comparison that follows also checks that the refused request left no
    // half-made connection.
    template <class Event, class... Args>
    void send(Args&&... args)
    {
        try {
            controller.handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new Event(std::forward<Args>(args)...))));
        } catch (const std::exception&) {
            // a refused request; the program's main loop reports it and goes on
        }
    }

    item_set pick_items(reader_t& in)
    {
        item_set items;
        // Bits 0 to 8 stand for the nine nodes and bit 15 for an edge; bits 9 to 14 have no
        // effect. The mask 0x8005 picks nodes 0 and 2 and one edge of the root graph, if it has
        // one.
        const unsigned mask = in.next() | (in.next() << 8);
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (mask & (1u << i))
                items.insert(iface::query<GraphEditor::i_item_t>(nodes[i]));
        if (mask & 0x8000) // an edge now and then, which deletes and moves skip
            for (const auto& edge : root->edges()) {
                items.insert(iface::query<GraphEditor::i_item_t>(edge));
                break;
            }
        return items;
    }
    const point_t& pick_point(reader_t& in) { return points[in.next() % points.size()]; }
};

// Interfaces of one object may have different addresses, while the query for i_unknown_t gives one
// address for the object, fit for comparing and for sets. The pointer holds no reference, so the
// project must keep the object alive.
const void* id_of(const iptr<GraphEditor::i_connection_point_t>& point)
{
    return iface::query<iface::i_unknown_t>(point).get();
}

// The core connections the editor's edges stand for, traced through containers.
std::set<std::pair<const void*, const void*>> traced_connections(project_t& project)
{
    // Pairs of plug and source node, the form core_connections uses as well. One edge can give
    // several pairs: a container's point fed by two nodes inside gives two.
    std::set<std::pair<const void*, const void*>> traced;
    for (const auto& node : project.nodes)
        for (const auto& [index, point] : node->top_connection_points()) {
            auto plug_side = iface::query<i_quorvel_plug_connection_point_t>(point);
            if (!plug_side || !GraphEditor::owner_of(node))
                continue;
            point_set sources;
            // Edges that leave this point are skipped; for the others, the search goes back
            // through containers to the points that really supply the plug.
            for (const auto& edge : point->outer_edges())
                if (id_of(edge->to_point()) == id_of(point))
                    collect_sources(edge->from_point(), sources);
            for (const auto& source : sources)
                if (auto output = iface::query<i_quorvel_node_connection_point_t>(source))
                    traced.insert({plug_side->plug().get(), output->node().get()});
        }
    return traced;
}

// The core connections between nodes that are in the project (value nodes made as plug defaults are
// the core's own and stay out).
std::set<std::pair<const void*, const void*>> core_connections(project_t& project)
{
    // Filled completely before a plug is read, since a source may stand later in the list than the
    // node it feeds.
    std::set<const void*> present;
    for (const auto& node : project.nodes)
        if (auto core = iface::query<api::i_node1_t>(node); core && GraphEditor::owner_of(node))
            present.insert(core.get());
    std::set<std::pair<const void*, const void*>> found;
    for (const auto& node : project.nodes)
        if (auto core = iface::query<api::i_node1_t>(node); core && present.count(core.get()))
            for (const auto& [index, plug] : core->plugs())
                for (const auto& source : plug->connections())
                    if (present.count(source.get()))
                        found.insert({plug.get(), source.get()});
    return found;
}

// What the project looks like: owners, positions, edges by their ends, core connections between its
// nodes, selection. (Plug defaults are made anew by the core when a plug is freed, so they are not compared.)
struct snapshot_t {
    // Keyed by node. A node outside the graph has a null owner here, so a deletion that was not
    // undone shows up as a difference.
    std::map<const void*, std::pair<const void*, std::pair<float, float>>> places;
    std::set<std::pair<const void*, const void*>> edges;
    std::set<std::pair<const void*, const void*>> connections;
    std::set<const void*> selection;
    // Positions are compared without a tolerance, so undoing a move has to give back the very same
    // floats.
    bool operator==(const snapshot_t& other) const
    {
        return places == other.places && edges == other.edges && connections == other.connections &&
               selection == other.selection;
    }
};

snapshot_t snapshot(project_t& project)
{
    snapshot_t shot;
    for (const auto& node : project.nodes) {
        const auto at = GraphEditor::shape_position(node);
        shot.places[node.get()] = {GraphEditor::owner_of(node).get(), {at[0], at[1]}};
        // Inner edges are read too, so connections within a container count. An edge met from both
        // of its ends is kept once by the set.
        for (const auto* side : {&node->top_connection_points(), &node->bottom_connection_points()})
            for (const auto& [index, point] : *side)
                for (const auto* edges : {&point->inner_edges(), &point->outer_edges()})
                    for (const auto& edge : *edges)
                        shot.edges.insert({id_of(edge->from_point()), id_of(edge->to_point())});
    }
    shot.connections = core_connections(project);
    for (const auto& item : project.controller.selection())
        shot.selection.insert(item.get());
    return shot;
}

} // namespace

// Each step takes one byte for the request and then the bytes its arguments need: 20 means a
// connection, as 20 % 13 is 7, and the next two bytes choose its points.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    project_t project;
    reader_t in{data, size};
    const snapshot_t start = snapshot(project);
    for (int steps = 0; in.more() && steps < 200; ++steps) {
        switch (in.next() % 13) {
        case 0: project.send<GraphEditor::begin_action_event_t>(); break;
        case 1: project.send<GraphEditor::end_action_event_t>(); break;
        case 2: project.send<GraphEditor::cancel_action_event_t>(); break;
        case 3: project.send<GraphEditor::delete_event_t>(project.pick_items(in)); break;
        case 4: project.send<GraphEditor::selection_change_event_t>(project.pick_items(in)); break;
        case 5: {
            // A byte b becomes (b - 128) / 8, so 0 gives -16, 128 gives 0 and 255 gives 15.875.
            // Eighths of this size add exactly in a float, which suits the exact comparison of
            // positions.
            const float dx = float(int(in.next()) - 128) / 8.0f, dy = float(int(in.next()) - 128) / 8.0f;
            // The item set is empty because the controller moves its own selection and reads just
            // the offset from this event.
            project.send<GraphEditor::move_nodes_event_t>(item_set(), vector2f{{dx, dy}});
            break;
        }
        case 6: {
            auto target = (in.next() & 1) ? project.root : project.group;
            project.send<GraphEditor::drop_nodes_on_graph_event_t>(project.pick_items(in), target);
            break;
        }
        case 7: {
            // the canvas posts a connection only when the manager allows it
            const point_t& a = project.pick_point(in);
            const point_t& b = project.pick_point(in);
            if (can_connect_points(a, b))
                project.send<GraphEditor::connect_event_t>(a, b);
            break;
        }
        case 8: {
            // Gathered anew each time, since earlier steps may have removed edges. The vector also
            // keeps the chosen edge alive while the event takes it out of the graph.
            std::vector<iptr<GraphEditor::i_edge_t>> edges;
            for (const auto& node : project.nodes)
                for (const auto& [index, point] : node->top_connection_points())
                    for (const auto* side : {&point->outer_edges(), &point->inner_edges()})
                        edges.insert(edges.end(), side->begin(), side->end());
            if (!edges.empty()) {
                const auto& edge = edges[in.next() % edges.size()];
                project.send<GraphEditor::disconnect_event_t>(edge->from_point(), edge->to_point());
            }
            break;
        }
        case 9: project.send<GraphEditor::drag_nodes_event_t>(nullptr, project.root, project.pick_items(in)); break;
        // The node may be in the graph already or deleted from it. The reaction updates the
        // controller's sets, renderer limits and the core node, and leaves the edges alone.
        case 10: project.send<GraphEditor::node_added_event_t>(project.nodes[in.next() % project.nodes.size()]); break;
        case 11:
            // Commands still collected in the state are applied but not yet on the manager's
            // stack. Undoing an older step beneath them would break the order, so undo and redo
            // wait until nothing is collected.
            if (dynamic_cast<app_idle_t*>(project.controller.state.get()) && project.controller.state->commands.empty())
                (in.next() & 1) ? project.controller.commands.undo() : project.controller.commands.redo();
            break;
        case 12: project.send<GraphEditor::node_removed_event_t>(project.nodes[in.next() % project.nodes.size()]); break;
        }
        if (traced_connections(project) != core_connections(project))
            std::abort(); // the two models disagree
    }
    project.send<GraphEditor::begin_action_event_t>(); // what an open gesture holds becomes a step
    project.send<GraphEditor::end_action_event_t>();
    // Unlike in send, nothing is caught here: an exception from an undo leaves the function and
    // fails the run.
    while (!project.controller.commands.undo_stack().empty())
        project.controller.commands.undo();
    if (!(snapshot(project) == start))
        std::abort(); // undoing every step did not bring the project back
    return 0;
}
