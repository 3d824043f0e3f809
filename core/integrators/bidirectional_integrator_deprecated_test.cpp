// The deprecated bidirectional integrators: both classes' information, inputs and conversions, their
// factory's layers, arrays and discard rule, and the kernel on the analytic sphere world: the white
// furnace with and without direct light samples, agreement with the path tracer, what each sample
// appends and how the light-path outputs sort the light.
#include "core/integrators/bidirectional_integrator_deprecated.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/integrators/integrator_testing.h"
#include "core/integrators/path_trace_factory.h"
#include "core/samplers/sampler.h"
#include "core/values/transform_testing.h"

namespace quorvel {
namespace {

using namespace integrator_testing;
using ::quorvel::testing::connect;
using ::quorvel::testing::make_node;

const bidirectional_integrator1_factory_t& factory_imp(const iface::iptr<i_integrator_factory_t>& factory)
{
    return dynamic_cast<const bidirectional_integrator1_factory_t&>(*factory.get());
}

bidirectional1_settings_t settings_of(const iface::iptr<api::i_node1_t>& node)
{
    return factory_imp(iface::query<i_integrator_t>(node)->create_factory()).settings();
}

TEST(BidirectionalIntegrator1, ClassesListTheMarkersAndAnswerTheRenderFace)
{
    struct case_t {
        iface::guid_t clsid;
        const char* name;
        std::size_t plugs;
    };
    const case_t cases[] = {
        {clsids::BidirectionalIntegrator_Deprecated, "BidirectionalIntegrator-Deprecated", 5},
        {clsids::BidirectionalIntegrator11_Deprecated, "BidirectionalIntegrator11-Deprecated", 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const iface::any_map& info = node_classes().at(c.clsid).class_info();
        EXPECT_EQ(iface::any_map_get<std::string>(info, "class_name"), c.name);
        EXPECT_EQ(info.count("ui-name"), 0u);
        const auto& listed = iface::any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        EXPECT_EQ(listed.count(api::iids::i_deprecated_t), 1u);
        EXPECT_EQ(listed.count(api::iids::i_integrator_t), 1u);

        auto node = make_node(c.clsid);
        EXPECT_TRUE(iface::query<i_integrator_t>(node));
        EXPECT_FALSE(iface::query<api::i_integrator_t>(node)) << "listed, never answered";
        EXPECT_EQ(iface::query<iface::i_serializable_t>(node)->clsid(), c.clsid);
        EXPECT_EQ(node->plugs().size(), c.plugs);
        EXPECT_EQ(node->metadata()->count("desc"), 0u);
    }
}

TEST(BidirectionalIntegrator1, InputsAsTheNodesReadThem)
{
    const float epsilon = 1.52587890625e-05f;
    struct input_t {
        std::int32_t plug;
        int value; // an integer, a flag (0/1) or a float for plug "epsilon"
    };
    struct case_t {
        const char* name;
        iface::guid_t clsid;
        std::vector<input_t> inputs;
        bidirectional1_settings_t expected;
    };
    const case_t cases[] = {
        {"deprecated 1.0, defaults", clsids::BidirectionalIntegrator_Deprecated, {},
         {8, 8, 12, 2, 2, epsilon, true}},
        // eye and light lengths below 1 become 0 (the light subpath still holds its start: 1); a combined
        // length below 2 becomes 1
        {"deprecated 1.0, short", clsids::BidirectionalIntegrator_Deprecated, {{0, -3}, {1, 0}, {2, 0}, {3, 0}},
         {0, 1, 1, 2, 2, epsilon, false}},
        {"deprecated 1.0, epsilon in units of 2^-23", clsids::BidirectionalIntegrator_Deprecated, {{4, 256}},
         {8, 8, 12, 2, 2, 2.0f * epsilon, true}},
        {"deprecated 1.0, lengths past the limit", clsids::BidirectionalIntegrator_Deprecated,
         {{0, 5000}, {1, 5000}, {2, 5000}}, {1024, 1024, 1024, 2, 2, epsilon, true}},
        {"deprecated 1.1, defaults", clsids::BidirectionalIntegrator11_Deprecated, {},
         {12, 12, 12, 2, 2, epsilon, true}},
        {"deprecated 1.1, one length for all", clsids::BidirectionalIntegrator11_Deprecated, {{0, 5}},
         {5, 5, 5, 2, 2, epsilon, true}},
        {"deprecated 1.1, zero", clsids::BidirectionalIntegrator11_Deprecated, {{0, 0}}, {0, 1, 1, 2, 2, epsilon, true}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = make_node(c.clsid);
        node->update(nullptr, false);
        for (const input_t& input : c.inputs) {
            iface::iptr<api::i_node1_t> source;
            if (c.clsid == clsids::BidirectionalIntegrator_Deprecated && input.plug == 3)
                ASSERT_TRUE(bool_t::create(nullptr, input.value != 0, api::i_node1_t::iid, source.slot()));
            else if (c.clsid == clsids::BidirectionalIntegrator_Deprecated && input.plug == 4)
                ASSERT_TRUE(float_t::create(nullptr, static_cast<float>(input.value), api::i_node1_t::iid, source.slot()));
            else
                ASSERT_TRUE(int_t::create(nullptr, input.value, api::i_node1_t::iid, source.slot()));
            connect(node, input.plug, source);
        }
        node->update(nullptr, false);
        const bidirectional1_settings_t s = settings_of(node);
        EXPECT_EQ(s.max_eye_length, c.expected.max_eye_length);
        EXPECT_EQ(s.max_light_length, c.expected.max_light_length);
        EXPECT_EQ(s.max_combined_length, c.expected.max_combined_length);
        EXPECT_EQ(s.eye_roulette_start, 2);
        EXPECT_EQ(s.light_roulette_start, 2);
        EXPECT_FLOAT_EQ(s.epsilon, c.expected.epsilon);
        EXPECT_EQ(s.use_direct_lighting, c.expected.use_direct_lighting);
    }
}

TEST(BidirectionalIntegrator1, FactoryDeclaresTwoLayersTenArraysAndTheDiscardRule)
{
    bidirectional1_settings_t settings;
    settings.max_eye_length = 5;
    settings.max_light_length = 3;
    auto factory = make_integrator_factory<bidirectional_integrator1_factory_t>(settings);
    std::vector<film_layer_t> layers;
    factory->declare_film_layers(layers);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].name, "eye");
    EXPECT_EQ(layers[0].kind, film_layer_weight_normalised);
    EXPECT_EQ(layers[1].name, "light");
    EXPECT_EQ(layers[1].kind, 0);

    EXPECT_THROW(factory->request_sample_arrays(), std::logic_error);
    recording_sampler_factory_t samplers;
    factory->prepare(sml::int2{{4, 4}}, {{"C<.>*L"}}, &samplers, nullptr, nullptr, nullptr, nullptr, nullptr);
    factory->request_sample_arrays();
    // in request order: the eye side's (E + 1), the light start and the light side's (L + 1) drawn afresh,
    // the direct pick
    const std::vector<sample_request_t> expected_1d = {{0, 6, 0}, {0, 6, 0}, {0, 1, request_redrawn},
                                                       {0, 4, request_redrawn}, {0, 4, request_redrawn}, {0, 1, 0}};
    const std::vector<sample_request_t> expected_2d = {{0, 6, 0}, {0, 1, request_redrawn}, {0, 4, request_redrawn},
                                                       {0, 1, 0}};
    ASSERT_EQ(samplers.requests_1d().size(), expected_1d.size());
    ASSERT_EQ(samplers.requests_2d().size(), expected_2d.size());
    for (std::size_t i = 0; i < expected_1d.size(); ++i) {
        EXPECT_EQ(samplers.requests_1d()[i].count, expected_1d[i].count) << "1D request " << i;
        EXPECT_EQ(samplers.requests_1d()[i].flags, expected_1d[i].flags) << "1D request " << i;
    }
    for (std::size_t i = 0; i < expected_2d.size(); ++i) {
        EXPECT_EQ(samplers.requests_2d()[i].count, expected_2d[i].count) << "2D request " << i;
        EXPECT_EQ(samplers.requests_2d()[i].flags, expected_2d[i].flags) << "2D request " << i;
    }
    // the discard rule is compiled but owns no output
    EXPECT_EQ(factory_imp(factory).automaton()->output_count(), 1);
}

// The sphere world (a Lambertian of `albedo` under an environment of `environment`) through the
// deprecated kernel.
struct render_t {
    float albedo = 1.0f;
    float environment = 1.0f;
    bidirectional1_settings_t settings;
    bool blind_camera = false;
    std::vector<lpe_rule_set_t> rules{{"C<.>*L"}};
    std::int32_t output = 0;
    std::int64_t dropped = 0;

