// The deprecated path tracer: its class information and settings, its arrays and discard rule, and its
// kernel on the sphere world (direct light counted once with MIS, background under "B" only).
#include "core/integrators/path_trace_integrator1.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/integrators/integrator_testing.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace integrator_testing;
using ::quorvel::testing::connect;
using ::quorvel::testing::make_node;

// Checks the deprecated path tracer from the outside in: first the node's class information and
// the settings its factory receives, then the sample arrays it requests from a recording sampler,
// and last the pixel means of a rendered sphere. The settings are read through factory_imp, whose
// reference cast throws std::bad_cast if the node made another kind of factory.
const path_trace_integrator1_factory_t& factory_imp(const iface::iptr<i_integrator_factory_t>& factory)
{
    return dynamic_cast<const path_trace_integrator1_factory_t&>(*factory.get());
}

TEST(PathTraceIntegrator1, ClassAndSettings)
{
    const iface::any_map& info = node_classes().at(clsids::PathTraceIntegrator1_Deprecated).class_info();
    EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), "PathTraceIntegrator1-Deprecated");
    EXPECT_EQ(info.count("ui-name"), 0u);
    const auto& listed = iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces");
    EXPECT_EQ(listed.count(api::iids::i_deprecated_t), 1u);
    EXPECT_EQ(listed.count(api::iids::i_integrator_t), 1u);

    auto node = make_node(clsids::PathTraceIntegrator1_Deprecated);
    EXPECT_TRUE(iface::query<i_integrator_t>(node));
    EXPECT_FALSE(iface::query<api::i_integrator_t>(node)) << "listed, never answered";
    ASSERT_EQ(node->plugs().size(), 7u);
    // The update comes before create_factory because the settings are read from the sources that
    // it delivers; the values expected below are the plugs' defaults.
    node->update(nullptr, false);
    const path_trace_settings_t s = factory_imp(iface::query<i_integrator_t>(node)->create_factory()).settings();
    EXPECT_EQ(s.max_path_length, 12);
    EXPECT_EQ(s.light_samples, 1);
    // This is 2 to the power -16, which a float holds exactly, so an exact comparison is sound.
    EXPECT_EQ(s.ray_epsilon, 1.52587890625e-05f);
    EXPECT_FALSE(s.caustics);

    iface::iptr<api::i_node1_t> zero;
    ASSERT_TRUE(float_t::create(nullptr, 0.0f, api::i_node1_t::iid, zero.slot()));
    connect(node, 3, zero);
    node->update(nullptr, false);
    // Zero has to arrive as zero: the epsilon is not raised to a lower bound.
    EXPECT_EQ(factory_imp(iface::query<i_integrator_t>(node)->create_factory()).settings().ray_epsilon, 0.0f);
}

TEST(PathTraceIntegrator1, ArraysAndDiscardRule)
{
    path_trace_settings_t settings;
    settings.max_path_length = 5;
    settings.light_samples = 2;
    auto factory = make_integrator_factory<path_trace_integrator1_factory_t>(settings);
    recording_sampler_factory_t samplers;
    factory->prepare(sml::int2{{2, 2}}, {{"C<.>*L"}}, &samplers, nullptr, nullptr, nullptr, nullptr, nullptr);
    factory->request_sample_arrays();
    ASSERT_EQ(samplers.requests_2d().size(), 2u);
    ASSERT_EQ(samplers.requests_1d().size(), 3u);
    // A maximum length of 5 gives 5 - 1 = 4 elements, as depth 0 draws from no array.
    EXPECT_EQ(samplers.requests_2d()[1].count, 4);
    EXPECT_EQ(samplers.requests_1d()[2].count, 4);
    // the discard rule is compiled but owns no output
    EXPECT_EQ(factory_imp(factory).automaton()->output_count(), 1);
}

TEST(PathTraceIntegrator1, DirectLightCountedOnceBackgroundUnderB)
{
    // With a reflectance of 1 under uniform light of 1, the sphere must look exactly as bright as
    // the background. Counting the light twice would give about 2, and losing a share of it would
    // fall below 1.
    lambert_material_t material(1.0f);
    sphere_world_t world(&material, 1.0f);
    struct case_t {
        const char* name;
        bool use_mis;
        std::int32_t light_samples;
    };
    for (const case_t& c : {case_t{"MIS with the continuations' emission", true, 1},
                            case_t{"MIS with four light samples", true, 4}, case_t{"light samples alone", false, 1}}) {
        SCOPED_TRACE(c.name);
        path_trace_settings_t settings;
        settings.max_path_length = 4;
        settings.light_samples = c.light_samples;
        settings.use_mis = c.use_mis;
        // Clamping would cut bright samples and lower the means, so both limits are set far out of
        // reach.
        settings.specular_clamping = 1e10f;
        settings.secondary_clamping = 1e10f;
        world_render_t render;
        render.rules = {{"C<.>*L"}, {"CB"}};
        const std::vector<pixel_estimate_t> beauty =
            render.run(make_integrator_factory<path_trace_integrator1_factory_t>(settings), world, 10, 128);
        // The four central pixels of the 10 by 10 image, all on the sphere. The added 1e-3 leaves
        // some tolerance when the estimated error is 0.
        for (int i : {44, 45, 54, 55})
            EXPECT_NEAR(beauty[i].mean, 1.0, 4.0 * beauty[i].error + 1e-3);
        EXPECT_EQ(beauty[0].mean, 0.0) << "light seen directly adds nothing to C<.>*L";
        render.output = 1;
        const std::vector<pixel_estimate_t> background =
            render.run(make_integrator_factory<path_trace_integrator1_factory_t>(settings), world, 10, 4);
        // The background carries no noise, so four samples and an exact comparison are enough.
        EXPECT_EQ(background[0].mean, 1.0);
        EXPECT_EQ(background[44].mean, 0.0);
    }
}

} // namespace
} // namespace quorvel
