// Test helpers for the texture nodes: a render context at real wavelengths and a hit, nodes made through
// the class table and updated, value sources, and plugs rewired as a stored body would leave them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/testing/node_body.h"
#include "core/framework/testing/plug_sources.h"
#include "core/scene/hit.h"
#include "core/textures/texture_node.h"
#include "core/values/wavelength_node_testing.h"

namespace quorvel::texture_testing {

using iface::iptr;
using namespace quorvel::testing;

// A context at real wavelengths and a hit with its frame; the fixture form follows.
struct texture_scene_t {
    texture_scene_t() : at(spectrum_testing::spread(420.0f, 680.0f))
    {
        reset_hit(hit);
        hit.P = {0.3f, 1.7f, -2.2f, 0.0f};
        hit.dPdu = {0.8f, 0.1f, -0.3f, 0.0f};
        hit.dPdv = {-0.2f, 0.6f, 0.5f, 0.0f};
        hit.tex_u = 0.25f;
        hit.tex_v = 0.75f;
    }
    const render_context_t& context() const { return at.context; }

    spectrum_testing::context_at_t at;
    surface_hit_t hit;
};

struct texture_fixture : ::testing::Test, texture_scene_t {};

inline iptr<api::i_node1_t> updated(const iptr<api::i_node1_t>& node)
{
    node->update(nullptr, false);
    return node;
}
// A node of the class with its default sources connected.
inline iptr<api::i_node1_t> made(const iface::guid_t& clsid) { return updated(make_node(clsid)); }

inline iptr<api::i_node1_t> float_node(float value)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}
inline iptr<api::i_node1_t> int_node(std::int32_t value)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(int_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}
// Linear colour components: 0 and 1 pass the maker's gamma unchanged.
inline iptr<api::i_node1_t> rgb_node(float r, float g, float b)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(rgb_spectrum_t::create(nullptr, sml::float3{r, g, b}, api::i_node1_t::iid, node.slot()));
    return updated(node);
}

// Replaces what the named plug holds by `source` and updates the node.
inline void set_source(const iptr<api::i_node1_t>& node, const std::string& plug_name,
                       const iptr<api::i_node1_t>& source)
{
    const auto plug = node->find_plug(plug_name);
    ASSERT_TRUE(plug) << plug_name;
    ASSERT_TRUE(replace_sources(*node, plug, updated(source))) << plug_name;
    node->update(nullptr, false);
}

// As a stored body restores it: `source` on the plug without the accepted-interface test.
inline void force_source(const iptr<api::i_node1_t>& node, const std::string& plug_name,
                         const iptr<api::i_node1_t>& source)
{
    const auto plug = node->find_plug(plug_name);
    ASSERT_TRUE(plug) << plug_name;
    plug->connections().clear();
    plug->connections().insert(updated(source));
    plug->set_changed();
    node->invalidate();
    node->update(nullptr, false);
}

template <class I>
iptr<I> as(const iptr<api::i_node1_t>& node)
{
    auto found = iface::query<I>(node);
    EXPECT_TRUE(found);
    return found;
}

inline ::testing::AssertionResult near_spectrum(const spectral_value_t& actual, const spectral_value_t& expected,
                                               float tolerance = 1e-5f)
{
    for (int i = 0; i < lanes; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance * (1.0f + std::fabs(expected[i]))))
            return ::testing::AssertionFailure() << "lane " << i << " of " << lanes << ": " << actual[i] << " is not "
                                                 << expected[i];
    return ::testing::AssertionSuccess();
}

} // namespace quorvel::texture_testing
