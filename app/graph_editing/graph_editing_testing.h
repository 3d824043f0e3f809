// The graph operations' fixture: a project graph on the loaded core build with a recording controller.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/commands/commands_testing.h"
#include "app/graph_editing/recording_controller.h"

namespace dorevezuvi::testing {

// A project graph on the core with its controller.
struct controller_fixture_t : graph_fixture_t {
    controller_t controller;
    controller_fixture_t()
    {
        controller.engine = core().root;
        controller.top = root;
        controller.registry = registry;
    }

    template <class Event, class... Args>
    void send(Args&&... args)
    {
        controller.handle(iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new Event(std::forward<Args>(args)...))));
    }
    template <class T>
    static iptr<GraphEditor::i_item_t> item(const iptr<T>& object)
    {
        return iface::query<GraphEditor::i_item_t>(object);
    }
    static GraphEditor::vector2f position(const iptr<GraphEditor::i_node_t>& node)
    {
        return iface::query<GraphEditor::i_shape_t>(node)->position();
    }
    static void place(const iptr<GraphEditor::i_node_t>& node, float x, float y)
    {
        iface::query<GraphEditor::i_shape_t>(node)->set_position(GraphEditor::vector2f{{x, y}});
    }
    template <class State>
    bool state_is() const
    {
        return dynamic_cast<State*>(controller.state.get()) != nullptr;
    }
};

} // namespace dorevezuvi::testing
