// What the attribute page and its controls need of the application controller: the commands and the
// selection (command_host_t), its set of open panels, and the main window's place on the screen. The
// controller answers it in the program; tests answer it with a host of their own.
#pragma once

#include <wx/gdicmn.h>

#include "app/commands/command_host.h"

class wxWindow;

namespace dorevezuvi {

class attribute_host_t {
public:
    virtual ~attribute_host_t() = default;
    virtual command_host_t& controller() = 0;
    virtual void register_panel(wxWindow* panel) = 0;
    virtual void unregister_panel(wxWindow* panel) = 0;
    virtual wxPoint main_window_position() = 0;
};

} // namespace dorevezuvi
