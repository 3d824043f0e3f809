// Test and benchmark helper without the test framework: what feeds a node's plug replaced by one source,
// through the node's public connect and disconnect.
#pragma once

#include <cstdint>
#include <vector>

#include "core/api/node.h"

namespace quorvel::testing {

// Disconnects every source of `plug` of `node`, its default value among them, then connects `source`. False
// when the node refuses `source`: the plug is then left without a source.
inline bool replace_sources(api::i_node1_t& node, const iface::iptr<api::i_plug1_t>& plug,
                            const iface::iptr<api::i_node1_t>& source)
{
    const std::vector<iface::iptr<api::i_node1_t>> old(plug->connections().begin(), plug->connections().end());
    for (const auto& previous : old)
        node.disconnect(plug, previous);
    return node.connect(plug, source);
}
// The same for the node's plug of index `plug`.
inline bool replace_sources(api::i_node1_t& node, std::int32_t plug, const iface::iptr<api::i_node1_t>& source)
{
    return replace_sources(node, node.plugs().at(plug), source);
}

} // namespace quorvel::testing
