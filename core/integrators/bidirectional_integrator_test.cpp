// The bidirectional integrator: its node (plugs, defaults, held settings), its factory's layers and
// arrays, and its kernel on the analytic sphere world: the white furnace, agreement with the path tracer,
// black without light or without length, the camera sample that cannot start, and the error bounds.
#include "core/integrators/bidirectional_integrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/integrators/integrator_testing.h"
#include "core/integrators/path_trace_factory.h"
#include "core/samplers/sampler.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace integrator_testing;
using ::quorvel::testing::connect;
using ::quorvel::testing::make_node;

// The cast is to a reference, so a factory of another class throws std::bad_cast and fails the
// test instead of yielding a null pointer. The result refers into the object the smart pointer
// holds, so it must not be used after that pointer lets go.
const bidirectional_integrator_factory_t& factory_imp(const iface::iptr<i_integrator_factory_t>& factory)
{
    return dynamic_cast<const bidirectional_integrator_factory_t&>(*factory.get());
}

// Reads the settings the way a render would get them, through a newly created factory. That
// factory is a temporary that lasts until the end of the return expression, so the settings have
// to leave by value; a returned reference could dangle.
bidirectional_settings_t settings_of(const iface::iptr<api::i_node1_t>& node)
{
    return factory_imp(iface::query<i_integrator_t>(node)->create_factory()).settings();
}

TEST(BidirectionalIntegrator, ClassPlugsAndDefaults)
{
    auto node = make_node(clsids::BidirectionalIntegrator);
    const iface::any_map& info = node_classes().at(clsids::BidirectionalIntegrator).class_info();
    EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), "BidirectionalIntegrator");
    EXPECT_EQ(iface::any_map_get<std::string>(info, "ui-name"), "Bidirectional Integrator");
    // Two interfaces share the name i_integrator_t, one in this namespace and one in api, and the
    // node has to answer both.
    EXPECT_TRUE(iface::query<i_integrator_t>(node));
    EXPECT_TRUE(iface::query<api::i_integrator_t>(node));
    EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), clsids::BidirectionalIntegrator);
    EXPECT_EQ(iface::any_map_get<const std::vector<std::string>&>(*node->metadata(), "refs").size(), 2u);

    struct plug_case_t {
        std::int32_t index;
        const char* name;
        iface::guid_t accepted;
        const char* ui_name;
    };
    const plug_case_t plugs[] = {
        {0, "max path length", iids::i_int_t, "Max Path Length"},
        {1, "num light samples", iids::i_int_t, "Num Light samples"},
        {2, "specular clamping", iids::i_float_t, "Specular Clamping"},
        {3, "secondary clamping", iids::i_float_t, "Secondary Clamping"},
    };
    ASSERT_EQ(node->plugs().size(), 4u);
    for (const plug_case_t& p : plugs) {
        const auto& plug = node->plugs().at(p.index);
        EXPECT_EQ(plug->name(), p.name);
        // The comparison is of whole sets, so a plug that accepted a second interface besides the
        // expected one would fail too.
        EXPECT_EQ(plug->accepted_interfaces(), iface::guid_set{p.accepted});
        EXPECT_EQ(iface::any_map_get<std::string>(node->plug_info(p.name), "ui-name"), p.ui_name);
    }

    // before any input was read: lengths 8
    const bidirectional_settings_t initial = settings_of(node);
    EXPECT_EQ(initial.max_eye_length, 8);
    EXPECT_EQ(initial.max_combined_length, 8);
    // The update is what reads the plugs, here their defaults, and moves the lengths from 8 to 12.
    // A factory made before the first update therefore carries different lengths from one made
    // after it.
    node->update(nullptr, false);
    const bidirectional_settings_t s = settings_of(node);
    EXPECT_EQ(s.max_eye_length, 12);
    EXPECT_EQ(s.max_light_length, 12);
    EXPECT_EQ(s.max_combined_length, 12);
    EXPECT_EQ(s.eye_roulette_start, 2);
    EXPECT_EQ(s.light_roulette_start, 2);
    // This is 2^-16, which a float holds exactly, so plain equality is enough.
    EXPECT_EQ(s.epsilon, 1.52587890625e-05f);
    EXPECT_EQ(s.light_samples, 1);
    EXPECT_EQ(s.specular_clamping, 1.0f);
    EXPECT_EQ(s.secondary_clamping, 1.0f);

    iface::iptr<api::i_node1_t> made;
    ASSERT_TRUE(make_bidirectional_integrator_node(nullptr, api::i_node1_t::iid, made.slot()));
    EXPECT_TRUE(iface::query<i_integrator_t>(made));
    // The first argument must be null: the call above succeeds with null, while the same call with
    // an existing node returns false.
    iface::iptr<api::i_node1_t> refused;
    EXPECT_FALSE(make_bidirectional_integrator_node(node, api::i_node1_t::iid, refused.slot()));
}

