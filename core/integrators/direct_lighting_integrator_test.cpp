// The direct-lighting integrator: its node, the node the direct shader makes, its arrays and discard rule,
// its estimate on the sphere world against the path tracer limited to one bounce, and, with the occlusion
// integrator, the coverage of the sky beside the light they file under the beauty alone.
#include "core/integrators/direct_lighting_integrator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/integrators/integrator_testing.h"
#include "core/integrators/occlusion_integrator.h"
#include "core/integrators/path_trace_factory.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace integrator_testing;
using ::quorvel::testing::connect;
using ::quorvel::testing::make_node;

const direct_integrator_factory_t& factory_imp(const iface::iptr<i_integrator_factory_t>& factory)
{
    return dynamic_cast<const direct_integrator_factory_t&>(*factory.get());
}

TEST(DirectLightingIntegrator, NodeSettingsAndTheDirectShadersNode)
{
    auto node = make_node(clsids::DirectLightingIntegrator);
    ASSERT_EQ(node->plugs().size(), 5u);
    EXPECT_EQ(node->plugs().at(2)->name(), "min contribution");
    EXPECT_EQ(node->plugs().at(4)->name(), "use MIS");
    node->update(nullptr, false);
    const direct_lighting_settings_t s = factory_imp(iface::query<i_integrator_t>(node)->create_factory()).settings();
    EXPECT_EQ(s.max_path_length, 5);
    EXPECT_EQ(s.light_samples, 1);
    EXPECT_EQ(s.epsilon, 1.52587890625e-05f);
    EXPECT_TRUE(s.use_mis);

    iface::iptr<i_integrator_t> shader;
    ASSERT_TRUE(make_direct_integrator_node(nullptr, i_integrator_t::iid, shader.slot()));
    const direct_lighting_settings_t initial = factory_imp(shader->create_factory()).settings();
    EXPECT_EQ(initial.max_path_length, 10);
    EXPECT_EQ(initial.light_samples, 1);
    // an outer object only for i_unknown_t
    iface::iptr<iface::i_unknown_t> outer = iface::identity(node);
    iface::iptr<i_integrator_t> refused;
    EXPECT_FALSE(make_direct_integrator_node(outer, i_integrator_t::iid, refused.slot()));
}

TEST(DirectLightingIntegrator, ArraysAndDiscardRule)
{
    direct_lighting_settings_t settings;
    settings.max_path_length = 6;
    settings.light_samples = 3;
    auto factory = make_integrator_factory<direct_integrator_factory_t>(settings);
    recording_sampler_factory_t samplers;
    factory->prepare(sml::int2{{2, 2}}, {{"C<.>*L"}}, &samplers, nullptr, nullptr, nullptr, nullptr, nullptr);
    factory->request_sample_arrays();
    ASSERT_EQ(samplers.requests_2d().size(), 2u);
    ASSERT_EQ(samplers.requests_1d().size(), 3u);
    EXPECT_EQ(samplers.requests_2d()[0].count, 3);
    EXPECT_EQ(samplers.requests_2d()[1].count, 6);
    EXPECT_EQ(samplers.requests_1d()[0].count, 3);
    EXPECT_EQ(samplers.requests_1d()[1].count, 6);
    EXPECT_EQ(samplers.requests_1d()[2].count, 5);
    // the discard rule comes first and takes no output
    const AccumAutomata& automaton = *factory_imp(factory).automaton();
    EXPECT_EQ(automaton.output_count(), 1);
    path_accumulator_t accumulator(automaton, 1);
    accumulator.clear_set(0);
    const lpe_symbols_t& y = lpe_symbols();
    accumulator.push_state();
    for (lpe_symbol_t scattering : {y.singular, y.singular, y.diffuse, y.singular})
        accumulator.move(scattering == y.singular && accumulator.state() == 0 ? y.camera : y.reflect, scattering,
                         nullptr, y.stop);
    accumulator.move(y.light, y.diffuse, nullptr, y.stop);
    accumulator.accumulate(spectral_value_t(1.0f), 0);
    accumulator.pop_state();
    EXPECT_EQ(accumulator.set(0)[0][0], 0.0f) << "a caustic path adds nothing";
}

std::vector<pixel_estimate_t> direct(direct_lighting_settings_t settings, float albedo, int samples)
{
    lambert_material_t material(albedo);
    sphere_world_t world(&material, 1.0f);
    world_render_t render;
    return render.run(make_integrator_factory<direct_integrator_factory_t>(settings), world, 10, samples);
}

