// HemiEmission: the one-sided diffuse light's values and densities, its cosine-weighted sampling against
// its own density, and the label plug of older bodies.
#include "core/lights/hemi_emission.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/lights/lights_testing.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::hit_with_normal;
using lights_testing::light_context_t;

constexpr vector4_t up{0.0f, 0.0f, 1.0f, 0.0f};

TEST(HemiEmission, EvaluatesTheFrontOnly)
{
    const float s = std::sqrt(0.75f);
    struct { const char* name; vector4_t wi; std::uint32_t mask; float value, adjoint, pdf; } cases[] = {
        {"along the normal", up, 127, 0.31830987f, 0.31830987f, 0.31830987f},
        {"at cos 0.5", {s, 0, 0.5f, 0}, 127, 0.31830987f, 0.15915494f, 0.15915494f},
        {"behind", {0, 0, -1, 0}, 127, 0.0f, 0.0f, 0.0f},
        {"tangent", {1, 0, 0, 0}, 127, 0.0f, 0.0f, 0.0f},
        {"transmission mask", up, 10, 0.0f, 0.0f, 0.0f},
    };
    light_context_t lc;
    const hemi_bsdf_t bsdf(hit_with_normal(up), label_t::intern("panel"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t flags = 0;
        label_t label;
        float pdf = -1.0f, adjoint_pdf = -1.0f;
        EXPECT_TRUE(all_lanes(bsdf.eval(up, c.wi, 0.0f, c.mask, flags, label, pdf, lc.context), c.value));
        EXPECT_FLOAT_EQ(pdf, c.pdf);
        EXPECT_EQ(flags, 9u);
        EXPECT_EQ(label, label_t::intern("panel"));
        EXPECT_TRUE(all_lanes(bsdf.eval_adjoint_pdf(up, c.wi, c.mask, adjoint_pdf, lc.context), c.adjoint));
        EXPECT_FLOAT_EQ(adjoint_pdf, c.pdf);
    }
    EXPECT_EQ(bsdf.matches(127), 1);
    EXPECT_EQ(bsdf.matches(9), 1);
    EXPECT_EQ(bsdf.matches(10), 0);
}

TEST(HemiEmission, SamplesCosineWeightedAboutTheGeometricNormal)
{
    light_context_t lc;
    const hemi_bsdf_t bsdf(hit_with_normal(up), label_t());
    bsdf_sample_t s;
    std::uint32_t flags = 0;
    label_t label;
    // Ng = +z: the tie takes (0, 1, 0) x Ng = (1, 0, 0) as the first tangent
    spectral_value_t v = bsdf.sample_adjoint(up, s, sml::float2{0.0f, 0.25f}, 0.0f, 127, flags, label, lc.context);
    EXPECT_TRUE(scene_testing::near_xyz(s.direction, {0.8660254f, 0, 0.5f}, 1e-5f));
    EXPECT_FLOAT_EQ(s.pdf, 0.15915494f);
    EXPECT_TRUE(all_lanes(v, 1.0f));
    EXPECT_EQ(flags, 9u);
    v = bsdf.sample_adjoint(up, s, sml::float2{0.3f, 0.0f}, 0.0f, 127, flags, label, lc.context);
    EXPECT_NEAR(dot3(s.direction, up), 0.0f, 1e-6f);
    EXPECT_EQ(s.pdf, 0.0f);
    flags = 77;
    v = bsdf.sample_adjoint(up, s, sml::float2{0.3f, 0.5f}, 0.0f, 10, flags, label, lc.context);
    EXPECT_TRUE(all_lanes(v, 0.0f));
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_EQ(flags, 77u);

    const vector4_t tilted = normalize(vector4_t{-0.4f, 0.7f, 0.2f, 0.0f});
    const hemi_bsdf_t slanted(hit_with_normal(tilted), label_t());
    const auto result = lights_testing::direction_chi2(
        [&](float u0, float u1) {
            bsdf_sample_t d;
            std::uint32_t f;
            label_t l;
            slanted.sample_adjoint(tilted, d, sml::float2{u0, u1}, 0.0f, 127, f, l, lc.context);
            return lights_testing::direction_draw_t{d.direction, d.pdf};
        },
        [&](const vector4_t& w) {
            float pdf = 0.0f;
            slanted.eval_pdf(tilted, w, 127, pdf, lc.context);
            return pdf;
        },
        tilted, 0.0f, 10, 12, 100000, 21);
    EXPECT_GT(result.p_value, 1e-3) << result.statistic;
}

TEST(HemiEmission, NodeCarriesItsLabel)
{
    auto node = lights_testing::make_light<hemi_emission_t>();
    lights_testing::set_label(node, 0, "panel");
    EXPECT_EQ(lights_testing::imp_of<hemi_emission_imp_t>(node).label(), label_t::intern("panel"));
    const auto read = scene_testing::read_stream(scene_testing::write_stream(lights_testing::make_without_plugs<hemi_emission_t>()));
    ASSERT_EQ(read->plugs().size(), 1u);
    EXPECT_EQ(read->plugs().at(0)->name(), "label");
}

} // namespace
} // namespace quorvel
