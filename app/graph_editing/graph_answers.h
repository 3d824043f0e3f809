// The graph manager's answers to the editor: whether two points may be joined, and the colour, caption
// and name under which an item is shown. None of them changes anything.
#pragma once

#include <array>
#include <string>

#include "app/commands/connections.h"

namespace dorevezuvi {

// True when a new connection may join the two points, given in either order. Besides the plug tests
// (a pair already joined, a node feeding its own plug, a missing interface, several sources for a plug
// that keeps one), a pair that would close a loop is refused, through nodes and container points alike.
bool can_connect_points(const point_t& first, const point_t& second);

// Whether the editor's connections lead from `from` to `to` (through nodes, from an input to the node's
// outputs, and through container points).
bool point_reaches(const point_t& from, const point_t& to);

std::array<float, 4> item_colour(const iface::iptr<iface::i_unknown_t>& item);

// The class's display name of a wrapped node ("ui-name", else "class_name"), "Container" for a graph.
std::string item_caption(const iface::iptr<iface::i_object_factory_t>& registry,
                         const iface::iptr<iface::i_unknown_t>& item);

// The item's display name in the locale's multibyte encoding; empty when the locale cannot show it.
std::string item_name(const iface::iptr<iface::i_unknown_t>& item);

// The class's display name from its information: "ui-name" when it holds a text, else "class_name".
std::string class_display_name(const iface::any_map& info);

} // namespace dorevezuvi
