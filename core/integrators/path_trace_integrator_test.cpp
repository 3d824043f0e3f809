// The path tracer: its node (plugs, defaults, held settings), the arrays its factory asks for, and its
// kernel on an analytic world: the white furnace, black without light, the first hit alone at length 1,
// no film sample for an unusable camera sample, and values that are not numbers kept off the film.
#include "core/integrators/path_trace_integrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/integrators/integrator_testing.h"
#include "core/integrators/path_trace_factory.h"
#include "core/lights/emission_sampler.h"
#include "core/values/evaluation.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace integrator_testing;
using ::quorvel::testing::connect;
using ::quorvel::testing::make_node;

// Exercises the path tracer from its node down to its pixels, against values that can be worked
// out by hand. The node tests plug small value nodes into an integrator node, and settings_of
// updates that node, has it create a factory and reads the held settings back. The kernel tests
// skip the node: they fill a render_t with settings, albedo and environment, and its run method
// builds a factory and renders a sphere world into per-pixel estimates. Order matters in the node
// tests, where a first update connects the defaults, a test then replaces some of them, and
// another update precedes the reading.
iface::iptr<api::i_node1_t> int_node(std::int32_t value)
{
    iface::iptr<api::i_node1_t> node;
    EXPECT_TRUE(int_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

iface::iptr<api::i_node1_t> float_node(float value)
{
    iface::iptr<api::i_node1_t> node;
    EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

// The cast is to a reference, so a factory of another class throws std::bad_cast and fails the
// test at once. The result refers into the object held by the argument and must not outlive it.
const path_trace_integrator_factory_t& factory_imp(const iface::iptr<i_integrator_factory_t>& factory)
{
    return dynamic_cast<const path_trace_integrator_factory_t&>(*factory.get());
}

// Updates first, so that plugs connected since the last update are taken into account by the new
// factory.
path_trace_settings_t settings_of(const iface::iptr<api::i_node1_t>& node)
{
    node->update(nullptr, false);
    // The factory is a temporary that lives until the end of this statement, which is why the
    // settings are returned by value.
    return factory_imp(iface::query<i_integrator_t>(node)->create_factory()).settings();
}

TEST(PathTraceIntegrator, ClassPlugsAndDefaults)
{
    auto node = make_node(api::clsids::PathTraceIntegrator);
    const iface::any_map& info = node_classes().at(api::clsids::PathTraceIntegrator).class_info();
    EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), "PathTraceIntegrator");
    EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), "Path Trace Integrator");
    EXPECT_TRUE(iface::query<i_integrator_t>(node));
    EXPECT_TRUE(iface::query<api::i_integrator_t>(node));
    EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), api::clsids::PathTraceIntegrator);
    EXPECT_EQ(iface::any_map_get<const std::vector<std::string>&>(*node->metadata(), "refs").size(), 2u);

    struct plug_case_t {
        std::int32_t index;
        const char* name;
        iface::guid_t accepted;
        const char* ui_name;
    };
    const plug_case_t plugs[] = {
        {0, "max path length", iids::i_int_t, "Max Path Length"},
        {1, "num light samples", iids::i_int_t, "Num Light Samples"},
        {2, "caustics", iids::i_bool_t, "Caustics"},
        {3, "specular clamping", iids::i_float_t, "Specular Clamping"},
        {4, "secondary clamping", iids::i_float_t, "Secondary Clamping"},
    };
    ASSERT_EQ(node->plugs().size(), 5u);
    for (const plug_case_t& p : plugs) {
        const auto& plug = node->plugs().at(p.index);
        EXPECT_EQ(plug->name(), p.name);
        EXPECT_EQ(plug->accepted_interfaces(), iface::guid_set{p.accepted});
        EXPECT_EQ(iface::any_map_get<std::string>(node->plug_info(p.name), "ui-name"), p.ui_name);
    }
    // the defaults connected at the first update, the fixed settings alongside
    const path_trace_settings_t s = settings_of(node);
    EXPECT_EQ(s.max_path_length, 12);
    EXPECT_EQ(s.light_samples, 4);
    EXPECT_TRUE(s.caustics);
    EXPECT_EQ(s.specular_clamping, 1.0f);
    EXPECT_EQ(s.secondary_clamping, 1.0f);
    EXPECT_EQ(s.roulette_start, 2);
    EXPECT_TRUE(s.use_mis);
    // The expected number is a power of two, 2 to the -16, which a float holds exactly, so an
    // exact comparison is fair.
    EXPECT_EQ(s.ray_epsilon, 1.52587890625e-05f);
}

