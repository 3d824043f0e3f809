// A controller for the graph operations outside the program: the real event reactions and command
// manager over an engine root the user gives, with the host link, the mouse capture and the message box
// recorded, and an engine root that counts the engines' pauses. Tests, benchmarks and the event fuzz
// target drive them.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/commands.h"
#include "app/graph_editing/graph_events.h"
#include "core/api/quorvel.h"
#include "object_model/object.h"

namespace dorevezuvi::testing {

using iface::iptr;
namespace api = quorvel::api;

// An engine root that passes every call on to another and counts the outermost brackets opened: each is
// one pause of every engine.
struct pause_counting_root_t final : iface::listed_object_t<api::i_quorvel_t> {
    explicit pause_counting_root_t(iptr<api::i_quorvel_t> inner) : inner(std::move(inner)) {}
    iptr<iface::i_object_factory_t> object_factory() override { return inner->object_factory(); }
    void begin_edit() override
    {
        if (depth++ == 0)
            ++pauses;
        inner->begin_edit();
    }
    void end_edit() override
    {
        --depth;
        inner->end_edit();
    }
    void stop_engines() override { inner->stop_engines(); }
    iptr<api::i_quorvel_t> inner;
    int depth = 0;
    long pauses = 0;
};

struct controller_t final : graph_controller_t, iface::i_event_handler_t {
    // i_unknown_t: the controller lives as long as the test; it is never counted.
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        if (iid != iface::i_event_handler_t::iid)
            return false;
        *static_cast<void**>(out) = static_cast<iface::i_event_handler_t*>(this);
        return true;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }

    // The controller's handle without the panels: the reaction, then the event recorded.
    void handle(const iptr<iface::i_event_t>& event) override
    {
        react_to_event(*this, event);
        handled.push_back(event);
    }

    iptr<api::i_quorvel_t> engine_root() override { return engine; }
    iface::i_event_handler_t* event_handler() override { return this; }
    void broadcast_event(const iptr<iface::i_event_t>& event) override { handled.push_back(event); }
    iptr<GraphEditor::i_graph_t> root_graph() override { return top; }
    iptr<iface::i_object_factory_t> object_factory() override { return registry; }
    command_manager_t& command_manager() override { return commands; }

    std::shared_ptr<app_status_t>& status() override { return state; }
    iptr<iface::i_object_factory_t> core_registry() override { return engine ? engine->object_factory() : nullptr; }
    bool can_delete(const item_set&) override { return !host_refuses_delete; }
    void capture_mouse() override
    {
        if (!mouse_captured)
            ++captures;
        mouse_captured = true;
    }
    node_set& renderer_set() override { return renderers; }
    void limit_renderer(const iptr<api::i_renderer_t>& renderer) override
    {
        ++renderer_limits;
        graph_controller_t::limit_renderer(renderer);
    }
    node_set& output_list_set() override { return output_lists; }
    void message_box(const std::string& text, const std::string& caption) override
    {
        messages.emplace_back(text, caption);
    }

    // How many handled events answer `kind`.
    std::size_t count(const iface::guid_t& kind) const
    {
        std::size_t n = 0;
        for (const auto& event : handled) {
            iptr<iface::i_unknown_t> answer;
            n += event->query_interface(kind, answer.slot()) ? 1 : 0;
        }
        return n;
    }
    // Where the last handled event answering `kind` stands among the handled ones (their count when none).
    std::size_t last(const iface::guid_t& kind) const
    {
        const auto found = std::find_if(handled.rbegin(), handled.rend(), [&kind](const iptr<iface::i_event_t>& event) {
            iptr<iface::i_unknown_t> answer;
            return event->query_interface(kind, answer.slot());
        });
        return found == handled.rend() ? handled.size() : std::size_t(handled.rend() - found) - 1;
    }
    std::size_t undo_steps() const { return commands.undo_stack().size(); }

    iptr<api::i_quorvel_t> engine;
    iptr<GraphEditor::i_graph_t> top;
    iptr<iface::i_object_factory_t> registry;
    command_manager_t commands{*this};
    std::shared_ptr<app_status_t> state = std::make_shared<app_idle_t>();
    node_set renderers, output_lists;
    bool host_refuses_delete = false, mouse_captured = false;
    int captures = 0;
    int renderer_limits = 0; // renderers given their limit, each pausing that renderer
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<iptr<iface::i_event_t>> handled;
};

} // namespace dorevezuvi::testing
