// The graph view's breadcrumb: where the shown graph lies in the project, "/Project/Lights/".
#pragma once

#include <string>

#include "app/GraphEditor/interfaces.h"

namespace dorevezuvi {

// "/" and, from the outermost graph to `shown`, each one's name (a graph without one is "Project") and
// "/". An owner chain that comes back to itself is followed to its first repeat.
std::string graph_path(const iface::iptr<GraphEditor::i_graph_t>& shown);

// Whether `item` is `shown` or one of the graphs that hold it, whose names the path shows.
bool on_graph_path(const iface::iptr<GraphEditor::i_graph_t>& shown, const iface::iptr<iface::i_unknown_t>& item);

} // namespace dorevezuvi
