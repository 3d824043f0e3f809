// Importance tables of image textures: grid sizes, the floor and the sine weight, smoothing that wraps
// columns (and planar rows) but holds lat-long rows, non-finite texels, and sampling that follows its
// own density (chi-square).
#include "core/textures/importance_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/framework/testing/chi2.h"
#include "core/textures/image_texture_testing.h"

namespace {

using namespace image_texture_testing;

// Checks the importance tables at two levels. Some tests build a table straight from a texture's
// pixels through table_of and read its weights back with cell, while others update the node and
// draw through its sampling interfaces. Most images are small enough that a cell is one texel, so
// expected weights can be worked out by hand from the luminance floor, the sine and the 3 x 3
// kernel.
TEST(ImportanceTables, GridSizes)
{
    struct case_t {
        std::uint64_t width, height;
        std::int32_t columns, rows, samples;
        float sx, sy;
    };
    // The rows cover both sides of the 512 limit. 600 x 601 rounds 511.15 columns up to 512; 513 x
    // 10 is scaled although only its width is over; 3000 x 1 keeps one row and so takes six
    // samples within a single pixel, 1/6 apart; an empty side zeroes the whole grid.
    const case_t cases[] = {
        {4096, 2048, 512, 256, 8, 1.0f, 1.0f},
        {1000, 300, 512, 154, 2, 0.9765625f, 0.974026f},
        {600, 601, 512, 512, 2, 0.5859375f, 0.5869141f},
        {513, 10, 512, 10, 2, 0.5009766f, 0.5f},
        {512, 512, 512, 512, 1, 1.0f, 1.0f},
        {2, 2, 2, 2, 1, 1.0f, 1.0f},
        {3000, 1, 512, 1, 6, 0.9765625f, 1.0f / 6},
        {0, 7, 0, 0, 0, 0.0f, 0.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const importance_grid_t grid = importance_grid(c.width, c.height);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.samples, c.samples);
        EXPECT_NEAR(grid.sx, c.sx, 1e-6f);
        EXPECT_NEAR(grid.sy, c.sy, 1e-6f);
    }
}

// The weight of cell (row, column) before normalisation.
float cell(const regular_distribution_2d& table, int row, int column)
{
    // The row's total times the column's share of that row gives back the smoothed weight, still
    // carrying the kernel's factor of 16.
    return table.rows[row].total * table.rows[row].cell_mass(column);
}

std::shared_ptr<regular_distribution_2d> table_of(const iptr<api::i_node1_t>& node, texel_addressing addressing)
{
    // Building from the image and the node's gamma lets one node be tested under both addressings,
    // whichever table the node itself holds.
    const auto& imp = imp_of<rgb32f_pixel_t>(node);
    return build_importance_table(imp.image(), texture_of(node)->get_gamma(), addressing);
}

// An 8 x 8 black image with one bright texel.
iptr<api::i_node1_t> one_bright(int x, int y)
{
    // The black texels do not weigh zero: each counts the 1e-4 floor, so a cell away from the
    // bright texel smooths to 16e-4, while one directly beside it gets about 2 * 50 = 100.
    std::vector<float> rgb(8 * 8 * 3, 0.0f);
    for (int c = 0; c < 3; ++c)
        rgb[(y * 8 + x) * 3 + c] = 50.0f;
    return float_texture(8, 8, rgb);
}

TEST(ImportanceTables, BlackImagesAreUniform)
{
    // 45 floats are 5 x 3 texels of three channels.
    auto node = float_texture(5, 3, std::vector<float>(45, 0.0f), 2.2f);
    node->update(nullptr, false);
    for (auto addressing : {texel_addressing::planar, texel_addressing::latlong}) {
        // every sample counts the floor, so the planar cells are equal; lat-long cells also equal, the sine
        // bringing every sample below the floor
        const auto table = table_of(node, addressing);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c)
                EXPECT_FLOAT_EQ(cell(*table, r, c), 16e-4f);
    }
    // With equal cells the mapping from random numbers to points is the identity and the density
    // is 1 throughout. For example 0.3 over five columns is 1.5 cells, the middle of column 1,
    // which lies at 0.3 again.
    auto sampler = iface::query<i_y_samplable_2d_t>(node);
    for (float xi0 : {0.0f, 0.3f, 0.77f})
        for (float xi1 : {0.1f, 0.5f, 0.95f}) {
            const sample_2d_t s = sampler->sample({{xi0, xi1}});
            EXPECT_NEAR(s.point[0], xi0, 1e-6f);
            EXPECT_NEAR(s.point[1], xi1, 1e-6f);
            EXPECT_NEAR(s.pdf, 1.0f, 1e-5f);
            EXPECT_NEAR(sampler->pdf({{xi1, xi0}}), 1.0f, 1e-5f);
        }
}

