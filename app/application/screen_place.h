// Where a top-level window stands on the screen, read from the X server.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

namespace dorevezuvi {

// A top-level window's place as the X server has it now, every request of the toolkit carried out. The
// toolkit's own record of the place (GetScreenPosition, GetScreenRect) comes from configure events: it lags
// behind a move that it has not heard of yet, and one event that arrives before the window manager's
// reparenting is known leaves it at the corner of the window manager's frame in its parent, (0, 0), for good.
struct screen_place_t {
    // the window's own area at its corner on the screen, the toolkit's size of it
    wxRect window;
    // the window with the window manager's frame around it (the window's own area without a window manager)
    wxRect frame;
};

// The toolkit's record of the place for a window not shown yet.
screen_place_t screen_place(wxWindow* top_level);

} // namespace dorevezuvi
