// The menu bar's shortcuts with a modifier (Ctrl+Z, Ctrl+Shift+H ...) as an accelerator table, for the main
// window. GTK runs a menu bar's shortcuts only in the window of that menu bar, and only after the focused
// control declined the key (a tree takes Ctrl+N to move its cursor); an accelerator table has the key
// before the focused control, and the toolkit looks for a floating pane's accelerators in the table of the
// window it floats over too, so the main window's table serves its floating panes as well. The
// shortcuts without a modifier need nothing here: the main window takes them before the focused window
// (`MainFrame::on_char_hook`), also from its floating panes.
#pragma once

#include <wx/accel.h>

class wxFrame;
class wxMenuBar;

namespace dorevezuvi {

// The shortcuts with a modifier of the menu bar's items, each giving its item's command, the submenus' too.
wxAcceleratorTable modifier_shortcuts(const wxMenuBar& menus);

// Gives `frame` the shortcuts with a modifier of its menu bar, as it is now (none without a menu bar). The
// focused window's own accelerators (the graph view's Escape) and the frame's character hook have the key
// first, as the toolkit looks for accelerators from the focused window up; the plain shortcuts' letters and
// arrows stay with a text field, tree or grid.
void share_menu_shortcuts(wxFrame& frame);

} // namespace dorevezuvi
