// What the host link needs of the application's controller, besides what every command needs: the window
// its events go to, the modified flag, the renderers and the log. The controller implements it; the
// link's tests implement it without a window.
#pragma once

#include <string>
#include <vector>

#include "app/commands/command_host.h"

class wxEvent;
class wxEvtHandler;

namespace dorevezuvi {

class link_controller_t : public virtual command_host_t {
public:
    // The main window, which takes the link's events on the user-interface thread.
    virtual wxEvtHandler* link_event_target() = 0;
    // Read from the listener thread.
    virtual bool project_modified() const = 0;
    // The renderer nodes in the controller's order; "first" is the first of them.
    virtual std::vector<iface::iptr<GraphEditor::i_node_t>> renderer_nodes() = 0;
    // One line of the application's log; callable from any thread.
    void log_line(const std::string& text) override = 0;
};

} // namespace dorevezuvi
