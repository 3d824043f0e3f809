// Test helpers for the Instancer and its copies: value nodes for its plugs, an Instancer set up from a
// table of plug values, and readers of the copies it made.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/scene/instancer.h"
#include "core/scene/instancer_instance.h"
#include "core/scene/scene_node_testing.h"
#include "core/values/bool.h"
#include "core/values/int.h"

namespace quorvel::instancer_testing {

using namespace scene_testing;

inline iptr<api::i_node1_t> make_int3(std::int32_t x, std::int32_t y, std::int32_t z)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(int3_t::create(nullptr, ivec4_t{x, y, z, 0}, api::i_node1_t::iid, node.slot()));
    return node;
}

inline iptr<api::i_node1_t> make_int(std::int32_t value)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(int_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

inline iptr<api::i_node1_t> make_float(float value)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

inline iptr<api::i_node1_t> make_bool(bool value)
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(bool_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

// The plug values a test sets; the others keep their defaults.
struct scatter_setup_t {
    std::optional<std::array<std::int32_t, 3>> num_instances;
    std::optional<std::int32_t> seed;
    std::optional<xyz_t> translation, translation_variance, rotation, rotation_variance, scale, scale_variance;
    std::optional<float> uniform_scale, uniform_scale_variance;
    std::optional<bool> normal_align;
};

// Connects the values of `setup` to an Instancer's plugs.
inline void apply(const iptr<api::i_node1_t>& node, const scatter_setup_t& setup)
{
    using imp = instancer_imp_t;
    if (setup.num_instances) {
        const auto& n = *setup.num_instances;
        reconnect(node, imp::num_instances_plug, make_int3(n[0], n[1], n[2]));
    }
    if (setup.seed)
        reconnect(node, imp::seed_plug, make_int(*setup.seed));
    const std::pair<const std::optional<xyz_t>*, std::int32_t> vectors[] = {
        {&setup.translation, imp::translation_plug},
        {&setup.translation_variance, imp::translation_variance_plug},
        {&setup.rotation, imp::rotation_plug},
        {&setup.rotation_variance, imp::rotation_variance_plug},
        {&setup.scale, imp::scale_plug},
        {&setup.scale_variance, imp::scale_variance_plug}};
    for (const auto& [value, plug] : vectors)
        if (*value)
            reconnect(node, plug, make_float3(**value));
    if (setup.uniform_scale)
        reconnect(node, imp::uniform_scale_plug, make_float(*setup.uniform_scale));
    if (setup.uniform_scale_variance)
        reconnect(node, imp::uniform_scale_variance_plug, make_float(*setup.uniform_scale_variance));
    if (setup.normal_align)
        reconnect(node, imp::normal_align_plug, make_bool(*setup.normal_align));
}

// A registered Instancer over `sources` (plug "instances") and `grounds` (plug "ground"), updated once.
inline iptr<api::i_node1_t> make_instancer(const std::vector<iptr<api::i_node1_t>>& sources,
                                           const scatter_setup_t& setup = {},
                                           const std::vector<iptr<api::i_node1_t>>& grounds = {})
{
    auto node = make_registered(api::clsids::Instancer);
    for (const auto& source : sources)
        EXPECT_TRUE(node->connect(node->plugs().at(instancer_imp_t::instances_plug), source));
    for (const auto& ground : grounds)
        EXPECT_TRUE(node->connect(node->plugs().at(instancer_imp_t::ground_plug), ground));
    apply(node, setup);
    node->update(nullptr, false);
    return node;
}

inline instancer_imp_t& instancer_of(const iptr<api::i_node1_t>& node) { return dynamic_cast<instancer_imp_t&>(*node); }

// The node's list of surface instances: an Instancer's copies.
inline const std::vector<i_surface_instance_t*>& copies_of(const iptr<api::i_node1_t>& node)
{
    return query<i_multi_surface_instance_t>(node)->surface_instances();
}

// The node a copy reports for picking.
inline iptr<api::i_node1_t> node_of(i_surface_instance_t* copy) { return query<api::i_node1_t>(copy); }

// A surface instance over the test quad (the unit square at z = 0, facing +z) under an SRT transform.
inline iptr<api::i_node1_t> quad_instance(const xyz_t& scale = {1, 1, 1}, const xyz_t& rotation = {0, 0, 0},
                                          const xyz_t& translation = {0, 0, 0})
{
    return make_instance(api::clsids::SurfaceInstance, make_quad(), make_srt(scale, rotation, translation));
}

} // namespace quorvel::instancer_testing
