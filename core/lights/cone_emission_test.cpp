// ConeEmission: the spot light's factor and density inside, on the rim and outside its cone, cones that
// cannot hold light, sampling against its density, and the plugs of older bodies.
#include "core/lights/cone_emission.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/lights/lights_testing.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::hit_with_normal;
using lights_testing::light_context_t;

// Checks the spot light's scattering function on its own, then the node that supplies its shape.
// Each cone is built from degrees and given a hit whose normal is the cone's axis. Evaluated
// values and densities are compared with precomputed numbers, and drawn directions with both the
// evaluation and a goodness-of-fit statistic. The last test sets plugs on a node and reads the
// resulting shape and label back.
constexpr vector4_t up{0.0f, 0.0f, 1.0f, 0.0f};

// Tilts from up toward +x, the factor being pi / 180. At 100 degrees z is about -0.174, a
// direction behind the surface.
vector4_t at_degrees(float degrees)
{
    const float a = degrees * 0.017453292f;
    return vector4_t{std::sin(a), 0.0f, std::cos(a), 0.0f};
}

TEST(ConeEmission, FactorAndDensityOverTheCone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Within the falloff the expected value is 1 / 2pi times ((cos at - cos cone) / (cos falloff -
    // cos cone))^4. At 27.5 degrees in the 30/25 cone that is (0.88701 - 0.86603) / (0.90631 -
    // 0.86603) = 0.521, whose fourth power 0.0737 gives 0.01172. The density is 1 / (2pi (1 - cos
    // cone)): 1.18795 at 30 degrees, 0.1061 at 120.
    struct { const char* name; float cone, falloff, at; std::uint32_t mask; float value, pdf; } cases[] = {
        {"on the axis", 30, 25, 0, 127, 0.15915494f, 1.1879487f},
        {"in the falloff", 30, 25, 27.5f, 127, 0.011723f, 1.1879487f},
        {"near the rim", 30, 25, 29, 127, 0.00032977f, 1.1879487f},
        {"outside", 30, 25, 35, 127, 0.0f, 0.0f},
        {"falloff beyond the cone", 30, 40, 29.9f, 127, 0.15915494f, 1.1879487f},
        {"falloff equal to the cone, inside", 30, 30, 29.9f, 127, 0.15915494f, 1.1879487f},
        {"falloff 0: all falloff", 30, 0, 15, 127, 0.15915494f * 0.309161f, 1.1879487f},
        {"a negative cone is its magnitude", -30, -25, 0, 127, 0.15915494f, 1.1879487f},
        {"a mask without diffuse", 30, 25, 0, 1, 0.0f, 0.0f},
        {"cone 0 emits nothing", 0, 0, 0, 127, 0.0f, 0.0f},
        {"a NaN cone emits nothing", nan, 25, 0, 127, 0.0f, 0.0f},
        {"a NaN falloff starts at the axis", 30, nan, 10, 127, 0.15915494f * 0.617897f, 1.1879487f},
        {"behind the surface inside a wide cone", 120, 0, 100, 127, 0.15915494f * 0.0022407f, 0.106103f},
    };
    light_context_t lc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cone_bsdf_t bsdf(hit_with_normal(up), cone_shape_t::from_degrees(c.cone, c.falloff), label_t());
        std::uint32_t flags = 0;
        // Starts as a real label, so the null expected below shows that the call overwrote it.
        label_t label = label_t::intern("x");
        float pdf = -1.0f;
        const spectral_value_t v = bsdf.eval(up, at_degrees(c.at), 0.0f, c.mask, flags, label, pdf, lc.context);
        EXPECT_TRUE(std::isfinite(v.lane[0]) && std::isfinite(pdf));
        EXPECT_NEAR(v.lane[0], c.value, 2e-3f * c.value + 1e-7f);
        if (c.pdf > 0.0f) {
            EXPECT_NEAR(pdf, c.pdf, 1e-5f);
        }
        // The front lobe is reported even by rows that emit nothing. Mask 1 shares a bit with 9
        // and still yields zero, so one common bit is not enough to be admitted.
        EXPECT_EQ(flags, 9u);
        EXPECT_TRUE(label.is_null());
    }
}

TEST(ConeEmission, RimIsInsideAndDark)
{
    const cone_shape_t shape = cone_shape_t::from_degrees(30.0f, 25.0f);
    EXPECT_EQ(shape.factor(shape.cos_angle), 0.0f);
    light_context_t lc;
    const cone_bsdf_t bsdf(hit_with_normal(up), shape, label_t());
    bsdf_sample_t s;
    std::uint32_t flags;
    label_t label;
    // A second coordinate of 0 draws the axis itself. The cosine there is 1, so the value is the
    // full factor over the density, 0.15915 / 1.18795 = 0.13397.
    spectral_value_t v = bsdf.sample_adjoint(up, s, sml::float2{0.2f, 0.0f}, 0.0f, 127, flags, label, lc.context);
    EXPECT_TRUE(scene_testing::near_xyz(s.direction, {0, 0, 1}));
    EXPECT_TRUE(all_lanes(v, 0.15915494f / shape.density));
    v = bsdf.sample_adjoint(up, s, sml::float2{0.2f, 1.0f}, 0.0f, 127, flags, label, lc.context);
    EXPECT_NEAR(dot3(s.direction, up), shape.cos_angle, 1e-6f);
    EXPECT_TRUE(all_lanes(v, 0.0f));
    // The rim sample is black yet keeps the full density, because the falloff must not leak into
    // the density.
    EXPECT_FLOAT_EQ(s.pdf, shape.density);
}

TEST(ConeEmission, SamplesUniformlyOverTheCone)
{
    light_context_t lc;
    const vector4_t axis = normalize(vector4_t{0.2f, 0.9f, -0.3f, 0.0f});
    // The 2 degree cone strains float precision near cosine 1, and the 150 degree one reaches
    // behind the surface.
    for (float cone : {30.0f, 2.0f, 150.0f}) {
        SCOPED_TRACE(cone);
        const cone_shape_t shape = cone_shape_t::from_degrees(cone, 0.5f * cone);
        const cone_bsdf_t bsdf(hit_with_normal(axis), shape, label_t());
        const auto result = lights_testing::direction_chi2(
            [&](float u0, float u1) {
                bsdf_sample_t d;
                std::uint32_t f;
                label_t l;
                const spectral_value_t value = bsdf.sample_adjoint(axis, d, sml::float2{u0, u1}, 0.0f, 127, f, l, lc.context);
                float pdf = 0.0f;
                // The sampled value is already divided by its density, so multiplying it back must
                // give the adjoint evaluation.
                const spectral_value_t adjoint = bsdf.eval_adjoint_pdf(axis, d.direction, 127, pdf, lc.context);
                // a narrow cone's falloff is steep: the drawn cosine and the direction's own differ in the last bits
                EXPECT_NEAR(value.lane[0] * d.pdf, adjoint.lane[0], 2e-2f * adjoint.lane[0] + 1e-6f);
                return lights_testing::direction_draw_t{d.direction, d.pdf};
            },
            [&](const vector4_t& w) {
                float pdf = 0.0f;
                bsdf.eval_pdf(axis, w, 127, pdf, lc.context);
                return pdf;
            },
            axis, shape.cos_angle, 8, 8, 60000, 31, 2e-3f);
        EXPECT_GT(result.p_value, 1e-3) << result.statistic;
    }
}

TEST(ConeEmission, NodeReadsItsAnglesAndLabel)
{
    auto node = lights_testing::make_light<cone_emission_t>();
    const auto& imp = lights_testing::imp_of<cone_emission_imp_t>(node);
    // The density depends on the cone angle alone, so this shows 30 degrees in force before a plug
    // is set.
    EXPECT_NEAR(imp.shape().density, 1.1879487f, 1e-5f);
    lights_testing::set_float(node, cone_emission_imp_t::cone_angle_plug, 60.0f);
    EXPECT_NEAR(imp.shape().cos_angle, 0.5f, 1e-6f);
    lights_testing::set_label(node, cone_emission_imp_t::label_plug_index, "spot");
    EXPECT_EQ(imp.label(), label_t::intern("spot"));

    // a body with the two angles but no label gets the label plug; one without anything gets all three
    const auto read = scene_testing::read_stream(scene_testing::write_stream(lights_testing::make_without_plugs<cone_emission_t>()));
    ASSERT_EQ(read->plugs().size(), 3u);
    // Position 2 follows the order of plug_index_t; a plug inserted before the label would shift
    // it.
    EXPECT_EQ(read->plugs().at(2)->name(), "label");
    EXPECT_NE(scene_testing::source_of(read, 2), nullptr);
}

} // namespace
} // namespace quorvel
