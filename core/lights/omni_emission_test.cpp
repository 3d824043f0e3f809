// OmniEmission and its light scattering function: values, densities, flags and labels on both sides,
// lobe lists, adjoint sampling against its density, and the label plug of older bodies.
#include "core/lights/omni_emission.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/lights/lights_testing.h"

namespace quorvel {
namespace {

using lights_testing::all_lanes;
using lights_testing::hit_with_normal;
using lights_testing::light_context_t;

// Pins down the omnidirectional scattering function and the node that makes it. A table compares
// forward and adjoint values with their density-only forms, then sampling is checked at chosen
// points and statistically, followed by the lobe list and the label's way from plug to function.
// Apart from the tilted case, normal and wo both lie along this vector, so the cosine of wi is
// simply its z component.
constexpr vector4_t up{0.0f, 0.0f, 1.0f, 0.0f};
// 1 / (4 * 3.14159265) = 0.0795775, spelled out so that the expectations do not rest on the
// constant used by the code under test.
constexpr float inv_four_pi = 0.07957747f;

struct omni_case_t {
    const char* name;
    // There is no wo column because it is the surface normal in each case; flags 9 therefore need
    // wi.z > 0.
    vector4_t wi;
    std::uint32_t mask;
    bool adjoint;
    float value;
    float pdf;
    std::uint32_t flags;
};

TEST(OmniEmission, EvaluatesBothSidesWithoutTheCosine)
{
    // The sine that belongs to a cosine of -0.5: sqrt(1 - 0.25) = 0.866, which keeps that row's wi
    // at unit length.
    const float s = std::sqrt(0.75f);
    // Rows with value 0 still expect flags, since these are set before the mask is looked at. In
    // the adjoint row at cosine -0.5 the value is 0.5 * 0.0795775 = 0.0397887, while the density
    // keeps no cosine.
    const omni_case_t cases[] = {
        {"along the normal", up, 127, false, inv_four_pi, inv_four_pi, 9},
        {"behind the surface", {0, 0, -1, 0}, 127, false, inv_four_pi, inv_four_pi, 10},
        {"in the tangent plane", {1, 0, 0, 0}, 127, false, 0.0f, 0.0f, 10},
        {"front lobe only, behind", {0, 0, -1, 0}, 9, false, 0.0f, 0.0f, 10},
        {"back lobe only, behind", {0, 0, -1, 0}, 10, false, inv_four_pi, inv_four_pi, 10},
        {"adjoint at cos -0.5", {s, 0, -0.5f, 0}, 127, true, 0.039788734f, inv_four_pi, 10},
        {"adjoint along the normal", up, 127, true, inv_four_pi, inv_four_pi, 9},
        {"a mask without diffuse", up, 1, false, 0.0f, 0.0f, 9},
    };
    light_context_t lc;
    const omni_bsdf_t bsdf(hit_with_normal(up), label_t::intern("lamp"));
    for (const omni_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t flags = 0;
        label_t label;
        // Begins at a value no density can have, so a call that fails to write it also fails the
        // rows that expect 0.
        float pdf = -1.0f;
        const spectral_value_t v = c.adjoint ? bsdf.eval_adjoint(up, c.wi, 0.0f, c.mask, flags, label, pdf, lc.context)
                                             : bsdf.eval(up, c.wi, 0.0f, c.mask, flags, label, pdf, lc.context);
        EXPECT_TRUE(all_lanes(v, c.value));
        EXPECT_FLOAT_EQ(pdf, c.pdf);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(label, label_t::intern("lamp"));
        // The density-only forms have to agree with the full ones, or callers that mix the two
        // would weight the same direction differently.
        float pdf_only = -1.0f;
        const spectral_value_t w = c.adjoint ? bsdf.eval_adjoint_pdf(up, c.wi, c.mask, pdf_only, lc.context)
                                             : bsdf.eval_pdf(up, c.wi, c.mask, pdf_only, lc.context);
        EXPECT_TRUE(all_lanes(w, c.value));
        EXPECT_FLOAT_EQ(pdf_only, c.pdf);
    }
    // A mask must contain all bits of a lobe to admit it: 9 and 10 both contain 8, yet 8 alone
    // matches nothing, just as 1 does.
    const std::pair<std::uint32_t, std::int32_t> matches[] = {{127, 2}, {9, 1}, {10, 1}, {1, 0}, {8, 0}};
    for (const auto& m : matches)
        EXPECT_EQ(bsdf.matches(m.first), m.second) << m.first;
}

TEST(OmniEmission, SamplesOnlyForLightPaths)
{
    light_context_t lc;
    const omni_bsdf_t bsdf(hit_with_normal(up), label_t::intern("lamp"));
    // Flags and label start with leftovers, so that the tangent draw below has to clear them.
    std::uint32_t flags = 77;
    label_t label = label_t::intern("x");
    bsdf_sample_t s;

    // the equator: a tangent direction carries nothing but keeps its density
    spectral_value_t v = bsdf.sample_adjoint(up, s, sml::float2{0.0f, 0.5f}, 0.0f, 127, flags, label, lc.context);
    EXPECT_TRUE(scene_testing::near_xyz(s.direction, {1, 0, 0}));
    EXPECT_TRUE(all_lanes(v, 0.0f));
    EXPECT_FLOAT_EQ(s.pdf, inv_four_pi);
    EXPECT_EQ(flags, 0u);
    EXPECT_TRUE(label.is_null());

    // u2[1] = 0 gives z = 1 and r = 0, so the 0.3 has no influence. The direction is the normal
    // itself and the value is its cosine, 1.
    v = bsdf.sample_adjoint(up, s, sml::float2{0.3f, 0.0f}, 0.0f, 127, flags, label, lc.context);
    EXPECT_TRUE(scene_testing::near_xyz(s.direction, {0, 0, 1}));
    EXPECT_TRUE(all_lanes(v, 1.0f));
    EXPECT_EQ(flags, 9u);
    EXPECT_EQ(label, label_t::intern("lamp"));

    // Mask 1 admits neither side, so the call returns before drawing and s.direction still holds
    // the previous direction.
    v = bsdf.sample_adjoint(up, s, sml::float2{0.3f, 0.4f}, 0.0f, 1, flags, label, lc.context);
    EXPECT_TRUE(all_lanes(v, 0.0f));
    EXPECT_EQ(s.pdf, 0.0f);

    // The bidirectional form draws like sample_adjoint, but must also replace both reverse
    // outputs, preset to 5, with 0.
    spectral_value_t reverse(5.0f);
    float reverse_pdf = 5.0f;
    v = bsdf.sample_adjoint_bidir(up, s, sml::float2{0.3f, 0.0f}, 0.0f, 127, flags, label, reverse, reverse_pdf,
                                  lc.context);
    EXPECT_TRUE(all_lanes(v, 1.0f));
    EXPECT_TRUE(all_lanes(reverse, 0.0f));
    EXPECT_EQ(reverse_pdf, 0.0f);

    s.pdf = 1.0f;
    EXPECT_TRUE(all_lanes(bsdf.sample(up, s, sml::float2{0.2f, 0.2f}, 0.0f, 127, flags, label, lc.context), 0.0f));
    EXPECT_EQ(s.pdf, 0.0f);
    // Raised to 1 again because the call before left 0, which would let a sample_bidir that writes
    // nothing pass.
    s.pdf = 1.0f;
    EXPECT_TRUE(all_lanes(bsdf.sample_bidir(up, s, sml::float2{0.2f, 0.2f}, 0.0f, 127, flags, label, reverse,
                                            reverse_pdf, lc.context),
                          0.0f));
    EXPECT_EQ(s.pdf, 0.0f);

    // The normal is tilted away from the axis passed to the statistical test, so a density that
    // depended on the normal would show up as an uneven spread.
    const vector4_t tilted = normalize(vector4_t{0.3f, -0.5f, 0.8f, 0.0f});
    const omni_bsdf_t slanted(hit_with_normal(tilted), label_t());
    const auto result = lights_testing::direction_chi2(
        [&](float u0, float u1) {
            bsdf_sample_t d;
            std::uint32_t f;
            label_t l;
            const spectral_value_t value = slanted.sample_adjoint(tilted, d, sml::float2{u0, u1}, 0.0f, 127, f, l, lc.context);
            // the value is the adjoint value over the density
            float pdf = 0.0f;
            const spectral_value_t adjoint = slanted.eval_adjoint_pdf(tilted, d.direction, 127, pdf, lc.context);
            // For |cos| = 0.5 the adjoint value is 0.5 / 4pi, and dividing by the density 1 / 4pi
            // gives back the sampled 0.5.
            EXPECT_NEAR(value.lane[0], adjoint.lane[0] / d.pdf, 1e-4f);
            return lights_testing::direction_draw_t{d.direction, d.pdf};
        },
        [&](const vector4_t&) { return inv_four_pi; }, up, -1.0f, 10, 12, 100000, 11);
    // A tiny p-value would mean that the drawn directions do not follow the constant density;
    // 0.001 leaves room for ordinary random spread.
    EXPECT_GT(result.p_value, 1e-3) << result.statistic;
}

TEST(OmniEmission, ListsOneLobeWhenAdmitted)
{
    light_context_t lc;
    const omni_bsdf_t bsdf(hit_with_normal(up), label_t::intern("lamp"));
    // Junk that must be replaced by the new record, not linked behind it.
    lobe_record_t* head = reinterpret_cast<lobe_record_t*>(&lc);
    lobe_record_t** tail = &head;
    float total = 0.5f;
    bsdf.eval_lobes(up, up, 127, 1.0f, total, tail, lc.context);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(all_lanes(head->value, inv_four_pi));
    EXPECT_FLOAT_EQ(head->pdf, inv_four_pi);
    EXPECT_FLOAT_EQ(head->weight, 1.0f);
    EXPECT_EQ(head->flags, 9u);
    EXPECT_EQ(head->label, label_t::intern("lamp"));
    EXPECT_EQ(head->next, nullptr);
    // tail now refers to the new record's own next pointer, so a later append continues the list
    // instead of overwriting its head.
    EXPECT_EQ(tail, &head->next);
    EXPECT_FLOAT_EQ(total, 1.5f);

    lobe_record_t* none = reinterpret_cast<lobe_record_t*>(&lc);
    tail = &none;
    // Mask 9 admits the front side only and wi lies behind it. No record is made, the list is
    // still ended, and the total stays at 0.5 + 1 = 1.5.
    bsdf.eval_lobes(up, vector4_t{0, 0, -1, 0}, 9, 1.0f, total, tail, lc.context);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(tail, &none);
    EXPECT_FLOAT_EQ(total, 1.5f);
}

TEST(OmniEmission, NodeInternsItsLabelAndRepairsOlderBodies)
{
    auto node = lights_testing::make_light<omni_emission_t>();
    auto& imp = lights_testing::imp_of<omni_emission_imp_t>(node);
    // The label is null until a text is set, even though the plug already has a source.
    EXPECT_TRUE(imp.label().is_null());
    ASSERT_NE(scene_testing::source_of(node, 0), nullptr);

    lights_testing::set_label(node, 0, "key light");
    EXPECT_EQ(imp.label(), label_t::intern("key light"));
    light_context_t lc;
    // Made after the label was set, because the function receives the label at construction.
    const bsdf_t* bsdf = imp.make_light_bsdf(hit_with_normal(up), lc.context);
    ASSERT_NE(bsdf, nullptr);
    std::uint32_t flags;
    label_t label;
    float pdf;
    bsdf->eval(up, up, 0.0f, 127, flags, label, pdf, lc.context);
    EXPECT_EQ(label, label_t::intern("key light"));

    // no pool: no scattering function
    render_context_t bare(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(imp.make_light_bsdf(hit_with_normal(up), bare), nullptr);

    // The node in memory has no plugs; writing it to a stream and reading it back must supply the
    // label plug together with a string source.
    const auto old = lights_testing::make_without_plugs<omni_emission_t>();
    EXPECT_TRUE(old->plugs().empty());
    const auto read = scene_testing::read_stream(scene_testing::write_stream(old));
    // Asserted, not just expected, because the next lines read plug 0.
    ASSERT_EQ(read->plugs().size(), 1u);
    EXPECT_EQ(read->plugs().at(0)->name(), "label");
    const auto text = iface::query<i_string_t>(scene_testing::source_of(read, 0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->value(), "");
}

} // namespace
} // namespace quorvel
