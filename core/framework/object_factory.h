// The render core's class registry: a basic registry, aggregated, filled with every node class.
#pragma once

#include "object_model/object_factory.h"

namespace quorvel {

class object_factory_t {
public:
    // Makes the registry and registers every node class of this build, in the class table's order.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);
    static const iface::any_map& class_info();
};

} // namespace quorvel
