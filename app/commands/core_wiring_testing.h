// Wiring in the core alone, with no edge in the editor, as projects made without the editor hold their
// nodes (the sample project's maker connects through the core's public entry).
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "core/api/node.h"
#include "object_model/object.h"

namespace dorevezuvi::testing {

// `source` becomes what feeds `target`'s plug in the core: a single plug's sources (its default value
// among them) are replaced, a multiple plug gets one more.
template <class Source, class Target>
void feed_in_core(const iface::iptr<Source>& source, const iface::iptr<Target>& target, const char* plug_name)
{
    const auto core = iface::query<quorvel::api::i_node1_t>(target);
    const auto plug = core ? core->find_plug(plug_name) : nullptr;
    ASSERT_TRUE(plug) << plug_name;
    if (!plug->is_multiple()) {
        const std::vector<iface::iptr<quorvel::api::i_node1_t>> before(plug->connections().begin(), plug->connections().end());
        for (const auto& old : before)
            core->disconnect(plug, old);
    }
    ASSERT_TRUE(core->connect(plug, iface::query<quorvel::api::i_node1_t>(source))) << plug_name;
}

} // namespace dorevezuvi::testing