TEST(PathTraceIntegrator, SettingsAreHeldToTheirLimits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct case_t {
        std::int32_t length, light_samples;
        float specular, secondary;
        std::int32_t held_length, held_light_samples;
        float held_specular, held_secondary;
    };
    // Each row gives four inputs, then the four values they must be held to. Together they pin the
    // ranges: length 1 to 1024, light samples 0 to 1024, specular clamping 0 to 1e10 and secondary
    // clamping 1e-4 to 1e10. A NaN clamping must come out as the upper limit, 1e10, not as NaN or
    // the lower one.
    const case_t cases[] = {
        {0, -3, 0.0f, 0.0f, 1, 0, 0.0f, 1e-4f},
        {-7, 0, -1.0f, 1e-5f, 1, 0, 0.0f, 1e-4f},
        {5, 2, 2e10f, 3e10f, 5, 2, 1e10f, 1e10f},
        {1 << 30, 1 << 30, nan, nan, 1024, 1024, 1e10f, 1e10f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.length);
        auto node = make_node(api::clsids::PathTraceIntegrator);
        // This update connects the defaults, which the four connections below then replace. Plug
        // 2, the caustics switch, keeps its default.
        node->update(nullptr, false);
        connect(node, 0, int_node(c.length));
        connect(node, 1, int_node(c.light_samples));
        connect(node, 3, float_node(c.specular));
        connect(node, 4, float_node(c.secondary));
        const path_trace_settings_t s = settings_of(node);
        EXPECT_EQ(s.max_path_length, c.held_length);
        EXPECT_EQ(s.light_samples, c.held_light_samples);
        EXPECT_EQ(s.specular_clamping, c.held_specular);
        EXPECT_EQ(s.secondary_clamping, c.held_secondary);
    }
}

TEST(PathTraceIntegrator, FactoryKeepsTheSettingsOfItsMoment)
{
    auto node = make_node(api::clsids::PathTraceIntegrator);
    node->update(nullptr, false);
    connect(node, 0, int_node(7));
    node->update(nullptr, false);
    auto factory = iface::query<i_integrator_t>(node)->create_factory();
    // The node is changed after the factory was made. The factory must still answer 7, while
    // settings_of, which updates and creates a new factory, must answer 3.
    connect(node, 0, int_node(3));
    EXPECT_EQ(factory_imp(factory).settings().max_path_length, 7);
    EXPECT_EQ(settings_of(node).max_path_length, 3);
}

TEST(PathTraceIntegrator, RequestsItsSixArrays)
{
    path_trace_settings_t settings;
    settings.max_path_length = 12;
    settings.light_samples = 4;
    auto factory = make_integrator_factory<path_trace_integrator_factory_t>(settings);
    recording_sampler_factory_t samplers;
    // The factory is prepared with the recording sampler factory before it requests its arrays, so
    // that the requests can be read back below.
    factory->prepare(sml::int2{{2, 2}}, {{"C<.>*L"}}, &samplers, nullptr, nullptr, nullptr, nullptr, nullptr);
    factory->request_sample_arrays();
    ASSERT_EQ(samplers.requests_2d().size(), 2u);
    ASSERT_EQ(samplers.requests_1d().size(), 4u);
    const std::int32_t counts_2d[] = {4, 11};
    // The counts follow from 4 light samples and length 12. Directions and lobes are indexed by b
    // - 1, because step 0 at the camera uses the camera's own samples, so 11 are enough. Roulette
    // and medium elements are indexed by b itself, from 0 to 11, and need 12.
    const std::int32_t counts_1d[] = {4, 11, 12, 12};
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(samplers.requests_2d()[i].count, counts_2d[i]);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(samplers.requests_1d()[i].count, counts_1d[i]);
    const path_trace_arrays_t& a = factory_imp(factory).arrays();
    EXPECT_EQ(a.light_pick_2d, 0);
    EXPECT_EQ(a.direction_2d, 1);
    EXPECT_EQ(a.light_pick_1d, 0);
    EXPECT_EQ(a.lobe_1d, 1);
    EXPECT_EQ(a.roulette_1d, 2);
    EXPECT_EQ(a.medium_1d, 3);
    std::vector<film_layer_t> layers;
    factory->declare_film_layers(layers);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].name, "eye");
}

