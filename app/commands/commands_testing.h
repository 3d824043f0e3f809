// A controller for commands under test: an engine root that counts its edit brackets, an event handler that
// records the kinds of the events it is handed, and a log that keeps its lines.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GraphEditor/events.h"
#include "app/commands/command_host.h"
#include "app/GraphEditor/graph.h"
#include "app/commands/commands.h"
#include "app/commands/connections.h"
#include "app/commands/core_library_testing.h"
#include "core/api/ids.h"
#include "core/api/mesh.h"
#include "object_model/object.h"

namespace dorevezuvi::testing {

using iface::iptr;
namespace api = quorvel::api;

// An engine root that counts its edit brackets.
struct counting_root_imp_t final : iface::inner_t<api::i_quorvel_t> {
    using inner_t::inner_t;
    iptr<iface::i_object_factory_t> object_factory() override { return nullptr; }
    void begin_edit() override { ++depth, ++brackets; }
    void end_edit() override { --depth; }
    void stop_engines() override {}
    int depth = 0, brackets = 0;
};

// The controller's part that commands see: it records the events it is handed.
struct host_t final : command_host_t {
    struct handler_imp_t final : iface::inner_t<iface::i_event_handler_t> {
        using inner_t::inner_t;
        void handle(const iptr<iface::i_event_t>& event) override
        {
            for (const iface::guid_t& kind :
                 {GraphEditor::iids::i_refresh_event_t, GraphEditor::iids::i_edge_added_event_t,
                  GraphEditor::iids::i_edge_removed_event_t, GraphEditor::iids::i_node_added_event_t,
                  GraphEditor::iids::i_node_removed_event_t, GraphEditor::iids::i_selection_changed_event_t,
                  GraphEditor::iids::i_connection_point_added_event_t,
                  GraphEditor::iids::i_connection_point_removed_event_t, iids::i_qv_node_changed_event_t,
                  GraphEditor::iids::i_focus_event_t}) {
                iptr<iface::i_unknown_t> answer;
                if (event->query_interface(kind, answer.slot()))
                    events.push_back(kind);
            }
            if (forward)
                forward(event);
        }
        std::vector<iface::guid_t> events;
        // where the events go on to, as the controller passes them to the open panels
        std::function<void(const iptr<iface::i_event_t>&)> forward;
    };

    iptr<iface::i_unknown_t> root_object{new iface::outer_t<counting_root_imp_t>(nullptr)};
    iptr<iface::i_unknown_t> handler_object{new iface::outer_t<handler_imp_t>(nullptr)};
    counting_root_imp_t& root = static_cast<iface::outer_t<counting_root_imp_t>&>(*root_object).imp();
    handler_imp_t& handler = static_cast<iface::outer_t<handler_imp_t>&>(*handler_object).imp();
    GraphEditor::item_set selected;
    std::vector<iptr<iface::i_event_t>> broadcast; // what went straight to the panels
    std::vector<std::string> logged;               // the lines of the log

    // the counting root, or a real engine root when one is given
    iptr<api::i_quorvel_t> engine_root() override
    {
        return engine ? engine : iface::query<api::i_quorvel_t>(root_object);
    }
    iptr<api::i_quorvel_t> engine;
    iface::i_event_handler_t* event_handler() override { return &handler; }
    void broadcast_event(const iptr<iface::i_event_t>& event) override
    {
        broadcast.push_back(event);
        handler.handle(event);
    }
    GraphEditor::item_set& selection() override { return selected; }
    void set_selection(const GraphEditor::item_set& items) override { selected = items; }
    iptr<GraphEditor::i_graph_t> root_graph() override { return top; }
    iptr<iface::i_object_factory_t> object_factory() override { return registry; }
    command_manager_t& command_manager() override { return commands; }
    void log_line(const std::string& text) override { logged.push_back(text); }
    iptr<GraphEditor::i_graph_t> top;
    iptr<iface::i_object_factory_t> registry;
    command_manager_t commands{*this};

