// Every light class through the class registry: its names, plugs and metadata, made with defaults,
// saved, loaded and saved again to the same bytes; environments connected into a scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/framework/class_table.h"
#include "core/lights/emission.h"
#include "core/lights/lights_testing.h"

namespace quorvel {
namespace {

// One row of what the registry and a default-made node must report for a class. The names are
// compared for equality with the registered metadata, so renaming a class or a plug needs the same
// edit here.
struct light_class_t {
    iface::guid_t clsid;
    const char* class_name;
    const char* ui_name;
    // Plug names in index order: entry i is compared with the plug at index i, so the ConeEmission
    // row demands exactly three plugs with falloff_start at index 1. An empty list demands a node
    // without plugs.
    std::vector<std::string> plugs;
    // Decides whether i_environment_t must be listed and whether the node is also connected into a
    // scene.
    bool environment;
};

const std::vector<light_class_t>& light_classes()
{
    // Rows are told apart by clsid, not by class_name: the two Sun-Sky rows share the class name
    // and the plug list and differ only in clsid and ui_name.
    static const std::vector<light_class_t> classes = {
        {clsids::NullEmission, "NullEmission", "Null Emission", {}, false},
        {clsids::UniformAreaEmission, "UniformAreaEmission", "Uniform Area Emission", {"intensity"}, false},
        {clsids::OmniEmission, "OmniEmission", "Omni Emission", {"label"}, false},
        {clsids::HemiEmission, "HemiEmission", "Hemi Emission", {"label"}, false},
        {clsids::ConeEmission, "ConeEmission", "Cone Emission", {"cone_angle", "falloff_start", "label"}, false},
        {clsids::NonuniformEmission, "NonuniformEmission", "Nonuniform Area Emission", {"map"}, false},
        {clsids::DirectionalEmission, "DirectionalEmission", "Directional Emission", {"scale", "label"}, false},
        {clsids::EnvironmentAreaEmission, "EnvironmentAreaEmission", "Environment Area Emission", {}, false},
        {clsids::NullEnvironment, "NullEnvironment", "Null Environment", {}, true},
        {api::clsids::CompositeEnvironment, "CompositeEnvironment", "Composite Environment", {"sources"}, true},
        {api::clsids::SunEnvironment, "SunEnvironment", "Sun Environment",
         {"scale", "sun_direction", "turbidity", "sun_cone_angle", "transform", "label"}, true},
        {api::clsids::SunSkyEnvironment, "SunSkyEnvironment", "Sun-Sky Environment",
         {"scale", "sun_direction", "turbidity", "sun_cone_angle", "sun_scale", "sky_scale", "sky_theta_max",
          "transform", "label"},
         true},
        {clsids::SunSkyEnvironment1, "SunSkyEnvironment", "Sun-Sky Environment-Deprecated",
         {"scale", "sun_direction", "turbidity", "sun_cone_angle", "sun_scale", "sky_scale", "sky_theta_max",
          "transform", "label"},
         true},
        {api::clsids::HDRIEnvironment, "HDRIEnvironment", "HDRI Environment", {"environment", "transform", "label"},
         true},
    };
    return classes;
}

// Scenes trace rays: the fixture makes sure a device exists.
struct LightClasses : scene_testing::SceneTest {};

TEST_F(LightClasses, RegisteredWithTheirNamesAndPlugs)
{
    // A failed ASSERT leaves the whole test, so the classes after it go unchecked, while a failed
    // EXPECT lets the loop carry on.
    for (const light_class_t& c : light_classes()) {
        SCOPED_TRACE(c.class_name);
        const auto found = node_classes().find(c.clsid);
        // Must stop here on a missing class, because found is dereferenced from the next line on.
        ASSERT_NE(found, node_classes().end());
        const iface::any_map& info = found->second.class_info();
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.class_name);
        EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), c.ui_name);
        const auto& listed = iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        EXPECT_TRUE(listed.count(api::iids::i_node1_t));
        EXPECT_TRUE(listed.count(iface::i_serializable_t::iid));
        // Checked in both directions: an environment has to list the interface, and any other
        // light that lists it fails too.
        EXPECT_EQ(listed.count(api::iids::i_environment_t), c.environment ? 1u : 0u);

        auto node = scene_testing::make_registered(c.clsid);
        ASSERT_TRUE(node);
        // Equal sizes are required before the loop, which keeps i a valid index on both sides.
        ASSERT_EQ(node->plugs().size(), c.plugs.size());
        for (std::size_t i = 0; i < c.plugs.size(); ++i) {
            EXPECT_EQ(node->plugs().at(static_cast<std::int32_t>(i))->name(), c.plugs[i]);
            EXPECT_FALSE(node->plug_info(c.plugs[i]).empty());
        }
        EXPECT_FALSE(iface::any_map_get<std::string>(*node->metadata(), "desc").empty());

        // with an outer object only i_unknown_t may be asked for
        iface::iptr<api::i_node1_t> refused;
        iface::iptr<iface::i_unknown_t> outer = node;
        EXPECT_FALSE(found->second.create(outer, nullptr, api::i_node1_t::iid, refused.slot()));

        // Both the made node and the one read back are updated once before being written, so the
        // two streams are taken at the same stage.
        node->update(nullptr, false);
        const std::string first = scene_testing::write_stream(node);
        const auto read = scene_testing::read_stream(first);
        ASSERT_TRUE(read);
        EXPECT_EQ(scene_testing::clsid_of(read), c.clsid);
        read->update(nullptr, false);
        // Comparing the bytes covers every stored value at once: one that was lost or changed in
        // loading would make the second stream differ from the first.
        EXPECT_EQ(scene_testing::write_stream(read), first);

        if (c.environment) {
            // Index 1 is the scene's environment plug. Nothing else is connected, so the
            // environment is the only thing this test adds to the scene.
            auto scene = scene_testing::make_registered(api::clsids::Scene);
            scene_testing::reconnect(scene, 1, node);
            scene->update(nullptr, false);
            const i_scene_t& face = scene_testing::render_face(scene);
            // Calling back() on an empty list is undefined, hence the ASSERT.
            ASSERT_FALSE(face.instances().empty());
            // The environment has to be the last instance. The scene hands out the same node
            // through two interfaces, so each pointer is compared with the node queried for that
            // same interface.
            EXPECT_EQ(face.instances().back(), iface::query<i_instance_t>(node).get());
            EXPECT_EQ(face.environment(), iface::query<i_environment_emission_t>(node).get());
        }
    }
}

} // namespace
} // namespace quorvel
