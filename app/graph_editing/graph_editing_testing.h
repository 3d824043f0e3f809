// The graph operations' fixture: a project graph on the loaded core build with a recording controller.
#pragma once

#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/commands_testing.h"
#include "app/graph_editing/recording_controller.h"

namespace dorevezuvi::testing {

// A kind of event the controller handles, by the name a failure message gives it.
struct event_kind_t {
    iface::guid_t id;
    const char* name;
};
inline const event_kind_t selection_changed{GraphEditor::iids::i_selection_changed_event_t, "selection changed"};
inline const event_kind_t node_added{GraphEditor::iids::i_node_added_event_t, "node added"};
inline const event_kind_t node_removed{GraphEditor::iids::i_node_removed_event_t, "node removed"};
inline const event_kind_t edge_added{GraphEditor::iids::i_edge_added_event_t, "edge added"};
inline const event_kind_t edge_removed{GraphEditor::iids::i_edge_removed_event_t, "edge removed"};
inline const event_kind_t refresh{GraphEditor::iids::i_refresh_event_t, "refresh"};

// Passes when the last event of kind `later` that the controller handled came after the last one of each
// kind of `earlier`. A failure says which came before which, where each stood, and what was handled in order.
inline ::testing::AssertionResult handled_last_after(const controller_t& controller, const event_kind_t& later,
                                                     std::initializer_list<event_kind_t> earlier)
{
    const auto kind_of = [](const iptr<iface::i_event_t>& event) -> std::string {
        for (const event_kind_t& kind : {selection_changed, node_added, node_removed, edge_added, edge_removed, refresh}) {
            iptr<iface::i_unknown_t> answer;
            if (event->query_interface(kind.id, answer.slot()))
                return kind.name;
        }
        return "other";
    };
    const std::size_t count = controller.handled.size(), at = controller.last(later.id);
    std::vector<std::string> faults;
    const auto missing = [](const event_kind_t& kind) { return std::string("no \"") + kind.name + "\" was handled"; };
    if (at == count)
        faults.push_back(missing(later));
    for (const event_kind_t& kind : earlier) {
        const std::size_t before = controller.last(kind.id);
        if (before == count)
            faults.push_back(missing(kind));
        else if (at != count && before > at)
            faults.push_back("the last \"" + std::string(later.name) + "\" (event " + std::to_string(at) +
                             ") came before the last \"" + kind.name + "\" (event " + std::to_string(before) + ")");
    }
    if (faults.empty())
        return ::testing::AssertionSuccess();
    std::ostringstream failures;
    for (std::size_t i = 0; i < faults.size(); ++i)
        failures << (i ? "; " : "") << faults[i];
    failures << "\n  handled in order:";
    for (std::size_t i = 0; i < count; ++i)
        failures << (i ? ", " : " ") << i << " " << kind_of(controller.handled[i]);
    return ::testing::AssertionFailure() << failures.str();
}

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
    static GraphEditor::box2f bounds(const iptr<GraphEditor::i_node_t>& node)
    {
        return iface::query<GraphEditor::i_shape_t>(node)->bounds();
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
