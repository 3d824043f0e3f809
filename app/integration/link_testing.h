// Test harness of the host link: a controller over a loaded core build that records what the link hands
// it and a window stand-in that takes the integration events and does what the main window does with them;
// the scripted plug-in that speaks the wire is in link_peer_testing.h.
#pragma once

#include <atomic>
#include <limits>
#include <sstream>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/graph.h"
#include "app/GraphEditor/queries.h"
#include "app/commands/commands.h"
#include "app/commands/connections.h"
#include "app/commands/core_library_testing.h"
#include "app/integration/integration.h"
#include "app/integration/integration_event.h"
#include "app/integration/link_peer_testing.h"
#include "core/api/values.h"
#include "object_model/basic_serializer.h"
#include "core/api/renderer.h"
#include "integration/scene_description.h"

namespace dorevezuvi::testing {

namespace bip = boost::interprocess;
using iface::iptr;
using iface::query;
using namespace QuorvelIntegration;

// The application's chain: core, editor, scene descriptions, and the wrappers.
inline iptr<iface::i_object_factory_t> link_registry()
{
    static const iptr<iface::i_object_factory_t> registry = [] {
        iptr<iface::i_object_factory_t> chain;
        iface::multi_object_factory_t::create(
            nullptr, {core().root->object_factory(), GraphEditor::create_graph_editor_factory(), make_integration_factory()},
            iface::i_object_factory_t::iid, chain.slot());
        register_wrapper_classes(*chain);
        return chain;
    }();
    return registry;
}

// The controller: the project's root, the registry, a modified flag set by every event it is handed, the
// link's log, and a target for the link's events.
struct link_host_t final : link_controller_t {
    struct handler_imp_t final : iface::inner_t<iface::i_event_handler_t> {
        using inner_t::inner_t;
        void handle(const iptr<iface::i_event_t>& event) override
        {
            owner->modified = true;
            for (const iface::guid_t& kind : {GraphEditor::iids::i_refresh_event_t, GraphEditor::iids::i_node_removed_event_t,
                                              GraphEditor::iids::i_node_added_event_t}) {
                iptr<iface::i_unknown_t> answer;
                if (event->query_interface(kind, answer.slot()))
                    events.push_back(kind);
            }
        }
        link_host_t* owner = nullptr;
        std::vector<iface::guid_t> events;
    };

    link_host_t() { handler.owner = this; }

    iptr<quorvel::api::i_quorvel_t> engine_root() override { return core().root; }
    iface::i_event_handler_t* event_handler() override { return &handler; }
    void broadcast_event(const iptr<iface::i_event_t>&) override {}
    GraphEditor::item_set& selection() override { return selected; }
    void set_selection(const GraphEditor::item_set& items) override { selected = items; }
    iptr<GraphEditor::i_graph_t> root_graph() override
    {
        if (std::this_thread::get_id() != user_interface_thread)
            root_read_off_thread = true;
        return root;
    }
    iptr<iface::i_object_factory_t> object_factory() override { return link_registry(); }
    command_manager_t& command_manager() override { return commands; }
    wxEvtHandler* link_event_target() override { return target; }
    bool project_modified() const override { return modified; }
    std::vector<iptr<GraphEditor::i_node_t>> renderer_nodes() override
    {
        node_set found;
        collect_nodes_by_interface(query<iface::i_unknown_t>(root), quorvel::api::i_renderer_t::iid, found, true);
        return {found.begin(), found.end()};
    }
    void log_line(const std::string& text) override
    {
        std::lock_guard<std::mutex> hold(log_lock);
        log.push_back(text);
    }
    std::vector<std::string> log_lines()
    {
        std::lock_guard<std::mutex> hold(log_lock);
        return log;
    }
    std::size_t count(const iface::guid_t& kind) const
    {
        return std::size_t(std::count(handler.events.begin(), handler.events.end(), kind));
    }

