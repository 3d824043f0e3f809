// How a node class makes itself known to the core's class registry: each class's source file holds one
// QUORVEL_NODE_CLASS line, and the class table registers the classes it finds, in the table's order.
#pragma once

#include <map>

#include "object_model/interfaces.h"

namespace quorvel {

struct node_class_t {
    iface::guid_t clsid;
    iface::create_function create;
    iface::deserialize_function deserialize;
    // "class_name", "ui-name" (where the class has one) and "supported_interfaces".
    const iface::any_map& (*class_info)();
};

// Every class of this build that announced itself, by class id.
const std::map<iface::guid_t, node_class_t>& node_classes();

struct node_class_announcement_t {
    explicit node_class_announcement_t(const node_class_t& node_class);
};

} // namespace quorvel

#define QUORVEL_NODE_CLASS_CONCAT2(a, b) a##b
#define QUORVEL_NODE_CLASS_CONCAT(a, b) QUORVEL_NODE_CLASS_CONCAT2(a, b)
// QUORVEL_NODE_CLASS(clsid, create, deserialize, class_info): one line per class, in its source file.
#define QUORVEL_NODE_CLASS(...)                                                                                  \
    static const ::quorvel::node_class_announcement_t QUORVEL_NODE_CLASS_CONCAT(node_class_announcement_,       \
                                                                                __LINE__)(                       \
        ::quorvel::node_class_t{__VA_ARGS__})