TEST(DirectLightingIntegrator, EqualsThePathTracerLimitedToOneBounce)
{
    path_trace_settings_t one_bounce;
    one_bounce.max_path_length = 2;
    one_bounce.light_samples = 1;
    one_bounce.caustics = true;
    one_bounce.specular_clamping = 1e10f;
    one_bounce.secondary_clamping = 1e10f;
    lambert_material_t material(0.7f);
    sphere_world_t world(&material, 1.0f);
    world_render_t render;
    const std::vector<pixel_estimate_t> traced =
        render.run(make_integrator_factory<path_trace_integrator_factory_t>(one_bounce), world, 10, 256);

    struct case_t {
        const char* name;
        bool use_mis;
        std::int32_t light_samples;
    };
    const case_t cases[] = {
        {"light samples weighed against the bsdf's own hits", true, 1},
        {"four light samples weighed against them", true, 4},
        {"light samples alone", false, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        direct_lighting_settings_t settings;
        settings.use_mis = c.use_mis;
        settings.light_samples = c.light_samples;
        const std::vector<pixel_estimate_t> pixels = direct(settings, 0.7f, 256);
        // the sphere's inner pixels: the direct light of a convex surface under light 1 is its albedo
        for (int i : {44, 45, 54, 55}) {
            EXPECT_NEAR(pixels[i].mean, traced[i].mean, 4.0 * std::hypot(pixels[i].error, traced[i].error) + 1e-3);
            EXPECT_NEAR(pixels[i].mean, 0.7, 4.0 * pixels[i].error + 1e-3);
        }
        EXPECT_EQ(pixels[0].mean, 0.0) << "emitters seen directly add nothing";
    }
}

TEST(DirectLightingIntegrator, NoLightSamplesRendersBlack)
{
    direct_lighting_settings_t settings;
    settings.light_samples = 0;
    for (const pixel_estimate_t& p : direct(settings, 1.0f, 4)) {
        EXPECT_EQ(p.mean, 0.0);
        EXPECT_EQ(p.film_samples, 4);
    }
}

// The two integrators that file their light under the beauty alone leave the sky uncovered in every output
// that reads the coverage: a camera ray that meets it adds the white of luminance exactly 1 there (the film
// inverts it to alpha 0), one that meets the sphere adds nothing. The beauty is the same light, to the bit,
// with or without those outputs beside it.
TEST(DirectLightingIntegrator, LightUnderTheBeautyAndTheSkyUncoveredInEveryCoverageOutput)
{
    const struct {
        const char* label;
        iface::iptr<i_integrator_factory_t> (*make)();
    } integrators[] = {
        {"direct lighting",
         [] { return make_integrator_factory<direct_integrator_factory_t>(direct_lighting_settings_t{}); }},
        {"occlusion", [] { return make_integrator_factory<occlusion_integrator_factory_t>(occlusion_settings_t{}); }},
    };
    for (const auto& c : integrators) {
        SCOPED_TRACE(c.label);
        lambert_material_t material(0.7f);
        sphere_world_t world(&material, 1.0f);
        world_render_t beauty_alone;
        const std::vector<pixel_estimate_t> alone = beauty_alone.run(c.make(), world, 10, 8);

        // a light-path output's coverage first, then the beauty and its coverage, as the renderer orders them
        world_render_t render;
        render.rules = {{"C<Ts>*B"}, {"C<.>*L"}, {"C<Ts>*B"}};
        render.output = 1;
        const std::vector<pixel_estimate_t> beauty = render.run(c.make(), world, 10, 8);
        ASSERT_EQ(beauty.size(), alone.size());
        for (std::size_t i = 0; i < beauty.size(); ++i)
            EXPECT_EQ(beauty[i].mean, alone[i].mean) << "pixel " << i;
        EXPECT_GT(beauty[44].mean, 0.0);
        for (const std::int32_t output : {0, 2}) {
            SCOPED_TRACE(output);
            render.output = output;
            const std::vector<pixel_estimate_t> coverage = render.run(c.make(), world, 10, 8);
            EXPECT_EQ(coverage[0].mean, 1.0) << "the corner sees only the sky";
            for (const int i : {44, 45, 54, 55})
                EXPECT_EQ(coverage[static_cast<std::size_t>(i)].mean, 0.0) << "pixel " << i << " sees only the sphere";
        }
    }
}

} // namespace
} // namespace quorvel
