// The dielectric Fresnel term and the power-cosine distribution: their numbers as a table, total internal
// reflection per lane, and the distribution's sampling against its half-vector density.
#include "core/scattering/fresnel.h"

#include <gtest/gtest.h>

#include "core/framework/testing/chi2.h"
#include "core/scattering/power_cosine_distribution.h"
#include "core/scattering/scattering_testing.h"

namespace {

using namespace scattering_testing;

// Each row gives every lane the same index and checks every lane. For 1/1.4 at normal incidence,
// s2 is 0 and ct is 1, so r_s = (0.7143 - 1) / 1.7143 = -0.16667. r_p has the same magnitude, and
// half the sum of the squares is 0.0277778.
TEST(FresnelDielectric, ReflectanceTable)
{
    struct case_t {
        const char* name;
        float eta, cosine, expected;
    };
    // The two rows that expect 1 reach it differently. At grazing arrival both quotients are -1.
    // With eta 1.5 and cosine 0.5, kk = 1 - 2.25 * 0.75 = -0.6875 is clamped to 0, which selects
    // the constant 1.
    const case_t cases[] = {
        {"matched indices reflect nothing", 1.0f, 0.3f, 0.0f},
        {"matched indices at normal incidence", 1.0f, 1.0f, 0.0f},
        {"glass of 1.4 at normal incidence", 1.0f / 1.4f, 1.0f, 0.0277778f},
        {"glass of 1.5 at normal incidence", 1.0f / 1.5f, 1.0f, 0.04f},
        {"grazing arrival", 1.0f / 1.5f, 0.0f, 1.0f},
        {"total internal reflection", 1.5f, 0.5f, 1.0f},
        {"a cosine a little above 1 acts as normal incidence", 1.0f / 1.5f, 1.0000001f, 0.04f},
        // s-polarised r = (e c - ct) / (e c + ct), p-polarised r = (c - e ct) / (c + e ct), at 60 degrees
        {"glass of 1.5 at 60 degrees", 1.0f / 1.5f, 0.5f, 0.0891867f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const fresnel_dielectric_t fresnel{spectral_value_t(c.eta)};
        const spectral_value_t f = fresnel.reflectance(c.cosine);
        for (int i = 0; i < lanes; ++i)
            EXPECT_NEAR(f[i], c.expected, 2e-6f);
    }
}

TEST(FresnelDielectric, TotalInternalReflectionIsDecidedLaneByLane)
{
    spectral_value_t eta;
    // At cosine 0.5 the odd lanes are past the critical angle, while the even ones refract with kk
    // = 1 - 0.49 * 0.75 = 0.6325.
    for (int i = 0; i < lanes; ++i)
        eta[i] = i % 2 ? 1.5f : 0.7f;
    const spectral_value_t f = fresnel_dielectric_t{eta}.reflectance(0.5f);
    const float ordinary = fresnel_dielectric_t{spectral_value_t(0.7f)}.reflectance(0.5f)[0];
    // These bounds keep the loop below meaningful: if the ordinary value were 1 itself, a lane
    // wrongly taken for total reflection would go unnoticed.
    EXPECT_GT(ordinary, 0.0f);
    EXPECT_LT(ordinary, 1.0f);
    for (int i = 0; i < lanes; ++i)
        EXPECT_EQ(f[i], i % 2 ? 1.0f : ordinary) << i;
}

// Swapping the cosines turns r_s into -r_p and r_p into -r_s, so the sum of squares stays the same
// up to rounding. The two-cosine form does not test for total reflection, hence an eta below 1,
// where a refracted cosine exists for every c.
TEST(FresnelDielectric, TwoCosineFormAgreesWithTheRefractedCosineAndIsSymmetric)
{
    const fresnel_dielectric_t fresnel{spectral_value_t(1.0f / 1.5f)};
    for (float c : {0.2f, 0.5f, 0.9f}) {
        const float e = 1.0f / 1.5f;
        const float ct = std::sqrt(1.0f - e * e * (1.0f - c * c));
        EXPECT_NEAR(fresnel.reflectance(c, ct)[0], fresnel.reflectance(c)[0], 1e-6f) << c;
        EXPECT_NEAR(fresnel.reflectance(ct, c)[0], fresnel.reflectance(c, ct)[0], 1e-6f) << c;
    }
    EXPECT_EQ(fresnel_none_t{}.reflectance(0.1f)[lanes - 1], 1.0f);
}

TEST(PowerCosineDistribution, DensityAndPdfTable)
{
    struct case_t {
        float exponent, cos_h, density, pdf;
    };
    const case_t cases[] = {
        {1.0f, 1.0f, 0.477465f, 0.318310f},
        {100.0f, 1.0f, 16.2338f, 16.0746f},
        {10.0f, 0.9f, 12.0f / (2.0f * 3.14159265f) * 0.34867844f, 11.0f / (2.0f * 3.14159265f) * 0.34867844f},
        {10.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const case_t& c : cases) {
        const power_cosine_distribution_t d{c.exponent};
        // The tolerance is relative for expected values above 1 and absolute below: 16.2338 may be
        // off by about 0.0016, 0.477465 by 0.0001.
        EXPECT_NEAR(d.density(c.cos_h), c.density, 1e-4f * std::fmax(1.0f, c.density)) << c.exponent;
        EXPECT_NEAR(d.pdf(c.cos_h), c.pdf, 1e-4f * std::fmax(1.0f, c.pdf)) << c.exponent;
        float density, pdf;
        d.density_and_pdf(c.cos_h, density, pdf);
        // The combined call has to give the same bits as the separate ones, so callers can switch
        // between them without changing a result.
        EXPECT_EQ(density, d.density(c.cos_h));
        EXPECT_EQ(pdf, d.pdf(c.cos_h));
    }
}

TEST(PowerCosineDistribution, SamplesFollowTheHalfVectorDensity)
{
    for (float n : {1.0f, 10.0f, 100.0f}) {
        SCOPED_TRACE(n);
        const power_cosine_distribution_t d{n};
        const auto draw = [&](double a, double b, double) {
            drawn_t drawn;
            drawn.direction = d.sample(static_cast<float>(a), static_cast<float>(b));
            drawn.valid = true;
            EXPECT_GE(drawn.direction.z, 0.0f);
            EXPECT_NEAR(length_squared3(drawn.direction), 1.0f, 1e-5f);
            return drawn;
        };
        // Directions at or below the horizon get 0 here, without asking the distribution about a
        // cosine that is not positive.
        const auto pdf = [&](const vector4_t& h) { return h.z > 0.0f ? static_cast<double>(d.pdf(h.z)) : 0.0; };
        // the sharp lobe needs fine cells near the pole
        const int cos_bins = n > 50.0f ? 400 : 40;
        EXPECT_GT(chi2_sphere(draw, pdf, 200000, cos_bins, 40).p_value, 1e-4);
        // the median of cos_h is 0.5^(1 / (n + 1))
        int above = 0;
        // The 20000 numbers are used in pairs, which gives the 10000 samples that the share below
        // is divided by.
        const std::vector<double> u = sampling_test::uniform_numbers(20000, 3);
        for (std::size_t k = 0; k + 1 < u.size(); k += 2)
            above += d.sample(static_cast<float>(u[k]), static_cast<float>(u[k + 1])).z >= std::pow(0.5f, 1.0f / (n + 1.0f));
        // For independent draws the share has a standard deviation of sqrt(0.25 / 10000) = 0.005,
        // so 0.02 allows four of them.
        EXPECT_NEAR(above / 10000.0, 0.5, 0.02);
    }
    // u1 = 0 gives a horizontal half vector, of density 0
    EXPECT_EQ(power_cosine_distribution_t{10.0f}.sample(0.3f, 0.0f).z, 0.0f);
}

TEST(PowerCosineDistribution, VCavityShadowing)
{
    // with h along the normal and a mirrored pair it is 1 at every angle
    for (float c : {0.05f, 0.3f, 0.7f, 1.0f})
        EXPECT_EQ(v_cavity_shadowing(1.0f, c, c, c), 1.0f) << c;
    // otherwise the smaller of the two masking ratios
    EXPECT_FLOAT_EQ(v_cavity_shadowing(0.9f, 0.1f, 0.8f, 0.6f), 2.0f * 0.9f * 0.1f / 0.6f);
    // Negative cosines count by magnitude: the ratios are 2 * 0.9 * 0.8 / 0.6 = 2.4 and 2 * 0.9 *
    // 0.2 / 0.6 = 0.6, and the smaller one is expected.
    EXPECT_FLOAT_EQ(v_cavity_shadowing(0.9f, -0.8f, -0.2f, 0.6f), 2.0f * 0.9f * 0.2f / 0.6f);
}

} // namespace
