// MetallicPaintScattering: the variant its glitter colour chooses, the labels, the coated layer's numbers
// and its sampling against its own density, the clamps, and the albedo it gives.
#include "core/scattering/metallic_paint.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "core/scattering/scattering_testing.h"
#include "core/scattering/single_bsdf.h"

namespace {

using namespace scattering_testing;
using iface::iptr;
using iface::query;

constexpr float ratio = metallic_paint_imp_t::coat_ratio;

iptr<api::i_node1_t> updated_paint(const char* label = "")
{
    iptr<api::i_node1_t> node;
    EXPECT_TRUE(metallic_paint_t::create(nullptr, api::i_node1_t::iid, node.slot()));
    node->update(nullptr, false);
    query<api::i_string_t>(*node->find_plug("label")->connections().begin())->set_value(label);
    node->update(nullptr, false);
    return node;
}

const bsdf_t* built(const iptr<api::i_node1_t>& node, node_context_t& f)
{
    return query<i_surface_scattering_t>(node)->create_bsdf(ray_t{}, hit_with_tilt(0.0f), f.context());
}

paint_base_lobe_t base_layer(float shade)
{
    paint_base_lobe_t base;
    base.flags = 9;
    base.inner.flags = 9;
    base.inner.reflectance = spectral_value_t(shade);
    base.fresnel.eta = spectral_value_t(ratio);
    base.tint = spectral_value_t(1.0f);
    return base;
}

paint_flakes_lobe_t flakes_layer(float glitter)
{
    paint_flakes_lobe_t flakes;
    flakes.flags = 17;
    flakes.inner.flags = 17;
    flakes.inner.reflectance = spectral_value_t(glitter);
    flakes.inner.fresnel.n = spectral_value_t(0.62f);
    flakes.inner.fresnel.k = spectral_value_t(4.8f);
    flakes.inner.distribution.exponent = 1.0f;
    flakes.fresnel.eta = spectral_value_t(ratio);
    flakes.tint = spectral_value_t(1.0f);
    return flakes;
}

TEST(MetallicPaintScattering, GlitterChoosesTheVariantAndTheLabelsFollow)
{
    node_context_t f;
    auto node = updated_paint("car");
    EXPECT_EQ(iface::any_map_get<std::string>(metallic_paint_imp_t::class_data().metadata(), "desc"),
              "A BSDF simulating a metallic paint, such as car paint.");
    EXPECT_EQ(iface::any_map_get<std::string>(node->plug_info("shade color"), "ui-name"), "Reflectance");
    EXPECT_EQ(iface::any_map_get<std::string>(node->plug_info("glitter color"), "desc"), "Color of the sparks.");
    EXPECT_EQ(node->plug_info("glitter color").size(), 2u);

    // the default is the plain paint: a grey base under the coat
    const auto* plain = dynamic_cast<const plain_paint_bsdf_t*>(built(node, f));
    ASSERT_TRUE(plain);
    const paint_base_lobe_t& base = std::get<0>(plain->lobes);
    const clear_coat_lobe_t& coat = std::get<1>(plain->lobes);
    EXPECT_NEAR(base.inner.reflectance[0], 0.4f, 0.05f);
    EXPECT_EQ(base.fresnel.eta[0], 0.71428573f);
    // labelled paint is found without glitter too: the base carries the label; the coat never does
    EXPECT_EQ(base.label, label_t::intern("car"));
    EXPECT_EQ(coat.label, label_t());
    EXPECT_EQ(coat.flags, 33u);
    EXPECT_EQ(plain->matches(127), 2);
    EXPECT_EQ(plain->matches(31), 1);

    // one faint lane of glitter is enough for flakes
    for (float glitter : {1e-6f, 0.5f, 3.0f, NAN}) {
        SCOPED_TRACE(glitter);
        connect_uniform(node, "glitter color", glitter);
        node->update(nullptr, false);
        const auto* sparkly = dynamic_cast<const glitter_paint_bsdf_t*>(built(node, f));
        ASSERT_TRUE(sparkly);
        const paint_flakes_lobe_t& flakes = std::get<2>(sparkly->lobes);
        EXPECT_EQ(flakes.flags, 17u);
        EXPECT_EQ(flakes.label, label_t::intern("car"));
        EXPECT_EQ(std::get<0>(sparkly->lobes).label, label_t::intern("car"));
        EXPECT_EQ(std::get<1>(sparkly->lobes).label, label_t());
        // above 1 and NaN end at 1
        EXPECT_EQ(flakes.inner.reflectance[0], glitter > 1.0f || glitter != glitter ? 1.0f : glitter);
        EXPECT_EQ(flakes.inner.fresnel.n[0], 0.62f);
        EXPECT_EQ(flakes.inner.distribution.exponent, 1.0f);
        EXPECT_EQ(sparkly->matches(127), 3);
        EXPECT_EQ(sparkly->matches(31), 2);
    }
    for (float glitter : {0.0f, -1.0f}) {
        connect_uniform(node, "glitter color", glitter);
        node->update(nullptr, false);
        EXPECT_TRUE(dynamic_cast<const plain_paint_bsdf_t*>(built(node, f))) << glitter;
    }
    struct shade_case_t {
        float shade, clamped;
    };
    for (const shade_case_t& c : {shade_case_t{2.0f, 1.0f}, {-0.5f, 0.0f}, {NAN, 1.0f}, {0.3f, 0.3f}}) {
        connect_uniform(node, "shade color", c.shade);
        node->update(nullptr, false);
        const auto* paint = dynamic_cast<const plain_paint_bsdf_t*>(built(node, f));
        ASSERT_TRUE(paint);
        expect_lanes_near(std::get<0>(paint->lobes).inner.reflectance, spectral_value_t(c.clamped), 0.0f, "shade");
    }
}

TEST(FresnelLayer, WorkedNumbersAtNormalIncidence)
{
    node_context_t f;
    const paint_base_lobe_t base = base_layer(0.4f);
    const vector4_t up = v3(0, 0, 1);
    // the coat passes 1 - ((1 - 1.4) / 2.4)^2 = 0.972222 each way; the solid angle widens by 1 / 1.4^2
    const lobe_value_t v = base.eval(up, up, f.context());
    expect_lanes_near(v.value, spectral_value_t(0.972222f * 0.972222f * 0.4f / 3.1415927f), 1e-5f, "value");
    EXPECT_NEAR(v.pdf, ratio * ratio / 3.1415927f, 1e-6f);
    // opposite sides give nothing
    EXPECT_EQ(base.eval(up, v3(0, 0, -1), f.context()).pdf, 0.0f);
    // a base sample whose direction in the coat lies beyond the critical angle stays inside
    for (float u : {0.1f, 0.48f}) {
        const lobe_sample_t s = base.sample(up, {{0.3f, u}}, f.context());
        EXPECT_EQ(s.pdf, 0.0f) << u;
        EXPECT_EQ(mean(s.weight), 0.0f) << u;
    }
    const lobe_sample_t out = base.sample(up, {{0.3f, 0.5f}}, f.context());
    EXPECT_GT(out.pdf, 0.0f);
    // at grazing wo the layer cannot sample
    EXPECT_EQ(base.sample(v3(1, 0, 0), {{0.3f, 0.9f}}, f.context()).pdf, 0.0f);
    // the clear coat's sample at normal incidence: its Fresnel reflectance
    clear_coat_lobe_t coat;
    coat.reflectance = spectral_value_t(1.0f);
    coat.fresnel.eta = spectral_value_t(ratio);
    expect_lanes_near(coat.sample(up, {{0.3f, 0.5f}}, f.context()).weight, spectral_value_t(0.0277778f), 1e-5f, "coat");
}

TEST(FresnelLayer, SamplesFollowTheReportedDensity)
{
    for (float theta : {0.2f, 0.9f, 1.4f, 2.6f}) {
        SCOPED_TRACE(theta);
        node_context_t f;
        const auto* base = make_bsdf<single_bsdf<paint_base_lobe_t>>(f.context(), hit_with_tilt(0.0f), base_layer(0.7f));
        // the layer has no density of the reversed pair: reverse quantities repeat the forward ones
        check_sampling(*base, direction_at(theta, 0.3f), f.context(), lobe_flags::all, 200000, false);
        const auto* flakes = make_bsdf<single_bsdf<paint_flakes_lobe_t>>(f.context(), hit_with_tilt(0.0f), flakes_layer(0.8f));
        check_sampling(*flakes, direction_at(theta, 0.3f), f.context(), lobe_flags::all, 200000, false);
    }
}

TEST(FresnelLayer, ADispersingCoatKeepsOnlyThePrimaryLane)
{
    node_context_t f;
    paint_base_lobe_t base = base_layer(0.5f);
    for (int i = 0; i < lanes; ++i)
        base.fresnel.eta.lane[i] = 0.7f + 0.01f * static_cast<float>(i);
    const lobe_value_t v = base.eval(direction_at(0.3f, 0.0f), direction_at(0.5f, 2.0f), f.context());
    EXPECT_GT(v.pdf, 0.0f);
    EXPECT_EQ(f.context().lane_weight[0], static_cast<float>(lanes));
    for (int i = 1; i < lanes; ++i)
        EXPECT_EQ(f.context().lane_weight[i], 0.0f);
}

// The paint's albedo by quadrature: the coat's refraction widens the base's solid angle, so a white base
// returns more than it receives; the figures are reported, bounded only to stay finite and sane.
TEST(MetallicPaintScattering, AlbedoOfWhitePaint)
{
    node_context_t f;
    for (float glitter : {0.0f, 1.0f}) {
        auto node = updated_paint();
        connect_uniform(node, "shade color", 1.0f);
        connect_uniform(node, "glitter color", glitter);
        node->update(nullptr, false);
        const bsdf_t* bsdf = built(node, f);
        for (float theta : {0.3f, 1.2f}) {
            const vector4_t wo = direction_at(theta, 0.0f);
            const double a = albedo(*bsdf, wo, f.context());
            const weight_estimate_t e = mean_sample_weight(*bsdf, wo, lobe_flags::non_singular, f.context());
            std::printf("metallic paint glitter %.0f theta %.1f: albedo %.3f\n", glitter, theta, a);
            EXPECT_GT(a, 0.5);
            EXPECT_LT(a, 4.0);
            // the sampled estimate under mask 31 matches the quadrature of the evaluation
            EXPECT_NEAR(e.mean, a, 4.0 * e.standard_error + 2e-3);
        }
    }
}

} // namespace