TEST(ImportanceTables, ColumnsWrapInBothTablesAndRowsOnlyInThePlanarOne)
{
    {
        // Column 7 touches the bright column 0 only by wrapping, whereas column 5 is two columns
        // short of that and stays at the floor.
        auto node = one_bright(0, 4);
        for (auto addressing : {texel_addressing::planar, texel_addressing::latlong}) {
            const auto table = table_of(node, addressing);
            EXPECT_GT(cell(*table, 4, 7), 100 * cell(*table, 4, 5)) << "the last column is the first's neighbour";
        }
    }
    // Now the bright texel lies in the top row, so only wrapping can carry it into row 7; row 5 is
    // out of reach either way.
    auto node = one_bright(4, 0);
    const auto planar = table_of(node, texel_addressing::planar);
    EXPECT_GT(cell(*planar, 7, 4), 100 * cell(*planar, 5, 4)) << "the last row is the first's neighbour";
    const auto latlong = table_of(node, texel_addressing::latlong);
    // Row 7 reads rows 6, 7 and 7 here, all at the floor, so column 4 must look like column 0. The
    // next check shows that the bright texel still spreads downwards to row 1, even though the
    // sine dims row 0 to about a fifth.
    EXPECT_LT(cell(*latlong, 7, 4), 2 * cell(*latlong, 7, 0)) << "lat-long rows are held, not wrapped";
    EXPECT_GT(cell(*latlong, 1, 4), 100 * cell(*latlong, 1, 0));
}

TEST(ImportanceTables, LatLongRowsFollowTheSine)
{
    // White texels have luminance 1, so the planar cells equal the kernel's sum of 16 and whatever
    // varies in the lat-long table comes from the sine.
    auto node = float_texture(4, 16, std::vector<float>(4 * 16 * 3, 1.0f));
    const auto planar = table_of(node, texel_addressing::planar);
    const auto latlong = table_of(node, texel_addressing::latlong);
    for (int r = 0; r < 16; ++r) {
        EXPECT_FLOAT_EQ(cell(*planar, r, 0), 16.0f);
        EXPECT_FLOAT_EQ(cell(*latlong, r, 1), cell(*latlong, r, 3)) << "rows are uniform across";
    }
    // inner rows: the sum of the kernel over the three rows' sines
    const auto sine = [](int r) { return std::sin(3.1415927f * (r + 0.5f) / 16); };
    // The factor 4 is the kernel's sum across the columns, 1 + 2 + 1. Rows 0 and 15 are left out
    // because their neighbours are held at the border.
    for (int r = 1; r < 15; ++r)
        EXPECT_NEAR(cell(*latlong, r, 0), 4 * (sine(r - 1) + 2 * sine(r) + sine(r + 1)), 1e-4f) << r;
    // The held row adds its weight of 1 to the centre's 2, hence 3 * sine(0) + sine(1), about 2.34
    // in all.
    EXPECT_NEAR(cell(*latlong, 0, 0), 4 * (3 * sine(0) + sine(1)), 1e-4f) << "row -1 is row 0";
}

