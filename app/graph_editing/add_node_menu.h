// What the add-node menu lists: the seventeen categories and the render core's classes meant for users,
// each under the first category its interfaces match, ordered by category and label.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>

#include "app/graph_editing/menu_ids.h"
#include "object_model/interfaces.h"

namespace dorevezuvi {

inline constexpr std::size_t add_menu_category_count = 17;
// In the order the sub-menus are shown.
extern const std::array<const char*, add_menu_category_count> add_menu_categories;

// The shown position of the first category whose rule the class's interfaces match, or -1.
int add_menu_category(const iface::guid_set& supported);

// (category position, label) -> (menu id, class id). Labels compare by code unit.
using class_entries_t = std::map<std::pair<int, std::wstring>, std::pair<int, iface::guid_t>>;

// Walks the registry in class-id order: every class that is not deprecated takes the next id, and those
// with a category are entered under their label ("ui-name", else "class_name").
class_entries_t add_menu_classes(iface::i_object_factory_t& registry, menu_id_cursor_t& cursor);

} // namespace dorevezuvi
