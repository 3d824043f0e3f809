// What the graph operations need of the controller beyond running commands: its interaction state, the
// host link's delete test, the main frame's mouse capture, the renderer bookkeeping and the message box.
// The application controller implements it; tests and the fuzz target implement it over a core build.
#pragma once

#include <memory>
#include <string>

#include "app/commands/command_host.h"
#include "app/commands/node_helpers.h"
#include "core/api/renderer.h"
#include "app/graph_editing/interaction_states.h"

namespace dorevezuvi {

class graph_controller_t : public virtual command_host_t {
public:
    virtual std::shared_ptr<app_status_t>& status() = 0;
    // The render core's own registry, whose class information names new nodes.
    virtual iface::iptr<iface::i_object_factory_t> core_registry() = 0;
    // False when the host link needs one of `items`; true without a host link.
    virtual bool can_delete(const item_set& items) = 0;
    // The main frame takes the mouse unless it holds it already.
    virtual void capture_mouse() = 0;
    virtual node_set& renderer_set() = 0;
    virtual node_set& output_list_set() = 0;
    virtual void message_box(const std::string& text, const std::string& caption) = 0;
    // Gives a renderer the largest pixel limit; the renderer pauses for it and sets itself up again.
    virtual void limit_renderer(const iface::iptr<quorvel::api::i_renderer_t>& renderer)
    {
        renderer->set_max_pixels(2147483647);
    }

    GraphEditor::item_set& selection() override { return status()->selection; }
    void set_selection(const GraphEditor::item_set& items) override
    {
        if (&items != &status()->selection)
            status()->selection = items;
    }
};

} // namespace dorevezuvi
