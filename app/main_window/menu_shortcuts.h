// The menu bar's shortcuts with a modifier (Ctrl+Z, Ctrl+Shift+H ...) as an accelerator table, for the main
// window. GTK runs a menu bar's shortcuts only in the window of that menu bar, so that Ctrl+Z or Ctrl+S did
// nothing while a floating pane had the keyboard; and only after the focused control declined the key, so
// that a tree took Ctrl+N to move its cursor. The toolkit looks for a floating pane's accelerators in the
// table of the window it floats over too, so the main window's table serves its floating panes. The
// shortcuts without a modifier need nothing here: the main window takes them before the focused window
// (`MainFrame::on_char_hook`), also from its floating panes.
#pragma once

#include <wx/accel.h>

class wxMenuBar;
class wxWindow;

namespace dorevezuvi {

// The shortcuts with a modifier of the menu bar's items, each giving its item's command, the submenus' too.
wxAcceleratorTable modifier_shortcuts(const wxMenuBar& menus);

// Gives `window` (the owner itself, or a window of its own whose parent is the owner) the shortcuts with a
// modifier of the menu bar of `owner`, as it is now (none when the owner is no frame with one). A key's
// command rises from `window` to the owner. The focused window's own accelerators (the graph view's
// Escape) and the window's character hook have the key first, as the toolkit looks for accelerators from
// the focused window up; the plain shortcuts' letters and arrows stay with a text field, tree or grid.
void share_menu_shortcuts(wxWindow& window, wxWindow* owner);

} // namespace dorevezuvi