// A background image that is not a number in the left half of the image, 2 in the right.
class half_broken_background_t final : public i_2d_spectrum_t {
public:
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    // The object lives on a test's stack, so the reference count is a constant and a release never
    // deletes it.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    spectral_value_t evaluate_illuminant(const point_2d_t& p, const render_context_t&) const override
    {
        return spectral_value_t(p[0] < 0.5f ? std::numeric_limits<float>::quiet_NaN() : 2.0f);
    }
    spectral_value_t evaluate_reflectance(const point_2d_t& p, const render_context_t& c) const override
    {
        return evaluate_illuminant(p, c);
    }
};

// The sphere world (a Lambertian of `albedo` under an environment of `environment`) through the path tracer.
struct render_t {
    float albedo = 1.0f;
    float environment = 1.0f;
    path_trace_settings_t settings;
    bool blind_camera = false;
    // Not owned: the caller keeps the image alive for as long as run is working.
    i_2d_spectrum_t* background = nullptr;
    // Overwritten by run, so it tells of the latest render only.
    std::int64_t dropped = 0;

    std::vector<pixel_estimate_t> run(int width, int samples)
    {
        // Declared before the world, which is given its address, so that it is destroyed after the
        // world.
        lambert_material_t material(albedo);
        sphere_world_t world(&material, environment);
        world_render_t render;
        render.blind_camera = blind_camera;
        render.background = background;
        const auto pixels =
            render.run(make_integrator_factory<path_trace_integrator_factory_t>(settings), world, width, samples);
        dropped = render.dropped;
        return pixels;
    }
};

// Sets both clampings to 1e10, the top of their range, so that the small radiances of these tests
// pass unclamped and the expected means stay exact. Fields not set here, such as use_mis and
// roulette_start, keep their defaults.
path_trace_settings_t clamps_off(std::int32_t light_samples)
{
    path_trace_settings_t s;
    s.max_path_length = 12;
    s.light_samples = light_samples;
    s.caustics = true;
    s.specular_clamping = 1e10f;
    s.secondary_clamping = 1e10f;
    return s;
}