// Out-of-range inputs are moved to the nearest limit and never refused. Lengths end in 1 to 1024,
// light samples in 0 to 1024, the specular clamp in 0 to 1e10 and the secondary clamp in 1e-4 to
// 1e10. The two lower clamp limits differ: in the first row a specular 0 stays 0, while a
// secondary 1e-5 is raised to 1e-4.
TEST(BidirectionalIntegrator, SettingsAreHeldToTheirLimits)
{
    struct case_t {
        std::int32_t length, light_samples;
        float specular, secondary;
        std::int32_t held_length, held_samples;
        float held_specular, held_secondary;
    };
    // A NaN input has to end at the upper limit, 1e10. It must not pass through, since it compares
    // unequal to everything and would slip past a simple range test.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const case_t cases[] = {
        {5, 3, 0.0f, 1e-5f, 5, 3, 0.0f, 1e-4f},
        {0, -2, -1.0f, 2e10f, 1, 0, 0.0f, 1e10f},     // a length of 0 would hold nothing: held to 1
        {-7, 0, 3e10f, 0.5f, 1, 0, 1e10f, 0.5f},
        {5000, 99999, nan, nan, 1024, 1024, 1e10f, 1e10f}, // lengths size per-instance storage
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.length);
        auto node = make_node(clsids::BidirectionalIntegrator);
        connect(node, 0, int_t::default_source(c.length)());
        connect(node, 1, int_t::default_source(c.light_samples)());
        connect(node, 2, float_t::default_source(c.specular)());
        connect(node, 3, float_t::default_source(c.secondary)());
        // Inputs have to be connected before this update, as settings_of sees only what the last
        // update read.
        node->update(nullptr, false);
        const bidirectional_settings_t s = settings_of(node);
        // One length plug feeds all three length settings, so each row expects the same held value
        // three times.
        EXPECT_EQ(s.max_eye_length, c.held_length);
        EXPECT_EQ(s.max_light_length, c.held_length);
        EXPECT_EQ(s.max_combined_length, c.held_length);
        EXPECT_EQ(s.light_samples, c.held_samples);
        EXPECT_EQ(s.specular_clamping, c.held_specular);
        EXPECT_EQ(s.secondary_clamping, c.held_secondary);
    }
}

