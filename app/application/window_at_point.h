// The window that shows a point of the screen.
#pragma once

#include <wx/gdicmn.h>

class wxWindow;

namespace dorevezuvi {

// The deepest shown window whose visible area holds the screen point, or nullptr where no top-level window
// of the program stands. A window's visible area is its own rectangle clipped by each window it stands in:
// a top-level window's whole rectangle, any other window's client area (the viewport of a scrolled window),
// so that a child scrolled out of its parent's view, which still covers the point in its own rectangle, is
// never taken for what is under the point. The top-level windows and each window's children are tried from the
// last made to the first, as the toolkit's own lookup tries them.
wxWindow* window_at_point(const wxPoint& screen);

// The same at the mouse pointer.
wxWindow* window_at_pointer();

} // namespace dorevezuvi
