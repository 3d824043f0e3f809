// Turns menu entries into a toolkit menu. Each item's operation is bound on a window by its id; a later
// menu that reuses an id replaces the operation, so choosing an entry always runs the one of the menu on
// screen, and a window holds one binding per id however many menus it shows.
#pragma once

#include "app/graph_editing/graph_menus.h"

class wxMenu;
class wxWindow;

namespace dorevezuvi {

void append_menu_entries(wxMenu& menu, const menu_entries_t& entries, wxWindow& bind_on);
// A new menu holding the entries; the caller owns it.
wxMenu* make_menu(const menu_entries_t& entries, wxWindow& bind_on);
// A fresh id for the controller's pool.
int new_menu_id();

} // namespace dorevezuvi