TEST(BidirectionalIntegrator, FactoryDeclaresTwoLayersAndTwelveArrays)
{
    // The eye length, light length and light sample count all differ, so each array size below
    // shows which setting it came from: 5 + 1 = 6, 3 + 1 = 4, and 2.
    bidirectional_settings_t settings;
    settings.max_eye_length = 5;
    settings.max_light_length = 3;
    settings.light_samples = 2;
    auto factory = make_integrator_factory<bidirectional_integrator_factory_t>(settings);
    std::vector<film_layer_t> layers;
    factory->declare_film_layers(layers);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].name, "eye");
    EXPECT_EQ(layers[0].kind, film_layer_weight_normalised);
    EXPECT_EQ(layers[1].name, "light");
    EXPECT_EQ(layers[1].kind, 0);

    // Arrays cannot be requested before prepare, which is what hands the factory its sampler
    // factory; the early call has to throw std::logic_error.
    EXPECT_THROW(factory->request_sample_arrays(), std::logic_error);
    lambert_material_t material(1.0f);
    sphere_world_t world(&material, 1.0f);
    const emission_sampler_t lights(world);
    recording_sampler_factory_t samplers;
    // The factory is given plain addresses of locals, so the world, the emission sampler and the
    // recording sampler factory must still be alive when the arrays are requested.
    factory->prepare(sml::int2{{4, 4}}, {{"C<.>*L"}}, &samplers, nullptr, &world, nullptr, nullptr, &lights);
    factory->request_sample_arrays();
    // in request order: the eye side's arrays (E + 1), the light start, the light side's (L + 1), the picks
    const std::vector<sample_request_t> expected_1d = {{0, 6, 0}, {0, 6, 0}, {0, 6, 0}, {0, 1, request_redrawn},
                                                       {0, 4, request_redrawn}, {0, 4, request_redrawn},
                                                       {0, 4, 0}, {0, 2, 0}};
    // These four and the eight one-dimensional requests above make up the twelve arrays. The order
    // matters because requests are compared by position.
    const std::vector<sample_request_t> expected_2d = {{0, 6, 0}, {0, 1, request_redrawn}, {0, 4, request_redrawn},
                                                       {0, 2, 0}};
    // The sizes are asserted first because the loops index the recorded requests by the expected
    // count; a shorter recording would otherwise be read past its end.
    ASSERT_EQ(samplers.requests_1d().size(), expected_1d.size());
    ASSERT_EQ(samplers.requests_2d().size(), expected_2d.size());
    // Only count and flags are compared. The leading 0 in each expected row is a filler that is
    // never checked.
    for (std::size_t i = 0; i < expected_1d.size(); ++i) {
        EXPECT_EQ(samplers.requests_1d()[i].count, expected_1d[i].count) << "1D request " << i;
        EXPECT_EQ(samplers.requests_1d()[i].flags, expected_1d[i].flags) << "1D request " << i;
    }
    for (std::size_t i = 0; i < expected_2d.size(); ++i) {
        EXPECT_EQ(samplers.requests_2d()[i].count, expected_2d[i].count) << "2D request " << i;
        EXPECT_EQ(samplers.requests_2d()[i].flags, expected_2d[i].flags) << "2D request " << i;
    }
}

// The sphere world (a Lambertian of `albedo` under an environment of `environment`) through the
// bidirectional integrator.
struct render_t {
    // The defaults describe a white furnace: a surface that absorbs nothing under an environment
    // of 1, so every pixel should come out as 1.
    float albedo = 1.0f;
    float environment = 1.0f;
    bidirectional_settings_t settings;
    bool blind_camera = false;
    std::vector<lpe_rule_set_t> rules{{"C<.>*L"}};
    // Overwritten by each run, so it describes the latest render only.
    std::int64_t dropped = 0;

    // The material is declared before the world because the world is given its address; locals are
    // destroyed in reverse order, so the material outlives it.
    std::vector<pixel_estimate_t> run(int width, int samples)
    {
        lambert_material_t material(albedo);
        sphere_world_t world(&material, environment);
        world_render_t render;
        render.blind_camera = blind_camera;
        render.rules = rules;
        const auto pixels =
            render.run(make_integrator_factory<bidirectional_integrator_factory_t>(settings), world, width, samples);
        dropped = render.dropped;
        return pixels;
    }
};

// Clamping can only take light away, which would pull the means below the analytic values and
// below the path tracer's. Both clamps are therefore set to 1e10, the highest value the node
// itself lets through, instead of the node's default of 1. All lengths are 12; a test that wants
// others must overwrite them after this call.
bidirectional_settings_t clamps_off(std::int32_t light_samples)
{
    bidirectional_settings_t s;
    s.max_eye_length = s.max_light_length = s.max_combined_length = 12;
    s.light_samples = light_samples;
    s.specular_clamping = 1e10f;
    s.secondary_clamping = 1e10f;
    return s;
}

