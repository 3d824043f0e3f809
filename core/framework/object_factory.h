// The render core's class registry: a basic registry, aggregated, filled with every node class.
#pragma once

#include <map>

#include "core/framework/node_class.h"
#include "object_model/object_factory.h"

namespace quorvel {

class object_factory_t {
public:
    // Makes the registry and registers every node class of this build, in the class table's order.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);
    static const iface::any_map& class_info();
};

// Registers, in the class table's order, each row whose class is among `announced`, with an empty init
// function. A row whose class has not announced itself is left out, and so is a class outside the table.
void register_node_classes(iface::i_object_factory_t& registry,
                           const std::map<iface::guid_t, node_class_t>& announced);

} // namespace quorvel