    iptr<iface::i_unknown_t> handler_object{new iface::outer_t<handler_imp_t>(nullptr)};
    handler_imp_t& handler = static_cast<iface::outer_t<handler_imp_t>&>(*handler_object).imp();
    GraphEditor::item_set selected;
    iptr<GraphEditor::i_graph_t> root;
    command_manager_t commands{*this};
    wxEvtHandler* target = nullptr;
    std::atomic<bool> modified{false};
    const std::thread::id user_interface_thread = std::this_thread::get_id();
    std::atomic<bool> root_read_off_thread{false};
    std::mutex log_lock;
    std::vector<std::string> log;
};

// A window stand-in: records the four event types and, like the main window, installs a project and merges
// a scene on the user-interface thread (the test's own thread, which pumps the events).
struct window_t : wxEvtHandler {
    explicit window_t(link_host_t& controller) : host(controller)
    {
        host.target = this;
        Bind(wxEVT_INTEGRATION_PROJECT, [this](wxIntegrationEvent& event) {
            types.push_back(event.GetEventType());
            host.root = event.project_root;
            host.modified = false;
            if (link)
                link->set_host_objects(event.host_mesh_node, event.material_numbers, event.camera_nodes);
        });
        Bind(wxEVT_INTEGRATION_SCENE, [this](wxIntegrationEvent& event) {
            types.push_back(event.GetEventType());
            scenes.push_back(event.model_object);
            if (!event.model_object) {
                event.Veto();
                return;
            }
            if (link && merge_scenes) {
                try {
                    edit_scope_t bracket(host.engine_root());
                    link->sync_scene(event.model_object);
                } catch (const std::exception& error) {
                    event.Veto();
                    event.refusal = error.what();
                }
            }
        });
        Bind(wxEVT_INTEGRATION_ZOOM, [this](wxIntegrationEvent& event) { types.push_back(event.GetEventType()); });
        Bind(wxEVT_INTEGRATION_CLOSE, [this](wxIntegrationEvent& event) { types.push_back(event.GetEventType()); });
    }
    ~window_t() override { host.target = nullptr; }

    // Runs what is queued for the user-interface thread.
    void pump()
    {
        // the application object of a test without a display is a console one, not a wxApp
        if (auto* app = wxAppConsole::GetInstance())
            app->ProcessPendingEvents();
    }

    // Pumps until `done` holds (an event that the listener queues after its answer), for 20 s at most.
    template <class Done>
    bool pump_until(Done&& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            pump();
            std::this_thread::yield();
        }
        return done();
    }

    link_host_t& host;
    integration_t* link = nullptr;
    bool merge_scenes = true;
    std::vector<wxEventType> types;
    std::vector<iptr<i_model_object_t>> scenes;
};

inline std::string name_of(const iptr<GraphEditor::i_node_t>& node)
{
    return get_node_display_name(query<iface::i_unknown_t>(node));
}

// The node of `graph` with that name, or null.
inline iptr<GraphEditor::i_node_t> named(const iptr<GraphEditor::i_graph_t>& graph, const std::string& name)
{
    for (const auto& node : graph->nodes())
        if (name_of(node) == name)
            return node;
    return nullptr;
}

// The value a "Float" node feeding the named plug holds; NaN when none does.
inline float float_value(const iptr<GraphEditor::i_node_t>& node, const std::string& plug)
{
    float value = std::numeric_limits<float>::quiet_NaN();
    if (auto held = query<quorvel::api::i_float_t>(get_connected_node_as(query<iface::i_unknown_t>(node), plug,
                                                                        quorvel::api::i_float_t::iid)))
        held->get_value(value);
    return value;
}

// Whether `source`'s output feeds `target`'s plug of that name, in the core.
inline bool feeds(const iptr<GraphEditor::i_node_t>& source, const iptr<GraphEditor::i_node_t>& target,
                  const std::string& plug)
{
    auto core_target = query<quorvel::api::i_node1_t>(target);
    auto found = core_target ? core_target->find_plug(plug) : nullptr;
    return found && found->connections().count(query<quorvel::api::i_node1_t>(source)) == 1;
}

} // namespace dorevezuvi::testing
