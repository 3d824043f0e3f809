// The node reference page: an HTML page on a node's class, written from its class information and the
// node's metadata (description, plugs with their names, ranges and descriptions, references).
#pragma once

#include <optional>
#include <string>

#include "core/api/node.h"

namespace dorevezuvi {

// The page as UTF-8 bytes, or nothing when the node does not tell its class. Texts from the maps are
// written as stored, without escaping.
std::optional<std::string> node_documentation_page(const iface::i_object_factory_t& registry,
                                                   const iface::iptr<quorvel::api::i_node1_t>& node);

} // namespace dorevezuvi
