// Piecewise-constant distributions: cells, densities and positions of chosen tables, the guards against
// weights that are not numbers, and every draw against its own density.
#include "core/lights/distribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/framework/testing/chi2.h"

namespace quorvel {
namespace {

// Checks hand-worked tables first: rows are built from a few weights and drawn from at chosen
// numbers, and the running sums are read directly. The 2-D tests then compare draws with the
// density that pdf_distribution_2d gives at the same point, so that sampling and evaluation cannot
// drift apart. The last test bins many draws and compares the counts with the integrated density.
constexpr float nan_weight = std::numeric_limits<float>::quiet_NaN();

struct draw_case_t {
    const char* name;
    std::vector<float> weights;
    float u;
    std::int32_t cell;
    float pdf;
    float x;
};

TEST(Distribution1d, DrawsTheCellOfTheRunningSum)
{
    // For weights 1 and 3 the running sums are 0, 0.25 and 1. The number 0.5 falls in cell 1 at
    // offset (0.5 - 0.25) / 0.75 = 1/3, so x = (1 + 1/3) / 2 = 0.6667 and pdf = 2 x 0.75 = 1.5. At
    // u = 1 with weights 1, 1, 0 the search runs past the end; the fallback steps back over the
    // empty cell and holds the offset just below 1.
    const draw_case_t cases[] = {
        {"weights 1 and 3", {1, 3}, 0.5f, 1, 1.5f, 0.6666667f},
        {"first cell", {1, 3}, 0.1f, 0, 0.5f, 0.2f},
        {"leading empty cells are skipped at u = 0", {0, 0, 1}, 0.0f, 2, 3.0f, 2.0f / 3.0f},
        {"a number on a boundary starts the next cell", {1, 0, 1}, 0.5f, 2, 1.5f, 2.0f / 3.0f},
        {"u = 1 takes the last cell with mass", {1, 1, 0}, 1.0f, 1, 1.5f, 0x1.fffffep-1f * 2.0f / 3.0f},
        {"all zero picks nothing", {0, 0}, 0.3f, 0, 0.0f, 0.0f},
        {"a NaN weight counts as 0", {1, nan_weight, 1}, 0.75f, 2, 1.5f, 5.0f / 6.0f},
        {"a negative weight counts as 0", {1, -5, 1}, 0.25f, 0, 1.5f, 1.0f / 6.0f},
        {"an infinite weight counts as 0", {INFINITY, 2}, 0.5f, 1, 2.0f, 0.75f},
        {"a NaN number is 0", {1, 1}, nan_weight, 0, 1.0f, 0.0f},
    };
    for (const draw_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        regular_distribution_1d row;
        build_distribution_1d(row, c.weights.data(), static_cast<std::int32_t>(c.weights.size()));
        const distribution_sample_1d_t s = sample_distribution_1d(row, c.u);
        EXPECT_EQ(s.cell, c.cell);
        EXPECT_NEAR(s.pdf, c.pdf, 1e-5f);
        EXPECT_NEAR(s.x, c.x, 1e-5f);
        EXPECT_TRUE(std::isfinite(row.cdf[row.count]));
    }
}

TEST(Distribution1d, BuildKeepsTotalsAndNormalisedSums)
{
    regular_distribution_1d fresh;
    EXPECT_EQ(fresh.count, 2);
    EXPECT_FLOAT_EQ(fresh.total, 2.0f);
    EXPECT_FLOAT_EQ(fresh.cdf[1], 0.5f);
    EXPECT_FLOAT_EQ(fresh.inv_count, 0.5f);

    const float weights[] = {1, 3};
    build_distribution_1d(fresh, weights, 2);
    EXPECT_FLOAT_EQ(fresh.total, 4.0f);
    EXPECT_FLOAT_EQ(fresh.cdf[0], 0.0f);
    EXPECT_FLOAT_EQ(fresh.cdf[1], 0.25f);
    EXPECT_FLOAT_EQ(fresh.cdf[2], 1.0f);

    // a total that overflows picks nothing rather than dividing every entry by infinity
    const float huge[] = {3e38f, 3e38f};
    // Each weight is finite, but their sum of 6e38 exceeds the float maximum of about 3.4e38, so
    // total becomes 0. count stays 2, as the copy below shows.
    build_distribution_1d(fresh, huge, 2);
    EXPECT_EQ(fresh.total, 0.0f);
    EXPECT_EQ(sample_distribution_1d(fresh, 0.5f).pdf, 0.0f);

    regular_distribution_1d copy(fresh);
    EXPECT_NE(copy.cdf, fresh.cdf);
    EXPECT_EQ(copy.count, 2);
}

TEST(Distribution2d, RowsMarginalAndDensities)
{
    // ten weights of width 3: three rows, the tenth weight left out; row 1 is empty
    const float weights[10] = {1, 2, 1, 0, 0, 0, 4, 0, 0, 99};
    regular_distribution_2d d;
    build_distribution_2d(d, weights, weights + 10, 3);
    ASSERT_EQ(d.height, 3);
    EXPECT_EQ(d.width, 3);
    ASSERT_EQ(d.rows.size(), 3u);
    EXPECT_FLOAT_EQ(d.marginal.total, 8.0f);

    // The row totals are 4, 0 and 4, so weight 2 in row 0 has density 2/8 x 9 = 2.25. The point
    // (-0.5, 1.5) reads column 0 of row 2, which holds weight 4.
    struct { float u, v, pdf; } densities[] = {
        {0.1f, 0.1f, 1.0f / 8.0f * 9.0f}, {0.5f, 0.1f, 2.0f / 8.0f * 9.0f}, {0.5f, 0.5f, 0.0f},
        {0.1f, 0.9f, 4.0f / 8.0f * 9.0f}, {0.9f, 0.9f, 0.0f}, {-0.5f, 1.5f, 4.0f / 8.0f * 9.0f},
        {nan_weight, 0.1f, 0.0f},
    };
    for (const auto& c : densities)
        EXPECT_NEAR(pdf_distribution_2d(d, c.u, c.v), c.pdf, 1e-4f) << c.u << ", " << c.v;

    // the empty middle row is never drawn, whatever u1
    for (int k = 0; k < 1000; ++k) {
        // At k = 500, u1 is exactly 0.5, where the marginal's sums 0, 0.5, 0.5, 1 repeat; the
        // search passes both equal sums and lands in row 2.
        const distribution_sample_2d_t s = sample_distribution_2d(d, (k % 37) / 37.0f, k / 1000.0f);
        EXPECT_FALSE(s.v >= 1.0f / 3.0f && s.v < 2.0f / 3.0f) << s.v;
        EXPECT_GT(s.pdf, 0.0f);
        EXPECT_NEAR(pdf_distribution_2d(d, s.u, s.v), s.pdf, 1e-4f * s.pdf);
    }

    // rebuilding with fewer rows drops the rest
    build_distribution_2d(d, weights, weights + 4, 2);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.rows.size(), 2u);

