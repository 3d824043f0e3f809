// Where a top-level window stands on the screen, read from the X server.
#pragma once

#include <wx/gdicmn.h>

class wxTopLevelWindow;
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

// Shows a top-level window that was given its size before, laid out at that size. Under a window manager
// the toolkit holds a window's first show back until the manager has told it how wide its frame is, and
// then lays the window out once at the size of one pixel that it gave it meanwhile, smaller than a menu
// bar ("gtk_distribute_natural_allocation: assertion 'extra_space >= 0' failed"); given its own size as
// its first allocation, the window is laid out at that size until the window manager's configure comes.
void show_at_its_size(wxTopLevelWindow& window);

} // namespace dorevezuvi