    std::size_t count(const iface::guid_t& kind) const
    {
        return static_cast<std::size_t>(std::count(handler.events.begin(), handler.events.end(), kind));
    }
};

// A project graph on the loaded core build with the controller above and its command manager.
struct graph_fixture_t {
    host_t host;
    command_manager_t& manager = host.commands;
    iptr<iface::i_object_factory_t> registry = core().root ? chained_registry() : nullptr;
    iptr<GraphEditor::i_graph_t> root = make_root();
    graph_fixture_t()
    {
        host.top = root;
        host.registry = registry;
    }

    static iptr<GraphEditor::i_graph_t> make_root()
    {
        iptr<GraphEditor::i_graph_t> graph;
        GraphEditor::graph_t::create(nullptr, nullptr, GraphEditor::i_graph_t::iid, graph.slot());
        return graph;
    }
    // A wrapped core node of `core_class` attached to `graph` (the root when empty).
    iptr<GraphEditor::i_node_t> node(const iface::guid_t& core_class, const std::string& name,
                                     iptr<GraphEditor::i_graph_t> graph = nullptr)
    {
        auto made = make_graph_node(iface::query<iface::i_unknown_t>(graph ? graph : root), registry, core_class, name,
                                    vector2f{{0, 0}});
        attach_node_to_graph(made);
        return made;
    }
    iptr<GraphEditor::i_graph_t> container(const std::string& name, iptr<GraphEditor::i_graph_t> graph = nullptr,
                                           int outs = 1, int ins = 1)
    {
        auto made = make_container_node(graph ? graph : root, name, vector2f{{0, 0}}, outs, ins);
        attach_node_to_graph(made);
        return iface::query<GraphEditor::i_graph_t>(made);
    }
    static point_t out(const iptr<GraphEditor::i_node_t>& node) { return node->bottom_connection_points().at(0); }
    static point_t out(const iptr<GraphEditor::i_graph_t>& graph) { return out(iface::query<GraphEditor::i_node_t>(graph)); }
    static point_t in(const iptr<GraphEditor::i_graph_t>& graph, int index = 0)
    {
        return iface::query<GraphEditor::i_node_t>(graph)->top_connection_points().at(index);
    }
    static point_t plug(const iptr<GraphEditor::i_node_t>& node, const std::string& name)
    {
        return find_plug_by_name(node, name);
    }
    static iptr<api::i_node1_t> core_of(const iptr<GraphEditor::i_node_t>& node)
    {
        return iface::query<api::i_node1_t>(node);
    }
    static bool feeds(const iptr<GraphEditor::i_node_t>& source, const iptr<GraphEditor::i_node_t>& target,
                      const std::string& name)
    {
        return core_of(target)->find_plug(name)->connections().count(core_of(source)) == 1;
    }
    void connect(const point_t& a, const point_t& b) { ASSERT_TRUE(connect_points(nullptr, a, b)); }
};

// What a triangle mesh holds, in the order its getter and setter take it; taken apart with a structured
// binding where a test reads it.
struct mesh_data_t {
    std::vector<sml::float3> positions, normals;
    std::vector<sml::float2> texcoords;
    std::vector<std::uint32_t> triangles;
    std::uint64_t face_group_count = 0;
    std::vector<std::int32_t> face_groups;

    static mesh_data_t read(api::i_triangle_mesh_t& mesh)
    {
        mesh_data_t data;
        mesh.get_mesh_data(data.positions, data.normals, data.texcoords, data.triangles, data.face_group_count,
                           data.face_groups);
        return data;
    }
    void write(api::i_triangle_mesh_t& mesh) const
    {
        mesh.set_mesh_data(positions.size(), positions.data(), 12, normals.empty() ? nullptr : normals.data(), 12,
                           texcoords.empty() ? nullptr : texcoords.data(), 8, triangles.size() / 3, triangles.data(),
                           12, static_cast<std::int32_t>(face_group_count), face_groups.data(), 4);
    }
    bool operator==(const mesh_data_t& o) const
    {
        return positions == o.positions && normals == o.normals && texcoords == o.texcoords &&
               triangles == o.triangles && face_group_count == o.face_group_count && face_groups == o.face_groups;
    }
};

// The mesh data of a node that answers the triangle-mesh interface.
template <class T>
mesh_data_t mesh_data_of(const iptr<T>& node)
{
    return mesh_data_t::read(*iface::query<api::i_triangle_mesh_t>(node));
}

} // namespace dorevezuvi::testing
