// The chi-square harness: p-values against published quantiles, pooling, power against a wrong density,
// and cells over the sphere of directions with the rejected draws.
#include "core/framework/testing/chi2.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorvel::sampling_test;

TEST(Chi2Harness, SurvivalMatchesPublishedQuantiles)
{
    struct case_t {
        int dof;
        double x;
        double p;
    };
    // upper quantiles of the chi-square distribution
    const case_t cases[] = {
        {1, 3.841459, 0.05},  {1, 6.634897, 0.01},   {2, 5.991465, 0.05}, {2, 0.1025866, 0.95},
        {10, 18.307038, 0.05}, {10, 2.558212, 0.99}, {50, 67.504807, 0.05}, {50, 29.706683, 0.99},
        {200, 233.994, 0.05},  {3, 0.0, 1.0},
    };
    for (const case_t& c : cases)
        EXPECT_NEAR(chi2_survival(c.x, c.dof), c.p, 1e-5) << "dof " << c.dof << " x " << c.x;
    EXPECT_EQ(chi2_survival(INFINITY, 4), 0.0);
    EXPECT_EQ(chi2_survival(NAN, 4), 0.0);
    EXPECT_THROW(chi2_survival(1.0, 0), std::invalid_argument);
}

TEST(Chi2Harness, PoolsCellsWithFewExpectedSamples)
{
    // two cells expecting 2 and 1 samples are pooled into one expecting 3
    const chi2_result_t exact = chi2_test({50, 47, 2, 1}, {50, 47, 2, 1});
    EXPECT_EQ(exact.pooled_cells, 2);
    EXPECT_EQ(exact.degrees_of_freedom, 2);
    EXPECT_EQ(exact.statistic, 0.0);
    EXPECT_EQ(exact.p_value, 1.0);

    // 3 observed in the pooled cell where 3 are expected: no contribution, whatever the split
    const chi2_result_t split = chi2_test({50, 47, 0, 3}, {50, 47, 2, 1});
    EXPECT_EQ(split.statistic, 0.0);

    const chi2_result_t off = chi2_test({60, 40}, {50, 50});
    EXPECT_NEAR(off.statistic, 4.0, 1e-12);
    EXPECT_NEAR(off.p_value, 0.0455003, 1e-6);
}

TEST(Chi2Harness, ObservationWhereNothingIsExpectedFails)
{
    const chi2_result_t result = chi2_test({50, 50, 1}, {50, 50, 0});
    EXPECT_TRUE(std::isinf(result.statistic));
    EXPECT_EQ(result.p_value, 0.0);
    EXPECT_THROW(chi2_test({1, 2}, {1}), std::invalid_argument);
}

TEST(Chi2Harness, HistogramKeepsOutsideSamplesInTheLastCell)
{
    const std::vector<double> counts = histogram_1d({0.0, 0.49, 0.5, 0.99, 1.0, -0.1, NAN}, 0.0, 1.0, 2);
    EXPECT_EQ(counts, (std::vector<double>{2, 2, 3}));
}

TEST(Chi2Harness, AcceptsMatchingDensityAndRejectsWrongOne)
{
    // x = sqrt(u) on [0, 1) has density 2 x
    const auto sample = [](double u) { return std::sqrt(u); };
    const auto right = [](double x) { return x >= 0.0 && x <= 1.0 ? 2.0 * x : 0.0; };
    const auto uniform = [](double) { return 1.0; };
    // the right shape with 5% of the mass spread evenly
    const auto slightly_wrong = [&](double x) { return 0.95 * right(x) + 0.05; };
    const std::vector<double> u = uniform_numbers(100000, 7);

    EXPECT_GT(chi2_test_1d(sample, right, 0.0, 1.0, 50, u).p_value, 0.01);
    EXPECT_LT(chi2_test_1d(sample, uniform, 0.0, 1.0, 50, u).p_value, 1e-6);
    EXPECT_LT(chi2_test_1d(sample, slightly_wrong, 0.0, 1.0, 50, u).p_value, 1e-6);
}

TEST(Chi2Harness, SphereCellsCountRejectedDrawsAgainstTheMissingMass)
{
    // cosine-weighted directions about +z, a fifth of the draws rejected
    const auto draw = [](double a, double b, double c) {
        sphere_draw_t d;
        d.valid = c >= 0.2;
        const double phi = 2.0 * M_PI * a, z = std::sqrt(b), r = std::sqrt(1.0 - b);
        d.direction = {r * std::cos(phi), r * std::sin(phi), z};
        return d;
    };
    const auto cosine = [](const std::array<double, 3>& w) { return w[2] > 0.0 ? w[2] / M_PI : 0.0; };
    const auto right = [&](const std::array<double, 3>& w) { return 0.8 * cosine(w); };
    const auto uniform = [](const std::array<double, 3>& w) { return w[2] > 0.0 ? 0.8 / (2.0 * M_PI) : 0.0; };

    EXPECT_GT(chi2_test_sphere(draw, right, 100000, 20, 40, 3, 4).p_value, 0.01);
    // the rejections not accounted for: the outside cell expects nothing and observes a fifth
    EXPECT_LT(chi2_test_sphere(draw, cosine, 100000, 20, 40, 3, 4).p_value, 1e-6);
    EXPECT_LT(chi2_test_sphere(draw, uniform, 100000, 20, 40, 3, 4).p_value, 1e-6);
}
