// The node-type icons: the eighteen pictures every icon list holds, and which one a graph item gets.
#pragma once

#include <array>

#include "object_model/interfaces.h"

namespace dorevezuvi {

inline constexpr int icon_count = 18;
inline constexpr int generic_node_icon = 16;

// The picture files in icon-id order, relative to the application folder.
extern const std::array<const char*, icon_count> icon_files;

// The icon id of an item: the first interface of the render-core kinds it answers, then the container,
// else the generic node.
int icon_id_for(const iface::iptr<iface::i_unknown_t>& item);

} // namespace dorevezuvi
