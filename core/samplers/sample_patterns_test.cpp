// The shared stratified patterns: one value per stratum, multi-jittered points on their coarse and fine
// grids, uniformity over many patterns by chi-square, values that never reach 1, film positions that stay
// inside their span, and the wavelength set of a prepared sample.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/testing/chi2.h"
#include "core/samplers/sample_patterns.h"

namespace quorvel {
namespace {

TEST(StratifiedPattern, OneValueInEveryStratum)
{
    rng_t rng;
    rng.seed(27);
    pattern_scratch_t scratch;
    for (std::int32_t n : {1, 2, 7, 48, 64, 1000}) {
        SCOPED_TRACE(n);
        std::vector<float> values(static_cast<std::size_t>(n));
        fill_stratified_1d(values.data(), n, rng, scratch);
        // sorted, value k lies in [k/n, (k+1)/n) up to the rounding of the single-precision product
        std::sort(values.begin(), values.end());
        for (std::int32_t k = 0; k < n; ++k) {
            const double v = values[static_cast<std::size_t>(k)];
            ASSERT_GE(v, 0.0);
            ASSERT_LT(v, 1.0);
            EXPECT_GE(v, static_cast<double>(k) / n - 1e-7) << k;
            EXPECT_LT(v, static_cast<double>(k + 1) / n + 1e-7) << k;
        }
    }
}

// Counts how often each coarse cell, fine column and fine row of the m x m pattern holds a point.
struct grid_counts_t {
    std::vector<int> coarse, columns, rows;
};

grid_counts_t count_grid(const std::vector<sml::float2>& points, std::int32_t m)
{
    const std::int32_t n = m * m;
    grid_counts_t counts{std::vector<int>(static_cast<std::size_t>(n)), std::vector<int>(static_cast<std::size_t>(n)),
                         std::vector<int>(static_cast<std::size_t>(n))};
    for (const sml::float2& p : points) {
        const double x = p[0], y = p[1];
        ++counts.coarse[static_cast<std::size_t>(static_cast<int>(x * m) * m + static_cast<int>(y * m))];
        ++counts.columns[static_cast<std::size_t>(std::min(static_cast<int>(x * n), n - 1))];
        ++counts.rows[static_cast<std::size_t>(std::min(static_cast<int>(y * n), n - 1))];
    }
    return counts;
}

TEST(MultiJitteredPattern, SquareCountsFillEveryCellColumnAndRow)
{
    rng_t rng;
    rng.seed(1);
    pattern_scratch_t scratch;
    for (std::int32_t x : {1, 4, 9, 16, 64, 256}) {
        SCOPED_TRACE(x);
        const std::int32_t m = multi_jitter_side(x);
        ASSERT_EQ(m * m, x);
        std::vector<sml::float2> points(static_cast<std::size_t>(x));
        fill_multi_jittered_2d(points.data(), x, rng, scratch);
        for (const sml::float2& p : points) {
            ASSERT_GE(p[0], 0.0f);
            ASSERT_LT(p[0], 1.0f);
            ASSERT_GE(p[1], 0.0f);
            ASSERT_LT(p[1], 1.0f);
        }
        const grid_counts_t counts = count_grid(points, m);
        for (const auto* cells : {&counts.coarse, &counts.columns, &counts.rows})
            EXPECT_EQ(std::count(cells->begin(), cells->end(), 1), x);
    }
}

TEST(MultiJitteredPattern, OtherCountsAreSubsetsOfTheNextSquare)
{
    struct subset_case {
        std::int32_t x, side;
    };
    const subset_case cases[] = {{2, 2}, {5, 3}, {10, 4}, {48, 7}, {63, 8}, {65, 9}};
    rng_t rng;
    rng.seed(5897);
    pattern_scratch_t scratch;
    for (const subset_case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(multi_jitter_side(c.x), c.side);
        std::vector<sml::float2> points(static_cast<std::size_t>(c.x));
        fill_multi_jittered_2d(points.data(), c.x, rng, scratch);
        // no two points share a cell, a fine column or a fine row of the full pattern
        const grid_counts_t counts = count_grid(points, c.side);
        for (const auto* cells : {&counts.coarse, &counts.columns, &counts.rows}) {
            EXPECT_EQ(*std::max_element(cells->begin(), cells->end()), 1);
            EXPECT_EQ(std::count(cells->begin(), cells->end(), 1), c.x);
        }
    }
    // a large count whose square root single precision rounds down still gets a grid that holds it
    EXPECT_GE(static_cast<std::int64_t>(multi_jitter_side(16777217)) * multi_jitter_side(16777217), 16777217);
}

TEST(MultiJitteredPattern, PatternsAreUniformOverManyDraws)
{
    // 4000 patterns of 10 points (a random subset of a 4 x 4 pattern each) in 20 x 20 cells
    rng_t rng;
    rng.seed(11794);
    pattern_scratch_t scratch;
    const int cells = 20;
    std::vector<double> observed(cells * cells, 0.0);
    std::vector<sml::float2> points(10);
    for (int k = 0; k < 4000; ++k) {
        fill_multi_jittered_2d(points.data(), 10, rng, scratch);
        for (const sml::float2& p : points) {
            const int column = static_cast<int>(p[0] * cells), row = static_cast<int>(p[1] * cells);
            ++observed[static_cast<std::size_t>(column * cells + row)];
        }
    }
    const std::vector<double> expected(cells * cells, 40000.0 / (cells * cells));
    const auto result = sampling_test::chi2_test(observed, expected);
    EXPECT_GT(result.p_value, 1e-4) << result.statistic;
}

TEST(StratifiedPattern, SequencesAreUniformOverManyDraws)
{
    rng_t rng;
    rng.seed(27);
    pattern_scratch_t scratch;
    std::vector<double> samples;
    std::vector<float> values(7);
    for (int k = 0; k < 20000; ++k) {
        fill_stratified_1d(values.data(), 7, rng, scratch);
        samples.insert(samples.end(), values.begin(), values.end());
    }
    const auto result =
        sampling_test::chi2_test(sampling_test::histogram_1d(samples, 0.0, 1.0, 50),
                                 sampling_test::expected_counts_1d([](double) { return 1.0; }, 0.0, 1.0, 50,
                                                                   static_cast<double>(samples.size())));
    EXPECT_GT(result.p_value, 1e-4) << result.statistic;
}

TEST(SamplePatterns, SumsThatRoundToOneStayBelowIt)
{
    const float largest_draw = 0.99999988f; // the generator's largest float
    // the top stratum of 64: 63 + xi rounds to 64 in single precision
    ASSERT_EQ((1.0f / 64.0f) * (63.0f + largest_draw), 1.0f);
    EXPECT_EQ(stratum_value(1.0f / 64.0f, 63, largest_draw), largest_below_one);
    EXPECT_EQ(stratum_value(1.0f / 64.0f, 63, 0.5f), 63.5f / 64.0f);
    // the last band and fine cell of an 8 x 8 pattern
    ASSERT_EQ(7.0f / 8.0f + (7.0f + largest_draw) / 64.0f, 1.0f);
    EXPECT_EQ(jittered_value(7, 8.0f, 7, largest_draw, 64.0f), largest_below_one);
    EXPECT_EQ(jittered_value(0, 8.0f, 0, 0.0f, 64.0f), 0.0f);
}

TEST(SamplePatterns, FilmPositionsStayInsideTheirSpan)
{
    struct span_case {
        std::int32_t first, last;
        float u;
        float position;
    };
    const span_case cases[] = {
        {96, 99, 0.0f, 96.0f},
        {96, 99, 0.5f, 98.0f},
        // the single-precision sum would round to 100, outside a 100-pixel-wide image
        {96, 99, 0.99999994f, std::nextafter(100.0f, 0.0f)},
        {0, 2999, 0.99999994f, 2999.9998f},
        {5000, 5000, 0.9999f, std::nextafter(5001.0f, 0.0f)},
        {0, 0, 0.25f, 0.25f},
    };
    for (const span_case& c : cases) {
        const float p = position_in_span(c.first, c.last, c.u);
        EXPECT_EQ(p, c.position) << c.first << ".." << c.last << " at " << c.u;
        EXPECT_LT(p, static_cast<float>(c.last) + 1.0f);
        EXPECT_LE(static_cast<std::int32_t>(p), c.last);
    }
}

TEST(SpectralSample, WavelengthsAscendAndTheHeroFollowsItsLane)
{
    pixel_sample_t record{};
    for (int i = 0; i < lanes; ++i)
        record.wavelength_u[i] = static_cast<float>(lanes - 1 - i) / lanes; // descending numbers
    record.wavelength_u[0] = 0.0f;
    record.hero_u = 0.0f; // lane 0, whose number gives 380 nm: first after sorting
    fill_spectral_sample(record);
    EXPECT_NEAR(record.wavelengths.lambda[0], 380.0f, 1e-3f);
    EXPECT_EQ(record.wavelengths.selected_lane, 0);
    for (int i = 1; i < lanes; ++i)
        EXPECT_LE(record.wavelengths.lambda[i - 1], record.wavelengths.lambda[i]);

    record.wavelength_u[0] = largest_below_one;
    record.hero_u = 0.0f; // lane 0 now holds the longest wavelength: last after sorting
    fill_spectral_sample(record);
    EXPECT_NEAR(record.wavelengths.lambda[lanes - 1], 720.0f, 1e-3f);
    EXPECT_EQ(record.wavelengths.selected_lane, lanes - 1);
    EXPECT_GT(record.wavelengths.inv_pdf[lanes - 1], 0.0f);
    // the numbers themselves keep their lane order
    EXPECT_EQ(record.wavelength_u[0], largest_below_one);
}

} // namespace
} // namespace quorvel
