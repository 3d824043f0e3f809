// Wiring in the core alone, with no edge in the editor, as projects made without the editor hold their
// nodes (the sample project's maker connects through the core's public entry).
#pragma once

#include <gtest/gtest.h>

#include "core/api/node.h"
#include "core/framework/testing/plug_sources.h"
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
    const auto fed = iface::query<quorvel::api::i_node1_t>(source);
    ASSERT_TRUE(plug->is_multiple() ? core->connect(plug, fed) : quorvel::testing::replace_sources(*core, plug, fed))
        << plug_name;
}

} // namespace dorevezuvi::testing
