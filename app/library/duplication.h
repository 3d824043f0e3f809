// Fresh copies of a dragged item with everything that feeds it, made as the library saves and loads
// nodes: written to an in-memory library node stream and read back.
#pragma once

#include "app/GraphEditor/interfaces.h"

namespace dorevezuvi {

class command_host_t;

// `items` receives the copies: of the item and all that feeds it, or of its container when the item
// feeds that container's "Out" point. The caller passes an empty set.
void duplicate_items(command_host_t& controller, const iface::iptr<GraphEditor::i_item_t>& item,
                     GraphEditor::item_set& items);
// Adds the item and everything upstream of it (feeding nodes, containers whose "Out" feeds it, its own
// container when fed from an "In" point). Loops are followed once.
void collect_upstream_items(const iface::iptr<GraphEditor::i_item_t>& item, GraphEditor::item_set& items);

} // namespace dorevezuvi