// The expected 1 does not depend on how a path is found, so the cases may change the number of
// light samples freely. If the weights of the competing strategies did not add up to one, light
// would be counted twice or lost and the mean would leave 1. Short subpaths lose nothing either:
// light leaving a convex sphere cannot hit it again, so one reflection is the longest path there
// is.
TEST(BidirectionalKernel, WhiteFurnace)
{
    struct case_t {
        const char* name;
        std::int32_t light_samples;
        std::int32_t length;
    };
    const case_t cases[] = {
        {"one light sample", 1, 12},
        {"four light samples", 4, 12},
        {"light samples off: the light subpath's joins alone", 0, 12},
        {"the shortest subpaths that reach a reflection", 1, 3},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        render_t render;
        render.settings = clamps_off(c.light_samples);
        render.settings.max_eye_length = render.settings.max_light_length = render.settings.max_combined_length = c.length;
        const std::vector<pixel_estimate_t> pixels = render.run(6, 64);
        double total = 0.0;
        for (const pixel_estimate_t& p : pixels) {
            EXPECT_EQ(p.film_samples, 64);
            // The fixed 1e-3 is needed where a pixel sees only the constant environment and its
            // standard error is close to zero. With an error of 0.002 the allowance is 0.009.
            EXPECT_NEAR(p.mean, 1.0, 4.0 * p.error + 1e-3);
            total += p.mean;
        }
        // Averaging over all pixels cancels much of the noise, so this tighter 1% limit can show a
        // small bias that the per-pixel check would let through.
        EXPECT_NEAR(total / static_cast<double>(pixels.size()), 1.0, 0.01);
        EXPECT_EQ(render.dropped, 0);
    }
}

TEST(BidirectionalKernel, AgreesWithThePathTracer)
{
    // a grey sphere: every pixel's mean within a few standard errors of the path tracer's
    lambert_material_t material(0.5f);
    sphere_world_t world(&material, 1.0f);
    world_render_t render;
    bidirectional_settings_t settings = clamps_off(2);
    const auto ours = render.run(make_integrator_factory<bidirectional_integrator_factory_t>(settings), world, 8, 128);
    // The reference has to estimate the same quantity, so it gets the same length of 12, the same
    // two light samples and the same lifted clamps.
    path_trace_settings_t reference;
    reference.max_path_length = 12;
    reference.light_samples = 2;
    reference.caustics = true;
    reference.specular_clamping = 1e10f;
    reference.secondary_clamping = 1e10f;
    const auto theirs = render.run(make_integrator_factory<path_trace_integrator_factory_t>(reference), world, 8, 128);
    double ours_total = 0.0, theirs_total = 0.0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        // Both sides are noisy, so their variances are added: errors of 0.003 and 0.004 combine to
        // 0.005, which allows a difference of 0.021.
        const double error = std::sqrt(ours[i].error * ours[i].error + theirs[i].error * theirs[i].error);
        EXPECT_NEAR(ours[i].mean, theirs[i].mean, 4.0 * error + 1e-3) << "pixel " << i;
        ours_total += ours[i].mean;
        theirs_total += theirs[i].mean;
    }
    EXPECT_NEAR(ours_total / theirs_total, 1.0, 0.02);
    // Row 4, column 4 of an image 8 wide looks at the sphere. One reflection of an environment of
    // 1 with albedo 0.5 gives 0.5, a known value that would also expose an error shared by both
    // integrators.
    const pixel_estimate_t& centre = ours[4 * 8 + 4];
    EXPECT_NEAR(centre.mean, 0.5, 4.0 * centre.error + 1e-3);
}