TEST(ImportanceTables, NonFiniteTexelsLeaveTablesFinite)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> rgb(6 * 4 * 3, 0.5f);
    // The bad values sit in different texels: infinity fills texel (0, 0), NaN is the red of
    // column 3 in row 0, and the largest float is the red of column 4 in row 1, where raising it
    // to the gamma overflows. With one sample a cell, a luminance above 1e20 is cut to 1e20.
    rgb[0] = rgb[1] = rgb[2] = inf;
    rgb[9] = nan;
    rgb[30] = std::numeric_limits<float>::max();
    auto node = float_texture(6, 4, rgb, 2.2f);
    for (auto addressing : {texel_addressing::planar, texel_addressing::latlong}) {
        const auto table = table_of(node, addressing);
        ASSERT_TRUE(std::isfinite(table->marginal.total));
        EXPECT_GT(table->marginal.total, 0.0f);
        // cells far dimmer than the brightest may round to no mass in single precision, but no density
        // and no sample is NaN or infinite
        float sum = 0.0f;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 6; ++c) {
                // The density takes (u, v), column first, unlike cell, and is read at cell
                // centres.
                const float p = pdf_distribution_2d(*table, (c + 0.5f) / 6, (r + 0.5f) / 4);
                EXPECT_TRUE(p >= 0.0f && std::isfinite(p)) << r << " " << c << ": " << p;
                sum += p;
            }
        // A density over the unit square averages 1, so 24 equal cells sum to 24 however uneven
        // they are.
        EXPECT_NEAR(sum, 24.0f, 1e-3f);
        // Pairing xi with 1 - xi also feeds in exactly 1 as the second number, the end of its
        // range.
        for (float xi : {0.0f, 0.25f, 0.5f, 0.999f}) {
            const distribution_sample_2d_t s = sample_distribution_2d(*table, xi, 1.0f - xi);
            EXPECT_TRUE(std::isfinite(s.u) && std::isfinite(s.v) && std::isfinite(s.pdf)) << xi;
        }
    }
}

// The samples of each table fall into its cells in proportion to the density it reports.
TEST(ImportanceTables, SamplesFollowTheirDensity)
{
    const int width = 12, height = 7;
    std::vector<float> rgb(width * height * 3);
    // Values stay between 0.05 and 0.95, so no texel falls to zero and the cells differ without
    // one dominating.
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = 0.05f + 0.9f * std::fabs(std::sin(0.7f * i + c));
    auto node = float_texture(width, height, rgb, 2.2f);
    node->update(nullptr, false);
    // Two numbers are used per sample, which makes 200000 samples for 84 cells.
    const auto uniforms = sampling_test::uniform_numbers(2 * 200000, 7);
    // A generic lambda lets the planar and lat-long interfaces, which are separate types, share
    // the same check.
    const auto check = [&](auto* sampler) {
        std::vector<double> observed(width * height, 0.0), expected(width * height, 0.0);
        for (std::size_t i = 0; i + 1 < uniforms.size(); i += 2) {
            const sample_2d_t s =
                sampler->sample({{static_cast<float>(uniforms[i]), static_cast<float>(uniforms[i + 1])}});
            // A coordinate that reaches 1 would index one past the last cell, so it counts in the
            // last one.
            const int c = std::min(width - 1, static_cast<int>(s.point[0] * width));
            const int r = std::min(height - 1, static_cast<int>(s.point[1] * height));
            observed[r * width + c] += 1.0;
            EXPECT_NEAR(s.pdf, sampler->pdf(s.point), 1e-3f * s.pdf);
        }
        // Expected count is density times cell area times sample count: a density of 1 gives
        // 200000 / 84, about 2381. One reading at the centre is enough because the table has one
        // cell per texel.
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                expected[r * width + c] = sampler->pdf({{(c + 0.5f) / width, (r + 0.5f) / height}}) /
                                          (width * height) * (uniforms.size() / 2);
        const auto result = sampling_test::chi2_test(observed, expected);
        EXPECT_GT(result.p_value, 1e-3) << result.statistic;
    };
    // The queried pointer is a temporary that lives until the end of the statement, so the raw
    // pointer is valid throughout the call.
    check(iface::query<i_y_samplable_2d_t>(node).get());
    check(iface::query<i_y_samplable_latlong_t>(node).get());
}

} // namespace
