// Menu entries as a toolkit menu.
#include "app/graph_editing/menu_binding.h"

#include <map>

#include <wx/clntdata.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace dorevezuvi {
namespace {

// The operations bound on one window, by menu id; the window owns it and drops it with itself.
struct menu_actions_t final : wxClientData {
    std::map<int, std::function<void()>> by_id;
};

menu_actions_t& actions_of(wxWindow& window)
{
    // The map is made on the first bind, and later calls for the same window find it again, which
    // lets operations outlive the menu that added them.
    if (auto* held = dynamic_cast<menu_actions_t*>(window.GetClientObject()))
        return *held;
    auto* made = new menu_actions_t;
    window.SetClientObject(made);
    return *made;
}

void bind(wxWindow& window, int id, const std::function<void()>& run)
{
    auto& actions = actions_of(window);
    // This test must come before the assignment at the end, which would make each id look bound
    // already. The handler captures the window and not `run`, so it looks the operation up when
    // the event arrives and sees later replacements.
    if (!actions.by_id.count(id))
        window.Bind(
            wxEVT_MENU,
            [&window](wxCommandEvent& event) {
                auto& current = actions_of(window).by_id;
                auto found = current.find(event.GetId());
                if (found != current.end() && found->second) {
                    // Reassigning this id's slot during the call would destroy the stored function
                    // while it runs, so a copy is called.
                    const auto run = found->second; // the operation may build the next menu
                    run();
                }
            },
            id);
    actions.by_id[id] = run;
}

} // namespace

void append_menu_entries(wxMenu& menu, const menu_entries_t& entries, wxWindow& bind_on)
{
    for (const auto& entry : entries) {
        switch (entry.kind) {
        case menu_entry_t::separator: menu.AppendSeparator(); break;
        // Nested entries bind on the same window as the top level, at any depth. The parent menu
        // takes ownership of the submenu.
        case menu_entry_t::submenu: menu.AppendSubMenu(make_menu(entry.children, bind_on), entry.label, wxEmptyString); break;
        case menu_entry_t::item:
            menu.Append(entry.id, entry.label, wxEmptyString, wxITEM_NORMAL);
            bind(bind_on, entry.id, entry.run);
            break;
        }
    }
}

wxMenu* make_menu(const menu_entries_t& entries, wxWindow& bind_on)
{
    auto* menu = new wxMenu;
    append_menu_entries(*menu, entries, bind_on);
    return menu;
}

int new_menu_id() { return wxWindow::NewControlId(); }

} // namespace dorevezuvi