    // A default marginal has two cells with mass while rows is empty, so both calls must answer 0
    // without indexing a row.
    regular_distribution_2d never_built;
    EXPECT_EQ(sample_distribution_2d(never_built, 0.5f, 0.5f).pdf, 0.0f);
    EXPECT_EQ(pdf_distribution_2d(never_built, 0.5f, 0.5f), 0.0f);
}

TEST(Distribution2d, DrawsFollowTheirDensity)
{
    // a table with an empty cell, a bright cell and a spread
    const int w = 8, h = 4;
    std::vector<float> weights(w * h);
    for (int i = 0; i < w * h; ++i)
        weights[i] = static_cast<float>((i * 7) % 5);
    // Indices divisible by 5 have weight 0. Raising this cell from 1 to 20 brings the sum to 81,
    // so about a quarter of the draws land in it.
    weights[13] = 20.0f;
    regular_distribution_2d d;
    build_distribution_2d(d, weights.data(), weights.data() + weights.size(), w);

    // four sub-cells per cell in u and two in v, so that positions inside cells are tested too
    const int su = 4, sv = 2;
    const std::size_t n = 200000;
    const std::vector<double> u0 = sampling_test::uniform_numbers(n, 1);
    const std::vector<double> u1 = sampling_test::uniform_numbers(n, 2);
    // 32 x 8 = 256 bins, plus a last one for draws outside the grid, whose expected count stays 0.
    std::vector<double> observed(w * su * h * sv + 1, 0.0), expected(observed.size(), 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        const distribution_sample_2d_t s = sample_distribution_2d(d, static_cast<float>(u0[k]), static_cast<float>(u1[k]));
        ASSERT_GT(s.pdf, 0.0f);
        ASSERT_NEAR(pdf_distribution_2d(d, s.u, s.v), s.pdf, 1e-5f * s.pdf);
        const int cu = static_cast<int>(s.u * w * su), cv = static_cast<int>(s.v * h * sv);
        if (cu >= 0 && cu < w * su && cv >= 0 && cv < h * sv)
            observed[cv * w * su + cu] += 1.0;
        else
            observed.back() += 1.0;
    }
    for (int cv = 0; cv < h * sv; ++cv)
        for (int cu = 0; cu < w * su; ++cu) {
            // The density is constant inside a cell and the bins divide cells evenly, so the value
            // at a bin's centre times the bin's area of 1/256 is its whole probability.
            const float u = (cu + 0.5f) / (w * su), v = (cv + 0.5f) / (h * sv);
            expected[cv * w * su + cu] = pdf_distribution_2d(d, u, v) / (w * su * h * sv) * n;
        }
    const sampling_test::chi2_result_t result = sampling_test::chi2_test(observed, expected);
    EXPECT_GT(result.p_value, 1e-3) << "statistic " << result.statistic;
}

} // namespace
} // namespace quorvel
