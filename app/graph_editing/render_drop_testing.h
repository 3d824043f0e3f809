// A render view as a drop sees it, for tests: a fixed pick, a renderer, and a menu from which it chooses
// the first entry that does something, looking into sub-menus in their order.
#pragma once

#include <string>
#include <vector>

#include "app/graph_editing/node_drop.h"

namespace dorevezuvi::testing {

struct fake_render_view_t final : render_drop_view_t {
    render_pick_t pick;
    iface::iptr<GraphEditor::i_node_t> renderer;
    std::vector<std::wstring> shown; // labels of the top-level items of each menu shown
    std::vector<std::string> told;   // what the status line was told
    render_pick_t pick_under_pointer() override { return pick; }
    void tell(const std::string& why) override { told.push_back(why); }
    iface::iptr<GraphEditor::i_node_t> current_renderer() override { return renderer; }
    void popup(const menu_entries_t& menu) override
    {
        for (const auto& entry : menu)
            if (entry.kind == menu_entry_t::item)
                shown.push_back(entry.label);
        choose_first(menu);
    }

private:
    static bool choose_first(const menu_entries_t& menu)
    {
        for (const auto& entry : menu) {
            if (entry.kind == menu_entry_t::item && entry.run) {
                entry.run();
                return true;
            }
            if (entry.kind == menu_entry_t::submenu && choose_first(entry.children))
                return true;
        }
        return false;
    }
};

} // namespace dorevezuvi::testing