// A sphere that reflects everything, in an environment of 1, must vanish: whatever path a sample
// takes, the expected value is 1. Light counted twice or lost between light samples and the path's
// own hits would move the mean away from 1.
TEST(PathTraceKernel, WhiteFurnace)
{
    struct case_t {
        const char* name;
        std::int32_t light_samples;
        bool use_mis;
    };
    // The rows steer the weight in surface_events. With 0 light samples an emitter hit by the path
    // counts whole, with use_mis it is weighted against the light samples, and without use_mis a
    // hit after a diffuse bounce counts nothing, which leaves that light to the samples.
    const case_t cases[] = {
        {"four light samples weighed against the path's own hits", 4, true},
        {"one light sample weighed against them", 1, true},
        {"the path's own hits alone", 0, true},
        {"light samples alone", 4, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        render_t render;
        render.settings = clamps_off(c.light_samples);
        render.settings.use_mis = c.use_mis;
        const std::vector<pixel_estimate_t> pixels = render.run(6, 64);
        double total = 0.0;
        for (const pixel_estimate_t& p : pixels) {
            EXPECT_EQ(p.film_samples, 64);
            // The added 1e-3 keeps the tolerance above zero where the error estimate itself is
            // zero or nearly so, as in pixels that see only the constant environment.
            EXPECT_NEAR(p.mean, 1.0, 4.0 * p.error + 1e-3);
            total += p.mean;
        }
        // The average over all 36 pixels has a fixed bound, which catches a small bias shared by
        // the pixels that the per-pixel tolerance could hide.
        EXPECT_NEAR(total / static_cast<double>(pixels.size()), 1.0, 0.01);
        EXPECT_EQ(render.dropped, 0);
    }
}

TEST(PathTraceKernel, AlbedoScalesTheSphere)
{
    // a convex sphere under uniform light of 1 reflects its albedo; the background stays 1
    render_t render;
    render.albedo = 0.5f;
    render.settings = clamps_off(2);
    const std::vector<pixel_estimate_t> pixels = render.run(10, 128);
    EXPECT_NEAR(pixels[0].mean, 1.0, 1e-5); // a corner sees the environment
    // Row 4, column 4 of a 10 pixel wide image. Since a convex sphere cannot light itself, there
    // is one reflection only: 0.5 x 1 = 0.5.
    const pixel_estimate_t& centre = pixels[4 * 10 + 4]; // wholly inside the sphere's outline
    EXPECT_NEAR(centre.mean, 0.5, 4.0 * centre.error + 1e-3);
}

TEST(PathTraceKernel, NoLightRendersBlack)
{
    render_t render;
    render.environment = 0.0f;
    render.settings = clamps_off(4);
    for (const pixel_estimate_t& p : render.run(4, 8)) {
        EXPECT_EQ(p.mean, 0.0);
        // Black samples still reach the film. A path that finds no light is a valid result of 0,
        // unlike the unusable camera sample tested further down.
        EXPECT_EQ(p.film_samples, 8);
    }
}

TEST(PathTraceKernel, LengthOneSeesOnlyTheFirstHit)
{
    render_t render;
    render.settings = clamps_off(4);
    // Step 0 traces the camera ray and raises b to 1, which ends the loop and also fails the b <
    // max_path_length test that guards direct lighting.
    render.settings.max_path_length = 1;
    const std::vector<pixel_estimate_t> pixels = render.run(10, 8);
    EXPECT_EQ(pixels[0].mean, 1.0) << "the environment seen directly";
    EXPECT_EQ(pixels[4 * 10 + 4].mean, 0.0) << "the sphere without a bounce or a light sample";
}

TEST(PathTraceKernel, DirectViewIsClampedBySpecularClamping)
{
    // light seen by the camera alone is held to 0.01 x "specular clamping"
    render_t render;
    render.settings = clamps_off(4);
    render.settings.specular_clamping = 20.0f;
    // An environment of 3 lies well above the limit of 0.01 x 20 = 0.2, so the clamp is sure to
    // act.
    render.environment = 3.0f;
    EXPECT_NEAR(render.run(4, 4)[0].mean, 0.2, 1e-6);
}

TEST(PathTraceKernel, UnusableCameraSampleAddsNoFilmSample)
{
    render_t render;
    render.settings = clamps_off(4);
    render.blind_camera = true;
    // With no start for the path the kernel returns before it appends anything, so the count is 0
    // and not 4 black samples.
    for (const pixel_estimate_t& p : render.run(2, 4))
        EXPECT_EQ(p.film_samples, 0);
}

TEST(PathTraceKernel, ValuesThatAreNotNumbersAreDroppedAndCounted)
{
    half_broken_background_t background;
    render_t render;
    render.settings = clamps_off(4);
    // Length 1 removes bounces and light samples, so the values on the film come from what the
    // camera sees directly.
    render.settings.max_path_length = 1;
    render.background = &background;
    const std::vector<pixel_estimate_t> pixels = render.run(4, 4);
    // corners see the background image: the left ones are dropped, the right ones carry 2
    EXPECT_EQ(pixels[0].mean, 0.0);
    // The mean is 2 and not 3, although the environment of 1 lies behind the image: without an
    // opacity input the background counts as fully opaque and hides it.
    EXPECT_EQ(pixels[3].mean, 2.0);
    // every sample of the first column at least, none of the right half
    EXPECT_GE(render.dropped, 4 * 4);
    // In a 4 x 4 image at 4 samples a pixel, the first column holds 16 samples and the left half
    // 32. The sphere covers part of the second column, so the exact count lies between the two.
    EXPECT_LE(render.dropped, 8 * 4);
}

} // namespace
} // namespace quorvel