// Tells apart a sample that appends nothing from one that appends zeros. Both leave a mean of 0,
// so only the film sample count, 0 or 4, shows the difference. Without film samples the mean still
// has to be 0 and not the NaN of a division by zero.
TEST(BidirectionalKernel, WhatEachSampleAppends)
{
    struct case_t {
        const char* name;
        float environment;
        std::int32_t length;
        bool blind;
        std::int32_t film_samples; // per pixel of 4 samples
        double corner, centre;     // the means of a corner (environment) and of the centre (sphere)
        double errors;             // how many standard errors the centre may be off (0: exactly)
    };
    const case_t cases[] = {
        // no emitter: the light start fails, so nothing at all reaches the film
        {"no light", 0.0f, 12, false, 0, 0.0, 0.0, 0.0},
        // length 1: the camera vertex alone, no strategy; a sample of zeros
        {"length one", 1.0f, 1, false, 4, 0.0, 0.0, 0.0},
        // length 2 (two edges): the environment seen directly, and the sphere lit by it directly, which a
        // white convex sphere turns into 1
        {"length two", 1.0f, 2, false, 4, 1.0, 1.0, 4.0},
        // a camera sample that cannot start still hands over its (zero) film sample
        {"blind camera", 1.0f, 12, true, 4, 0.0, 0.0, 0.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        render_t render;
        render.environment = c.environment;
        render.settings = clamps_off(1);
        render.settings.max_eye_length = render.settings.max_light_length = render.settings.max_combined_length = c.length;
        render.blind_camera = c.blind;
        const std::vector<pixel_estimate_t> pixels = render.run(6, 4);
        for (const pixel_estimate_t& p : pixels)
            EXPECT_EQ(p.film_samples, c.film_samples);
        // Exact equality works because a corner ray misses the sphere: its four samples are all
        // the same constant, 0 or 1, and average without rounding.
        EXPECT_EQ(pixels[0].mean, c.corner);
        const pixel_estimate_t& centre = pixels[2 * 6 + 2];
        // Only the length-two case has a noisy centre, since its light arrives by random
        // reflection; the other rows expect exactly 0.
        if (c.errors > 0.0)
            EXPECT_NEAR(centre.mean, c.centre, c.errors * centre.error + 1e-3);
        else
            EXPECT_EQ(centre.mean, c.centre);
    }
}

TEST(BidirectionalKernel, LightPathExpressionsSortTheLight)
{
    // the environment seen directly is "CL"; light reflected once by the diffuse sphere is "CDL"
    render_t render;
    render.settings = clamps_off(1);
    render.rules = {{"CL"}, {"CDL"}, {"C<.>*L"}};
    // Every run carries all three rules and only the selected output changes. The third rule takes
    // in everything, so its value should be the sum of the other two: 1 + 0 at the corner and 0 +
    // 0.5 at the centre.
    for (std::int32_t output = 0; output < 3; ++output) {
        SCOPED_TRACE(output);
        lambert_material_t material(0.5f);
        sphere_world_t world(&material, 1.0f);
        world_render_t r;
        r.rules = render.rules;
        r.output = output;
        const auto pixels = r.run(make_integrator_factory<bidirectional_integrator_factory_t>(render.settings), world, 6, 32);
        const pixel_estimate_t& corner = pixels[0];
        const pixel_estimate_t& centre = pixels[2 * 6 + 2];
        // Only the reflected-light output, number 1, is black at the corner. At the centre it is
        // output 0, the directly seen environment, that is black.
        EXPECT_NEAR(corner.mean, output == 1 ? 0.0 : 1.0, 1e-5);
        EXPECT_NEAR(centre.mean, output == 0 ? 0.0 : 0.5, 4.0 * centre.error + 1e-3);
    }
}

TEST(BidirectionalKernel, ErrorBoundsOfPositions)
{
    struct case_t {
        float x;
        float error;
    };
    // Floats just above 1 are 2^-23 apart, so 128 such steps make 2^-16, and the sign makes no
    // difference. At 1e9 neighbouring floats are 64 apart and 128 steps would be 8192, so the
    // upper bound of 0.1 takes over; infinity must end there too.
    const case_t cases[] = {
        {1.0f, 128.0f * std::ldexp(1.0f, -23)},
        {-1.0f, 128.0f * std::ldexp(1.0f, -23)},
        {0.0f, 1e-9f},                             // the smallest bound
        {1e9f, 0.1f},                              // the largest bound
        {std::numeric_limits<float>::infinity(), 0.1f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_FLOAT_EQ(step_error_128(c.x), c.error);
    }
    // The bound for a whole position is the one for magnitude 1, the largest in this vector. It is
    // neither the sum over the components nor the 1e-9 that the zero component would give alone.
    EXPECT_FLOAT_EQ(position_error_bound(vector4_t{0.0f, -1.0f, 0.5f, 1.0f}), 128.0f * std::ldexp(1.0f, -23));
}

} // namespace
} // namespace quorvel
