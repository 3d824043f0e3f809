// The controller's interaction states. The current state's selection is the selection every view shares;
// its commands are what the current gesture has executed so far, recorded as one undo step when the
// gesture ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/GraphEditor/interfaces.h"

class wxImage;
class wxWindow;

namespace dorevezuvi {

class app_status_t {
public:
    app_status_t() : selection(16) { selection.max_load_factor(1.0f); }
    virtual ~app_status_t() = default;
    GraphEditor::item_set selection;
    std::vector<iface::iptr<iface::i_command_t>> commands;
};

class app_idle_t final : public app_status_t {};
class app_action_t final : public app_status_t {};

class app_dragging_nodes_t final : public app_status_t {
public:
    wxWindow* source_window = nullptr; // not owned
    iface::iptr<GraphEditor::i_graph_t> source_graph; // empty for a drag out of a list
    GraphEditor::item_set nodes;
    std::wstring library_file;
};

class app_dragging_image_t final : public app_status_t {
public:
    std::shared_ptr<wxImage> image;
};

// A state of kind `State` that starts with a copy of `previous`'s selection.
template <class State>
std::shared_ptr<State> next_state(const app_status_t& previous)
{
    auto state = std::make_shared<State>();
    state->selection = previous.selection;
    return state;
}

} // namespace dorevezuvi
