// The class registry that knows the editor's five stored classes.
#pragma once

#include "object_model/interfaces.h"

namespace GraphEditor {

// A new registry with the object model's own classes and "graph", "node", "connection_point", "edge" and
// "RGBAColor", in that order.
iface::iptr<iface::i_object_factory_t> create_graph_editor_factory();

} // namespace GraphEditor
