// The menu bar's shortcuts with a modifier, for the windows that hold the program's panels.
#include "app/main_window/menu_shortcuts.h"

#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>

namespace dorevezuvi {

namespace {

// Walks a menu bar depth first, gathers the accelerators that carry a modifier into one vector and
// builds the frame's accelerator table from it. The table is a snapshot, so share_menu_shortcuts
// has to run again after the menus change.
void collect_shortcuts(const wxMenu& menu, std::vector<wxAcceleratorEntry>& entries)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (const wxMenu* submenu = item->GetSubMenu()) {
            collect_shortcuts(*submenu, entries);
            continue;
        }
        // GetAccel hands over a new entry, or null for an item without a shortcut, hence the
        // owning pointer. Ctrl+Z passes the test below; a plain P has wxACCEL_NORMAL and is left
        // out.
        const std::unique_ptr<wxAcceleratorEntry> shortcut(item->GetAccel());
        if (shortcut && shortcut->GetFlags() != wxACCEL_NORMAL)
            entries.emplace_back(shortcut->GetFlags(), shortcut->GetKeyCode(), item->GetId());
    }
}

} // namespace

wxAcceleratorTable modifier_shortcuts(const wxMenuBar& menus)
{
    std::vector<wxAcceleratorEntry> entries;
    for (std::size_t i = 0; i < menus.GetMenuCount(); ++i)
        collect_shortcuts(*menus.GetMenu(i), entries);
    return entries.empty() ? wxAcceleratorTable() : wxAcceleratorTable(int(entries.size()), entries.data());
}

void share_menu_shortcuts(wxFrame& frame)
{
    if (const wxMenuBar* menus = frame.GetMenuBar())
        frame.SetAcceleratorTable(modifier_shortcuts(*menus));
}

} // namespace dorevezuvi
