// EnvironmentAreaEmission: a backdrop shows the environment behind it along the camera's line of sight,
// and nothing where its shadow ray is blocked, its shadow direction is flat or the environment is dark.
#include "core/lights/environment_area_emission.h"

#include <gtest/gtest.h>

#include "core/framework/class_table.h"
#include "core/lights/hdri_environment.h"
#include "core/lights/lights_testing.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;

struct EnvironmentAreaEmission : scene_testing::SceneTest {};

TEST_F(EnvironmentAreaEmission, ShowsTheEnvironmentWhereNothingShadowsIt)
{
    auto backdrop = lights_testing::make_light<occluded_environment_area_emission_t>();
    EXPECT_TRUE(backdrop->plugs().empty());
    const auto& emission = lights_testing::imp_of<occluded_environment_area_emission_imp_t>(backdrop);
    wavelength_quadrature_t quadrature;
    spectral_table_eval(quadrature);
    EXPECT_TRUE(emission.emits());
    EXPECT_EQ(emission.emitted_power(quadrature), 1.0f);

    auto hdri = lights_testing::make_light<hdri_environment_t>();
    auto null = scene_testing::make_registered(clsids::NullEnvironment);
    lights_testing::fake_scene_t scene({}, 10.0f);
    scene.environment_source = iface::query<i_environment_emission_t>(hdri).get();
    // the camera at the sphere's centre, so that the environment point faces it squarely
    lights_testing::light_context_t lc(&scene, {0, 0, 0});
    const spectral_value_t L = rgb_to_spectrum_basis2(lc.context, 1, 1, 1);
    surface_hit_t ground = lights_testing::hit_with_normal({0, 1, 0, 0}, {0.5f, -2.0f, 0.3f, 0});
    ground.epsilon_scale = 1.0f;

    struct { const char* name; float lens_u, aux_v; bool blocked; bool dark; float factor; } cases[] = {
        {"free", 0.3f, 0.6f, false, false, 12.566371f},
        {"blocked", 0.3f, 0.6f, true, false, 0.0f},
        {"a flat shadow direction", 0.3f, 0.0f, false, false, 0.0f},
        {"a dark environment", 0.3f, 0.6f, false, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.blocked = c.blocked;
        scene.environment_source = iface::query<i_environment_emission_t>(c.dark ? null : hdri).get();
        lc.sample.lens_u = c.lens_u;
        lc.sample.lens_v = 0.7f;
        lc.sample.aux_u = 0.25f;
        lc.sample.aux_v = c.aux_v;
        const std::uint64_t rays = lc.context.ray_count;
        spectral_value_t out;
        emission.eval_emission(out, ground, lc.context);
        EXPECT_EQ(lc.context.ray_count, rays + 1);
        for (int i = 0; i < lanes; ++i)
            EXPECT_NEAR(out.lane[i], c.factor * L.lane[i], 1e-4f * c.factor * L.lane[i]);
        EXPECT_EQ(lc.camera.last_lens[0], c.lens_u);
        // the shadow ray leaves the ground along the cosine draw, its start offset by the epsilon scale
        EXPECT_FLOAT_EQ(scene.last_occlusion_ray.t_near, 1.52587890625e-05f);
        EXPECT_NEAR(dot3(scene.last_occlusion_ray.direction, ground.Ns), std::sqrt(c.aux_v), 1e-5f);
    }

    // no scene or camera: nothing, never a crash
    render_context_t bare(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    spectral_value_t out(1.0f);
    EXPECT_TRUE(all_lanes(emission.eval_emission(out, ground, bare), 0.0f));
}

} // namespace
} // namespace quorvel
