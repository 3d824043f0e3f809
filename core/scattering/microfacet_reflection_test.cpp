// The specular and microfacet reflection lobes in their single-lobe functions: the worked numbers,
// sampling against the reported density, the furnace bound, and what rejected samples report.
#include "core/scattering/microfacet_reflection.h"

#include <gtest/gtest.h>

#include "core/scattering/fresnel.h"
#include "core/scattering/power_cosine_distribution.h"
#include "core/scattering/scattering_testing.h"
#include "core/scattering/single_bsdf.h"
#include "core/scattering/smooth_reflection.h"

namespace {

using namespace scattering_testing;

using mirror_lobe_t = specular_reflection<fresnel_dielectric_t>;
using glossy_lobe_t = microfacet_reflection<fresnel_dielectric_t, power_cosine_distribution_t>;

// With a reflectance of 1, a sample's weight is the Fresnel term alone. The label is there so that
// tests can see it come back from the BSDF.
mirror_lobe_t mirror_lobe(float eta)
{
    mirror_lobe_t lobe;
    lobe.flags = mirror_lobe_t::default_flags;
    lobe.label = label_t::intern("coat");
    lobe.reflectance = spectral_value_t(1.0f);
    lobe.fresnel.eta = spectral_value_t(eta);
    return lobe;
}

// A higher exponent narrows the highlight; r scales the value and the weight but leaves the
// density as it is.
glossy_lobe_t glossy_lobe(float eta, float exponent, float r = 1.0f)
{
    glossy_lobe_t lobe;
    lobe.flags = glossy_lobe_t::default_flags;
    lobe.label = label_t::intern("coat");
    lobe.reflectance = spectral_value_t(r);
    lobe.fresnel.eta = spectral_value_t(eta);
    lobe.distribution.exponent = exponent;
    return lobe;
}

TEST(SpecularReflection, MirrorsAboutTheShadingNormalAndIsNeverHitByEvaluation)
{
    context_fixture_t f;
    const auto* bsdf = make_bsdf<single_bsdf<mirror_lobe_t>>(f.context, hit_with_tilt(0.0f), mirror_lobe(1.0f / 1.4f));
    std::uint32_t flags = 0;
    label_t label;
    // Starts at an impossible density, so the 0 expected below shows that eval wrote it.
    float pdf = -1.0f;
    const vector4_t wo = normalize(v3(0.3f, 0.1f, 0.8f));
    // wi is the exact mirror direction of wo, yet the value and density are 0: a singular lobe can
    // be reached by sampling only. Its flags and label are reported all the same.
    EXPECT_EQ(bsdf->eval(wo, v3(-wo.x, -wo.y, wo.z), 0.5f, 127, flags, label, pdf, f.context)[0], 0.0f);
    EXPECT_EQ(pdf, 0.0f);
    EXPECT_EQ(flags, 33u);
    EXPECT_EQ(label, label_t::intern("coat"));

    bsdf_sample_t s;
    const spectral_value_t weight = bsdf->sample(v3(0, 0, 1), s, {{0.2f, 0.7f}}, 0.5f, 127, flags, label, f.context);
    EXPECT_EQ(s.direction.z, 1.0f);
    // The mirror has one possible direction, so 1 is the probability of choosing it and not a
    // density over solid angle.
    EXPECT_EQ(s.pdf, 1.0f);
    // ((1 - 1.4) / (1 + 1.4))^2 = (0.4 / 2.4)^2 = 0.0277778.
    expect_lanes_near(weight, spectral_value_t(0.0277778f), 1e-5f, "weight at normal incidence");
    // with Ns = Ng the adjoint ratio is 1
    const spectral_value_t adjoint = bsdf->sample_adjoint(wo, s, {{0.2f, 0.7f}}, 0.5f, 127, flags, label, f.context);
    const spectral_value_t plain = bsdf->sample(wo, s, {{0.2f, 0.7f}}, 0.5f, 127, flags, label, f.context);
    expect_lanes_near(adjoint, plain, 1e-6f, "adjoint");
    // A lobe matches when the mask holds all its flag bits: 33 is 32 + 1, and non_singular lacks
    // the 32.
    EXPECT_EQ(bsdf->matches(33), 1);
    EXPECT_EQ(bsdf->matches(lobe_flags::non_singular), 0);

    // below the shading plane but above the geometric one: the mirror stays below Ns and the side test
    // against Ng decides
    const auto* tilted = make_bsdf<single_bsdf<mirror_lobe_t>>(f.context, hit_with_tilt(0.5f), mirror_lobe(1.0f / 1.4f));
    const vector4_t grazing_wo = normalize(v3(-1.0f, 0.0f, 0.2f));
    tilted->sample(grazing_wo, s, {{0.2f, 0.7f}}, 0.5f, 127, flags, label, f.context);
    EXPECT_LT(dot3(s.direction, tilted->Ns), 0.0f);
}

// Here every cosine is 1. Exponent 100 gives d = 102 / 2pi = 16.234 and pdf_h = 101 / 2pi =
// 16.075, so the density is 16.075 / 4 = 4.01866 and the value 0.0277778 * 16.234 / 4 = 0.112735.
TEST(MicrofacetReflection, WorkedNumbersAtNormalIncidence)
{
    context_fixture_t f;
    const auto* bsdf = make_bsdf<single_bsdf<glossy_lobe_t>>(f.context, hit_with_tilt(0.0f), glossy_lobe(1.0f / 1.4f, 100.0f));
    const vector4_t up = v3(0, 0, 1);
    float pdf = 0.0f;
    const spectral_value_t value = bsdf->eval_pdf(up, up, 127, pdf, f.context);
    expect_lanes_near(value, spectral_value_t(0.112735f), 1e-4f, "value");
    EXPECT_NEAR(pdf, 4.01866f, 1e-4f);
    // the sample whose half vector is the normal returns the same direction
    const lobe_sample_t s = bsdf->lobe.sample(up, {{0.3f, 0.99999994f}}, f.context);
    EXPECT_NEAR(s.direction.z, 1.0f, 1e-5f);
    EXPECT_NEAR(s.weight[0], 0.0280528f, 1e-5f);
    EXPECT_NEAR(s.pdf, 4.01866f, 1e-3f);
    // 17 is 16 + 1: extra bits in the mask, as in 19 or 127, do no harm, but 16 or 1 alone lacks
    // half of the flags.
    EXPECT_EQ(bsdf->matches(17), 1);
    EXPECT_EQ(bsdf->matches(19), 1);
    EXPECT_EQ(bsdf->matches(127), 1);
    EXPECT_EQ(bsdf->matches(16), 0);
    EXPECT_EQ(bsdf->matches(1), 0);
}

TEST(MicrofacetReflection, SamplesFollowTheReportedDensity)
{
    struct case_t {
        float exponent, tilt, theta;
    };
    // The cases run from a broad to a narrow lobe, one with a tilted shading normal. The last
    // theta, 2.4, is past pi / 2, so wo lies below the surface, where both cosines are negative
    // and their product still passes the lobe's side test.
    const case_t cases[] = {{1.0f, 0.0f, 0.3f}, {10.0f, 0.0f, 1.0f}, {10.0f, 0.3f, 0.6f}, {40.0f, 0.0f, 1.3f},
                            {5.0f, 0.0f, 2.4f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n " << c.exponent << " tilt " << c.tilt << " theta " << c.theta);
        context_fixture_t f;
        const auto* bsdf = make_bsdf<single_bsdf<glossy_lobe_t>>(f.context, hit_with_tilt(c.tilt),
                                                                 glossy_lobe(1.0f / 1.5f, c.exponent, 0.9f));
        check_sampling(*bsdf, direction_at(c.theta, 0.4f), f.context);
    }
}

TEST(MicrofacetReflection, AlbedoNeverExceedsOne)
{
    context_fixture_t f;
    for (float n : {1.0f, 10.0f, 100.0f}) {
        // a Fresnel term of 1 everywhere is the largest reflectance a lobe can have
        microfacet_reflection<fresnel_none_t, power_cosine_distribution_t> white;
        white.flags = 17;
        white.reflectance = spectral_value_t(1.0f);
        white.distribution.exponent = n;
        const auto* bsdf = make_bsdf<single_bsdf<decltype(white)>>(f.context, hit_with_tilt(0.0f), white);
        for (float theta : {0.0f, 0.7f, 1.2f, 1.5f}) {
            // Exponent 100 has a narrow peak and gets the finer setting, 1200 against 400; the
            // 5e-3 below leaves room for the quadrature's own error.
            const double a = albedo(*bsdf, direction_at(theta, 0.0f), f.context, n > 50.0f ? 1200 : 400);
            EXPECT_LE(a, 1.0 + 5e-3) << "n " << n << " theta " << theta;
            EXPECT_GT(a, 0.0) << "n " << n << " theta " << theta;
        }
    }
}

// Covers both ways to a rejection: a given pair on opposite sides of the shading plane, and a
// sampled direction that lands there. Value and density must be 0 while flags and label still name
// the lobe.
TEST(MicrofacetReflection, RejectedPairsAndSamplesReportNothingButTheirFlags)
{
    context_fixture_t f;
    const auto* bsdf = make_bsdf<single_bsdf<glossy_lobe_t>>(f.context, hit_with_tilt(0.4f), glossy_lobe(1.0f / 1.5f, 2.0f));
    // wo above the shading plane, wi below it but above the geometric one
    const vector4_t wo = v3(0, 0, 1);
    const vector4_t wi = normalize(v3(-1.0f, 0.0f, 0.1f));
    // Checks the setup first: with wi above the shading plane the zeros below would no longer test
    // a rejection.
    ASSERT_LT(dot3(wi, bsdf->Ns), 0.0f);
    std::uint32_t flags = 0;
    label_t label;
    float pdf = -1.0f;
    EXPECT_EQ(bsdf->eval(wo, wi, 0.5f, 127, flags, label, pdf, f.context)[0], 0.0f);
    EXPECT_EQ(pdf, 0.0f);
    EXPECT_EQ(flags, 17u);

    // a broad lobe at grazing wo: some reflected samples fall below the shading plane
    int rejected = 0;
    const vector4_t low = normalize(v3(-1.0f, 0.0f, 0.5f));
    for (int k = 0; k < 200; ++k) {
        bsdf_sample_t s;
        // Walks a 20 by 10 grid, and k / 20 is meant as integer division: k = 45 gives 5 / 20 =
        // 0.25 and 2 / 10 + 0.05 = 0.25.
        const sml::float2 u2{{(k % 20) / 20.0f, (k / 20) / 10.0f + 0.05f}};
        const spectral_value_t weight = bsdf->sample(low, s, u2, 0.5f, 127, flags, label, f.context);
        // The lobe writes the direction before it rejects the sample, so the side can still be
        // tested here. The product of the cosines makes the test hold for wo on either side.
        if (dot3(s.direction, bsdf->Ns) * dot3(low, bsdf->Ns) <= 0.0f) {
            ++rejected;
            EXPECT_EQ(weight[0], 0.0f);
            EXPECT_EQ(s.pdf, 0.0f);
            EXPECT_EQ(flags, 17u);
            EXPECT_EQ(label, label_t::intern("coat"));
        }
    }
    // Without at least one rejected sample the checks in the loop would pass without having run.
    EXPECT_GT(rejected, 0);
}

} // namespace