    std::vector<pixel_estimate_t> run(int width, int samples)
    {
        lambert_material_t material(albedo);
        sphere_world_t world(&material, environment);
        world_render_t render;
        render.blind_camera = blind_camera;
        render.rules = rules;
        render.output = output;
        const auto pixels =
            render.run(make_integrator_factory<bidirectional_integrator1_factory_t>(settings), world, width, samples);
        dropped = render.dropped;
        return pixels;
    }
};

bidirectional1_settings_t lengths(std::int32_t length, bool direct)
{
    bidirectional1_settings_t s;
    s.max_eye_length = s.max_light_length = s.max_combined_length = length;
    s.use_direct_lighting = direct;
    return s;
}

TEST(BidirectionalKernel1, WhiteFurnace)
{
    struct case_t {
        const char* name;
        bidirectional1_settings_t settings;
    };
    const case_t cases[] = {
        {"direct light samples of the environment", lengths(12, true)},
        {"the light start joined as it was drawn", lengths(12, false)},
        {"the shortest subpaths that reach a reflection", lengths(2, true)},
        // the light subpath is its start alone: no strategy may count light tracing as an alternative
        {"a light subpath of one vertex", {12, 1, 12, 2, 2, 1.52587890625e-05f, true}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        render_t render;
        render.settings = c.settings;
        const std::vector<pixel_estimate_t> pixels = render.run(6, 64);
        double total = 0.0;
        for (const pixel_estimate_t& p : pixels) {
            EXPECT_NEAR(p.mean, 1.0, 4.0 * p.error + 1e-3);
            total += p.mean;
        }
        EXPECT_NEAR(total / static_cast<double>(pixels.size()), 1.0, 0.01);
        EXPECT_EQ(render.dropped, 0);
    }
}

TEST(BidirectionalKernel1, AgreesWithThePathTracer)
{
    // a grey sphere: every pixel's mean within a few standard errors of the path tracer's, both strategies
    // at the light start
    for (bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct" : "light start");
        lambert_material_t material(0.5f);
        sphere_world_t world(&material, 1.0f);
        world_render_t render;
        const auto ours =
            render.run(make_integrator_factory<bidirectional_integrator1_factory_t>(lengths(12, direct)), world, 8, 128);
        path_trace_settings_t reference;
        reference.max_path_length = 12;
        reference.light_samples = 2;
        reference.caustics = true;
        reference.specular_clamping = 1e10f;
        reference.secondary_clamping = 1e10f;
        const auto theirs = render.run(make_integrator_factory<path_trace_integrator_factory_t>(reference), world, 8, 128);
        double ours_total = 0.0, theirs_total = 0.0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const double error = std::sqrt(ours[i].error * ours[i].error + theirs[i].error * theirs[i].error);
            EXPECT_NEAR(ours[i].mean, theirs[i].mean, 4.0 * error + 1e-3) << "pixel " << i;
            ours_total += ours[i].mean;
            theirs_total += theirs[i].mean;
        }
        EXPECT_NEAR(ours_total / theirs_total, 1.0, 0.02);
    }
}

TEST(BidirectionalKernel1, WhatEachSampleAppends)
{
    struct case_t {
        const char* name;
        float environment;
        bidirectional1_settings_t settings;
        bool blind;
        std::int32_t film_samples; // per pixel of 4 samples
        double corner;             // the mean of a corner, which sees the environment
    };
    const case_t cases[] = {
        // no emitter: the light start fails, so nothing at all reaches the film
        {"no light", 0.0f, lengths(12, true), false, 0, 0.0},
        // combined length 1: the environment seen directly, weight 1
        {"combined length one", 1.0f, {12, 12, 1, 2, 2, 1.52587890625e-05f, true}, false, 4, 1.0},
        // eye length 0: the camera vertex alone, so the sample's own film sample carries zeros
        {"eye length zero", 1.0f, {0, 1, 12, 2, 2, 1.52587890625e-05f, true}, false, 4, 0.0},
        // a camera sample that cannot start still hands over its own film sample, with zeros
        {"blind camera", 1.0f, lengths(12, true), true, 4, 0.0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        render_t render;
        render.environment = c.environment;
        render.settings = c.settings;
        render.blind_camera = c.blind;
        const std::vector<pixel_estimate_t> pixels = render.run(6, 4);
        for (const pixel_estimate_t& p : pixels)
            EXPECT_EQ(p.film_samples, c.film_samples);
        EXPECT_NEAR(pixels[0].mean, c.corner, 1e-5);
    }
}

TEST(BidirectionalKernel1, LightPathExpressionsSortTheLight)
{
    // the environment seen directly is "CL"; light reflected once by the diffuse sphere is "CRDL" (its
    // diffuse part); nothing of a diffuse sphere is glossy
    struct case_t {
        const char* rule;
        double corner, centre;
    };
    const case_t cases[] = {
        {"CL", 1.0, 0.0},
        {"C<RD>L", 0.0, 0.5},
        {"C<.G>L", 0.0, 0.0},
        {"C<.>*L", 1.0, 0.5},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.rule);
        render_t render;
        render.albedo = 0.5f;
        render.settings = lengths(2, true);
        render.rules = {{c.rule}};
        const std::vector<pixel_estimate_t> pixels = render.run(6, 32);
        EXPECT_NEAR(pixels[0].mean, c.corner, 1e-5);
        const pixel_estimate_t& centre = pixels[2 * 6 + 2];
        EXPECT_NEAR(centre.mean, c.centre, 4.0 * centre.error + 1e-3);
    }
}

} // namespace
} // namespace quorvel
