// Test helper: filter nodes of any class made with given sources and updated, as the film receives them.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/filter.h"
#include "core/values/transform_testing.h"

namespace quorvel::testing {

// A filter of class `clsid` whose "size" takes a Float2 holding `size` and whose further plugs take Floats
// holding `scalars`, in plug order; updated once.
inline iface::iptr<api::i_node1_t> make_filter_node(const iface::guid_t& clsid, sml::float2 size,
                                                    const std::vector<float>& scalars = {})
{
    auto node = make_node(clsid);
    iface::iptr<api::i_node1_t> size_node;
    EXPECT_TRUE(float2_t::create(nullptr, size, api::i_node1_t::iid, size_node.slot()));
    connect(node, 0, size_node);
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        iface::iptr<api::i_node1_t> value;
        EXPECT_TRUE(float_t::create(nullptr, scalars[i], api::i_node1_t::iid, value.slot()));
        connect(node, static_cast<std::int32_t>(i + 1), value);
    }
    node->update(nullptr, false);
    return node;
}

inline iface::iptr<i_filter_t> make_filter(const iface::guid_t& clsid, sml::float2 size,
                                           const std::vector<float>& scalars = {})
{
    return iface::query<i_filter_t>(make_filter_node(clsid, size, scalars));
}

} // namespace quorvel::testing
