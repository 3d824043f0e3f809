// Lights in a real scene: an escaped ray ends on the environment, the emission sampler finds its emitter
// by the hit's instance and the environment's record carries the map's radiance; a scene left without an
// environment gets the null one and offers no light.
#include <gtest/gtest.h>

#include "core/framework/class_table.h"
#include "core/lights/emission_sampler.h"
#include "core/lights/hdri_environment.h"
#include "core/lights/lights_testing.h"
#include "core/values/rgb_color.h"

namespace quorvel {
namespace {

struct LightsInAScene : scene_testing::SceneTest {};

TEST_F(LightsInAScene, EscapedRaysFindTheEnvironmentThroughTheSampler)
{
    auto sphere = scene_testing::make_instance(api::clsids::SurfaceInstance, scene_testing::make_sphere(2.0f));
    auto scene = scene_testing::make_scene({sphere});
    const i_scene_t& face = scene_testing::render_face(scene);
    {
        const emission_sampler_t sampler(face);
        EXPECT_TRUE(sampler.elements().empty());
        EXPECT_EQ(sampler.pick(0.5f).probability, 0.0f);
    }

    auto hdri = scene_testing::make_registered(api::clsids::HDRIEnvironment);
    iface::iptr<api::i_node1_t> map;
    ASSERT_TRUE(rgb_spectrum_t::create_scaled(nullptr, 3.0f, sml::float3{1, 1, 1}, api::i_node1_t::iid, map.slot()));
    scene_testing::reconnect(hdri, 0, map);
    scene_testing::reconnect(scene, 1, hdri);
    scene->update(nullptr, false);
    ASSERT_EQ(face.emitters().size(), 1u);

    const emission_sampler_t sampler(face);
    ASSERT_EQ(sampler.elements().size(), 1u);
    const auto environment_index = static_cast<std::int32_t>(face.instances().size() - 1);
    EXPECT_EQ(sampler.elements()[0].instance, environment_index);
    EXPECT_FLOAT_EQ(sampler.pick(0.3f).probability, 1.0f);

    lights_testing::light_context_t lc(const_cast<i_scene_t*>(&face), {0, 0, 10});
    surface_hit_t from;
    from.P = vector4_t{0, 0, 10, 0};
    surface_hit_t hit;
    face.intersect(scene_testing::ray_of({0, 0, 10}, {0, 0, 1}), hit, lc.context);
    EXPECT_EQ(hit.instance_id, environment_index);
    i_emission_t* emitter = sampler.emitter_of_instance(hit.instance_id);
    ASSERT_EQ(emitter, iface::query<i_emission_t>(hdri).get());
    emission_record_t* head = nullptr;
    emission_record_t** tail = &head;
    float weight_sum = 0.0f;
    emitter->emission_at_hit(from, hit, 1.0f, weight_sum, tail, lc.context);
    ASSERT_NE(head, nullptr);
    const spectral_value_t L = rgb_to_spectrum_basis2(lc.context, 3.0f, 3.0f, 3.0f);
    EXPECT_NEAR(head->value.lane[0], L.lane[0], 1e-4f * L.lane[0]);
    EXPECT_GT(head->density, 0.0f);

    // the sphere's instance emits nothing
    EXPECT_EQ(sampler.emitter_of_instance(0), nullptr);
    EXPECT_EQ(sampler.element_probability(0, 0), 0.0f);
}

} // namespace
} // namespace quorvel
