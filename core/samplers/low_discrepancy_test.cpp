// The low-discrepancy sampler: pass sizing and totals, the scrambled (0,2)-sequence and its nets, the exact
// use of the factory's generator, the pass table and its views, and the per-thread walk of tiles with
// permuted positions and redrawn arrays.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/testing/chi2.h"
#include "core/samplers/low_discrepancy.h"
#include "core/samplers/low_discrepancy_factory.h"
#include "core/samplers/low_discrepancy_sampler.h"
#include "core/samplers/low_discrepancy_tables.h"
#include "core/samplers/sampler_testing.h"

namespace quorvel {
namespace {

using namespace testing;

// Reaches the concrete factory behind the interface, for the tables and the generator that the
// interface does not offer.
low_discrepancy_factory_imp_t& ld(const iface::iptr<i_sampler_factory_t>& factory)
{
    return imp_of<low_discrepancy_factory_imp_t>(factory);
}

// Goes through the node, as a scene would, so the setting passes the plug on its way to the
// factory. The default image has 32 x 32 = 1024 tiles of 256 pixels, which the expected numbers
// below build on.
iface::iptr<i_sampler_factory_t> ld_factory(float samples_per_pixel, sml::int2 resolution = {{512, 512}})
{
    auto node = make_node(clsids::LowDiscrepancySampler);
    connect(node, 0, float_node(samples_per_pixel));
    auto factory = factory_of(node);
    factory->setup(resolution, {{16, 16}}, nullptr, nullptr);
    return factory;
}

TEST(LowDiscrepancyPasses, SizeFollowsTheWarmUpRule)
{
    struct size_case {
        float samples_per_pixel;
        float fraction;
        std::int32_t pass;
        std::int32_t samples_per_tile;
    };
    // The pairs 199 and 200, and 19 and 20, sit on either side of the end of the warm-up for
    // fractions 0.05 and 1. The sizes follow from 256 pixels per tile: 0.05 wants 12.8 and is
    // raised to 16, 0.001 samples per pixel want less than one and also get 16, and 100 want
    // 25600, rounded up to 32768.
    const size_case cases[] = {
        {2.0f, 0.05f, 0, 16},      {2.0f, 0.05f, 199, 16},  {2.0f, 0.05f, 200, 512}, {2.0f, 1.0f, 0, 256},
        {2.0f, 1.0f, 19, 256},     {2.0f, 1.0f, 20, 512},   {0.001f, 1.0f, 20, 16},  {1.5f, 1.0f, 20, 512},
        {100.0f, 1.0f, 20, 32768}, {2.0f, 0.0f, 199, 16}, // a fraction of 0 is held to 0.05
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.samples_per_pixel << " spp, fraction " << c.fraction << ", pass "
                                          << c.pass);
        auto factory = ld_factory(c.samples_per_pixel);
        factory->prepare_pass(c.pass, c.fraction);
        EXPECT_EQ(ld(factory).samples_per_tile(), c.samples_per_tile);
        // The records and the views handed to the samplers must both have J entries, since a
        // sampler uses one counter value for its place in the pass.
        EXPECT_EQ(ld(factory).pass_table().size(), static_cast<std::size_t>(c.samples_per_tile));
        EXPECT_EQ(factory->pass_samples().size(), static_cast<std::size_t>(c.samples_per_tile));
    }
}

TEST(LowDiscrepancyPasses, TotalCountsEveryTileOfEveryPassSincePassZero)
{
    auto factory = ld_factory(2.0f);
    factory->prepare_pass(0, 0.05f);
    // 1024 tiles of 16 samples each.
    EXPECT_EQ(factory->total_samples(), 16384);
    factory->prepare_pass(1, 0.05f);
    EXPECT_EQ(factory->total_samples(), 32768);
    // Preparing pass 0 again starts the count anew instead of adding to it.
    factory->prepare_pass(0, 0.05f);
    EXPECT_EQ(factory->total_samples(), 16384);

    // 262144 tiles of 32768 samples: beyond 32 bits
    auto large = ld_factory(100.0f, {{8192, 8192}});
    large->prepare_pass(0, 0.05f);
    // Only the passes actually prepared count: the jump from pass 0 to pass 200 adds the 32768
    // samples per tile of this one pass to the 16 of the first.
    large->prepare_pass(200, 0.05f);
    EXPECT_EQ(ld(large).samples_per_tile(), 32768);
    EXPECT_EQ(large->total_samples(), 262144LL * 16 + 8589934592LL);
}

TEST(LowDiscrepancyPasses, ATileNeverGetsMoreThanTheTableBound)
{
    auto factory = ld_factory(100.0f);
    // A second setup replaces the sizes given by the helper: 16 tiles of 1048576 pixels, which at
    // 100 samples per pixel would want over a hundred million samples each.
    factory->setup({{4096, 4096}}, {{1024, 1024}}, nullptr, nullptr);
    factory->prepare_pass(20, 1.0f);
    EXPECT_EQ(ld(factory).samples_per_tile(), low_discrepancy_factory_imp_t::max_samples_per_tile);
    EXPECT_EQ(factory->total_samples(), 16LL * low_discrepancy_factory_imp_t::max_samples_per_tile);
}

TEST(LowDiscrepancySequences, FirstPointsOfTheScrambledSequence)
{
    // Exact comparison is fine here, as all these values are sums of a few powers of two. Index 1
    // reverses to the top bit, 0.5, and index 2 to the next one, 0.25.
    const float plain[] = {0.0f, 0.5f, 0.25f, 0.75f};
    const float top_bit[] = {0.5f, 0.0f, 0.75f, 0.25f};
    // The second dimension differs from the first from index 2 on, where the direction number
    // 0xC0000000 gives 0.75.
    const float second[] = {0.0f, 0.5f, 0.75f, 0.25f};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(scrambled_radical_inverse(i, 0), plain[i]);
        EXPECT_EQ(scrambled_radical_inverse(i, 0x80000000u), top_bit[i]);
        EXPECT_EQ(sobol_second_dimension(i, 0), second[i]);
    }
    // 24 bits: the largest value is the largest float below 1
    EXPECT_EQ(scrambled_radical_inverse(0, 0xFFFFFFFFu), 0.99999994f);
    // Index 0 contributes no bits, so the result is the scramble itself cut to 24 bits.
    EXPECT_EQ(sobol_second_dimension(0, 0xFFFFFFFFu), 0.99999994f);
}

// Every elementary interval of area 1/n (2^k by 2^(m-k) cells) holds exactly one of the n points.
::testing::AssertionResult is_02_net(const std::vector<sml::float2>& points)
{
    const auto n = static_cast<std::int32_t>(points.size());
    // n has to be a power of two for the cells to come out even. With 16 points the shapes tried
    // are 1 x 16, 2 x 8, 4 x 4, 8 x 2 and 16 x 1.
    for (std::int32_t columns = 1; columns <= n; columns *= 2) {
        const std::int32_t rows = n / columns;
        std::vector<int> cells(static_cast<std::size_t>(n), 0);
        // Cells are numbered column by column: with 4 x 4 cells the point (0.5, 0.25) falls into 2
        // * 4 + 1 = 9. Coordinates below 1 keep the index below n.
        for (const sml::float2& p : points)
            ++cells[static_cast<std::size_t>(static_cast<int>(p[0] * columns) * rows + static_cast<int>(p[1] * rows))];
        // There are as many cells as points, so n cells with a count of one leave no cell empty
        // and none hit twice.
        if (std::count(cells.begin(), cells.end(), 1) != n)
            return ::testing::AssertionFailure() << columns << " x " << rows << " cells are not each hit once";
    }
    return ::testing::AssertionSuccess();
}

TEST(LowDiscrepancyTables, PositionsOfAPassFormNetsAndWavelengthsAreStratified)
{
    // On tiles of 256 pixels these fractions give J = 16, 64 and 256, all within the warm-up.
    for (float fraction : {0.0625f, 0.25f, 1.0f}) {
        auto factory = ld_factory(2.0f);
        // Later passes get new scrambles from the continued generator, and the net property has to
        // survive each of them.
        for (std::int32_t pass = 0; pass < 3; ++pass) {
            factory->prepare_pass(pass, fraction);
            const auto& table = ld(factory).pass_table();
            std::vector<sml::float2> image, lens, aux;
            std::vector<float> wavelengths;
            for (const pixel_sample_t& r : table) {
                image.push_back(sml::float2{{r.image_u, r.image_v}});
                lens.push_back(sml::float2{{r.lens_u, r.lens_v}});
                aux.push_back(sml::float2{{r.aux_u, r.aux_v}});
                for (int i = 0; i < lanes; ++i)
                    wavelengths.push_back(r.wavelength_u[i]);
                // values of 24 bits
                EXPECT_EQ(std::ldexp(r.hero_u, 24), std::floor(std::ldexp(r.hero_u, 24)));
            }
            // The records keep the order of the image table, on which a sampler relies when it
            // looks up positions there instead of in the records.
            EXPECT_EQ(image, ld(factory).image_table());
            EXPECT_TRUE(is_02_net(image));
            EXPECT_TRUE(is_02_net(lens));
            EXPECT_TRUE(is_02_net(aux));
            // J x L numbers of one radical inverse: one in each of J x L strata
            const auto n = static_cast<double>(wavelengths.size());
            // Collecting stratum numbers in a set makes duplicates visible: two values in one
            // stratum would leave the set smaller than the list.
            std::set<std::int64_t> strata;
            for (float u : wavelengths)
                strata.insert(static_cast<std::int64_t>(u * n));
            EXPECT_EQ(strata.size(), wavelengths.size());
        }
    }
}

// The generator draws of one pass: scrambles, a draw per element inside blocks and one per block.
std::int64_t pass_draws(std::int64_t j, std::int64_t total_1d, std::int64_t total_2d)
{
    // One scramble, count x j draws inside the blocks and j for the blocks. With j = 64 a table
    // without values still costs 65 draws.
    const auto table_1d = [&](std::int64_t count) { return 1 + count * j + j; };
    const auto table_2d = [&](std::int64_t count) { return 2 + count * j + j; };
    // The three single 2D tables are image, lens and aux; then come the wavelengths, the hero
    // values and the requested values. For j = 64 the first three take 3 x 130 = 390 draws.
    return 3 * table_2d(1) + table_1d(lanes) + table_1d(1) + table_1d(total_1d) + table_2d(total_2d);
}

TEST(LowDiscrepancyTables, EachPassContinuesTheFactorysGenerator)
{
    struct request_case {
        std::vector<std::int32_t> counts_1d, counts_2d;
    };
    // The cases cover no requests at all, one kind only, and a request for zero values, which adds
    // nothing to the totals.
    const request_case cases[] = {{{}, {}}, {{3, 1}, {}}, {{}, {2}}, {{4, 0, 1}, {1, 5}}};
    for (const request_case& c : cases) {
        auto factory = ld_factory(2.0f);
        rng_t reference;
        // Must equal the seed set in the factory's constructor.
        reference.seed(27);
        for (std::int32_t pass = 0; pass < 3; ++pass) {
            // Requests are cleared and made anew before each pass, so that they do not pile up
            // from one pass to the next.
            factory->clear_requests();
            std::int32_t total_1d = 0, total_2d = 0;
            for (std::int32_t count : c.counts_1d)
                factory->request_1d(count, 0), total_1d += count;
            for (std::int32_t count : c.counts_2d)
                factory->request_2d(count, 0), total_2d += count;
            // A quarter of a sample per pixel on 256 pixels gives the J of 64 used in the count
            // below.
            factory->prepare_pass(pass, 0.25f);
            for (std::int64_t k = pass_draws(64, total_1d, total_2d); k > 0; --k)
                reference.next_uint();
            const rng_t& rng = ld(factory).generator();
            // The whole state is compared, not just the next number, so one draw too many or too
            // few shows up in the pass that made it. The reference runs on through all three
            // passes, just as the factory's generator does.
            ASSERT_EQ(rng.seed_word, reference.seed_word) << "pass " << pass;
            ASSERT_EQ(rng.last, reference.last);
            ASSERT_TRUE(std::equal(rng.table, rng.table + 32, reference.table));
        }
    }
}

TEST(LowDiscrepancyTables, ViewsPointIntoTheirOwnRecords)
{
    auto factory = ld_factory(2.0f);
    factory->request_1d(3, 0);
    factory->request_1d(2, request_redrawn);
    factory->request_2d(1, 0);
    factory->request_2d(4, request_redrawn);
    // The first pass at this fraction has J = 16.
    factory->prepare_pass(0, 0.05f);
    const auto& table = ld(factory).pass_table();
    const auto& views = factory->pass_samples();
    ASSERT_EQ(views.size(), 16u);
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i].sample_index, static_cast<std::int32_t>(i));
        EXPECT_EQ(table[i].sample_index, static_cast<std::int32_t>(i));
        ASSERT_EQ(views[i].arrays_1d.size(), 2u);
        ASSERT_EQ(views[i].arrays_2d.size(), 2u);
        // a redrawn request also points into the pass table here
        EXPECT_EQ(views[i].arrays_1d[0], table[i].values_1d.data());
        // The first request takes three values, so the second starts at offset 3; the pairs below
        // are laid out the same way, with offset 1.
        EXPECT_EQ(views[i].arrays_1d[1], table[i].values_1d.data() + 3);
        EXPECT_EQ(views[i].arrays_2d[0], table[i].values_2d.data());
        EXPECT_EQ(views[i].arrays_2d[1], table[i].values_2d.data() + 1);
        EXPECT_EQ(views[i].lens_u, table[i].lens_u);
        EXPECT_EQ(views[i].wavelengths.lambda[0], table[i].wavelengths.lambda[0]);
        for (float v : table[i].values_1d) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 1.0f);
        }
    }
    // with no requests the lists are empty
    factory->clear_requests();
    // The new pass must shrink lists that the pass before had filled, in the views as well as in
    // the records.
    factory->prepare_pass(1, 0.05f);
    EXPECT_TRUE(factory->pass_samples()[0].arrays_1d.empty());
    EXPECT_TRUE(ld(factory).pass_table()[0].values_1d.empty());
}

TEST(LowDiscrepancyTables, WavelengthsFollowTheirDensityOverManyPasses)
{
    auto factory = ld_factory(2.0f);
    std::vector<double> samples;
    // 200 passes of 64 records with one wavelength per lane. The factory's seed is fixed, so the
    // histogram and the result below are the same on every run.
    for (std::int32_t pass = 0; pass < 200; ++pass) {
        factory->prepare_pass(pass, 0.25f);
        for (const pixel_sample_t& r : ld(factory).pass_table())
            for (int i = 0; i < lanes; ++i)
                samples.push_back(r.wavelengths.lambda[i]);
    }
    // Compares 40 bins, each 8.5 wide, with the counts that the density predicts for this many
    // samples.
    const auto result = sampling_test::chi2_test(
        sampling_test::histogram_1d(samples, 380.0, 720.0, 40),
        sampling_test::expected_counts_1d([](double lambda) { return wavelength_pdf(static_cast<float>(lambda)); },
                                          380.0, 720.0, 40, static_cast<double>(samples.size())));
    EXPECT_GT(result.p_value, 1e-4) << result.statistic;
}

// --- the per-thread sampler ---

struct tile_walk_t {
    // Copies of the samples still point to the arrays of the sampler and the pass table. Redrawn
    // values must therefore be read before the sampler claims its next tile, which overwrites
    // them.
    std::vector<camera_sample_t> samples;
    tile_bounds_t tile;
    // A copy, because the sampler shuffles its own order in place for each new tile.
    line_vector<std::int32_t> order;
};

tile_walk_t walk_tile(low_discrepancy_sampler_t& sampler)
{
    tile_walk_t walk;
    EXPECT_TRUE(sampler.next_tile());
    walk.tile = sampler.tile();
    walk.order = sampler.order();
    float position[2];
    while (sampler.next_sample(position))
        walk.samples.push_back(sampler.sample);
    // Asking again after the end must keep giving false and not start on anything new.
    EXPECT_FALSE(sampler.next_sample(position));
    return walk;
}

TEST(LowDiscrepancySampler, ATileTakesThePassSamplesInOrderAtPermutedPositions)
{
    // Seven columns and four rows of tiles; the last column is 4 pixels wide and the last row 2
    // pixels high.
    auto factory = ld_factory(2.0f, {{100, 50}});
    factory->prepare_pass(0, 0.05f);
    auto* sampler = dynamic_cast<low_discrepancy_sampler_t*>(factory->take_sampler());
    ASSERT_NE(sampler, nullptr);
    const auto& image = ld(factory).image_table();
    line_vector<std::int32_t> previous_order;
    // Seven tiles take the walk across the first row to its clipped end, so the height is 16
    // throughout while the width changes.
    for (int t = 0; t < 7; ++t) {
        const tile_walk_t walk = walk_tile(*sampler);
        ASSERT_EQ(walk.samples.size(), 16u);
        // The bounds include their last pixel, hence the added one: 96 to 99 is four columns.
        const float width = static_cast<float>(walk.tile.x1 + 1 - walk.tile.x0);
        for (std::int32_t k = 0; k < 16; ++k) {
            const camera_sample_t& s = walk.samples[static_cast<std::size_t>(k)];
            EXPECT_EQ(s.sample_index, k);
            EXPECT_EQ(s.lens_u, ld(factory).pass_table()[static_cast<std::size_t>(k)].lens_u);
            // The sample's other values come from record k, but its position comes from entry
            // order[k]. This is what gives each tile a different pairing of positions with lens
            // and wavelength values.
            const sml::float2& u = image[static_cast<std::size_t>(walk.order[static_cast<std::size_t>(k)])];
            EXPECT_EQ(s.film_x, static_cast<float>(walk.tile.x0) + width * u[0]);
            EXPECT_EQ(s.film_y, static_cast<float>(walk.tile.y0) + 16.0f * u[1]);
            EXPECT_EQ(s.pixel_x, static_cast<std::int32_t>(s.film_x));
            EXPECT_GE(s.pixel_x, walk.tile.x0);
            EXPECT_LE(s.pixel_x, walk.tile.x1);
        }
        // Sorting must give back 0 to 15, which shows that the shuffle lost and repeated no
        // position.
        line_vector<std::int32_t> sorted = walk.order;
        std::sort(sorted.begin(), sorted.end());
        for (std::int32_t k = 0; k < 16; ++k)
            EXPECT_EQ(sorted[static_cast<std::size_t>(k)], k);
        // The first tile is compared with an empty list; from the second on this shows that the
        // order was shuffled again.
        EXPECT_NE(walk.order, previous_order);
        previous_order = walk.order;
    }
    // tile 6 is clipped to x 96..99: its 16 samples spread over four columns
    EXPECT_EQ(sampler->tile().x0, 96);
    EXPECT_EQ(sampler->tile().x1, 99);
    factory->return_sampler(sampler);
}

TEST(LowDiscrepancySampler, RedrawnArraysAreStratifiedAfreshForEveryTile)
{
    auto factory = ld_factory(2.0f);
    // Flagged and unflagged requests are mixed so that a wrong choice between the sampler's own
    // rows and the pass table would show.
    factory->request_1d(3, request_redrawn);
    factory->request_1d(2, 0);
    factory->request_2d(1, request_redrawn);
    factory->request_2d(3, request_redrawn);
    factory->prepare_pass(0, 0.05f);
    auto* sampler = dynamic_cast<low_discrepancy_sampler_t*>(factory->take_sampler());
    std::vector<float> first_tile_values;
    for (int t = 0; t < 2; ++t) {
        const tile_walk_t walk = walk_tile(*sampler);
        std::vector<float> values;
        std::vector<sml::float2> pairs_1, pairs_3;
        for (std::size_t k = 0; k < walk.samples.size(); ++k) {
            const camera_sample_t& s = walk.samples[k];
            // The three values of sample k are row k of the tile's array of 16 x 3, so the rows
            // joined in order give the whole array.
            values.insert(values.end(), s.arrays_1d[0], s.arrays_1d[0] + 3);
            pairs_1.push_back(s.arrays_2d[0][0]);
            pairs_3.insert(pairs_3.end(), s.arrays_2d[1], s.arrays_2d[1] + 3);
            // an unflagged request reads the pass table: the same in every tile
            EXPECT_EQ(s.arrays_1d[1], ld(factory).pass_table()[k].values_1d.data() + 3);
        }
        // 48 values, one in each of 48 strata
        std::set<int> strata;
        for (float v : values)
            strata.insert(static_cast<int>(v * 48.0f));
        EXPECT_EQ(strata.size(), 48u);
        // For the first tile the other side is still empty; the second tile shows that the values
        // were drawn anew.
        EXPECT_NE(values, first_tile_values);
        first_tile_values = values;
        // 16 points of a 4 x 4 pattern; 48 points of a 7 x 7 pattern, no two in one fine row or column
        std::set<int> cells, columns, rows;
        for (const sml::float2& p : pairs_1) {
            // The coarse cell is numbered from 0 to 15, and the finer sixteenths of the x axis are
            // gathered separately.
            cells.insert(static_cast<int>(p[0] * 4) * 4 + static_cast<int>(p[1] * 4));
            columns.insert(static_cast<int>(p[0] * 16));
        }
        EXPECT_EQ(cells.size(), 16u);
        EXPECT_EQ(columns.size(), 16u);
        for (const sml::float2& p : pairs_3) {
            // The offset of 1000 keeps these columns apart from the sixteen already in the same
            // set, so the total must be 16 + 48. One of the 49 fine columns stays empty, as there
            // are only 48 points.
            columns.insert(1000 + static_cast<int>(p[0] * 49));
            rows.insert(static_cast<int>(p[1] * 49));
        }
        EXPECT_EQ(columns.size(), 16u + 48u);
        EXPECT_EQ(rows.size(), 48u);
    }
    factory->return_sampler(sampler);
}

TEST(LowDiscrepancySampler, APassCoversEveryTileWithJSamplesSpreadEvenly)
{
    auto factory = ld_factory(2.0f, {{100, 50}});
    std::vector<double> in_tile(256, 0.0);
    std::int64_t full_tile_samples = 0;
    // At fraction 1 the first 20 passes have J = 256 and the other 20 have J = 512, so both sizes
    // are covered.
    for (std::int32_t pass = 0; pass < 40; ++pass) {
        factory->prepare_pass(pass, 1.0f);
        const auto samples = run_pass(*factory, 4);
        ASSERT_EQ(static_cast<std::int64_t>(samples.size()), 28LL * ld(factory).samples_per_tile());
        std::map<std::pair<int, int>, int> per_tile;
        for (const drawn_sample_t& s : samples) {
            ASSERT_GE(s.film_x, 0.0f);
            ASSERT_LT(s.film_x, 100.0f);
            ASSERT_LT(s.film_y, 50.0f);
            // Dividing the pixel by the tile size finds the tile again, whichever sampler drew the
            // sample.
            ++per_tile[{s.pixel_x / 16, s.pixel_y / 16}];
            // Clipped tiles squeeze their J samples into fewer pixels and would spoil the even
            // spread, so only the 6 x 3 full tiles are counted.
            if (s.pixel_x < 96 && s.pixel_y < 48) {
                in_tile[static_cast<std::size_t>((s.pixel_y % 16) * 16 + s.pixel_x % 16)] += 1.0;
                ++full_tile_samples;
            }
        }
        ASSERT_EQ(per_tile.size(), 28u);
        for (const auto& tile : per_tile)
            EXPECT_EQ(tile.second, ld(factory).samples_per_tile());
    }
    // inside a tile the positions are uniform over its 256 pixels
    const std::vector<double> expected(256, static_cast<double>(full_tile_samples) / 256.0);
    const auto result = sampling_test::chi2_test(in_tile, expected);
    EXPECT_GT(result.p_value, 1e-4) << result.statistic;
    // Taking all 40 passes at 512 and subtracting the 256 that each of the 20 warm-up passes falls
    // short gives 430080.
    EXPECT_EQ(factory->total_samples(), 40LL * 28 * 512 - 20LL * 28 * 256);
}

// At the end of a pass a sampler without a tile of its own takes the next samples of the tile with the most
// left, with that tile's order and redrawn arrays; between them every sample is taken once, and the
// helper's own generator draws nothing.
TEST(LowDiscrepancySampler, ASamplerWithoutATileHelpsFinishAnothersTile)
{
    // one tile of 16 x 16, J = 16
    auto factory = ld_factory(2.0f, {{16, 16}});
    factory->request_1d(2, request_redrawn);
    factory->prepare_pass(0, 0.05f);
    auto* owner = dynamic_cast<low_discrepancy_sampler_t*>(factory->take_sampler());
    auto* helper = dynamic_cast<low_discrepancy_sampler_t*>(factory->take_sampler());
    ASSERT_TRUE(owner && helper);
    // Copied before the helper does anything, to show at the end that its generator has not moved.
    const rng_t helper_stream = helper->rng;
    // This takes the only tile of the pass, so the helper can no longer claim one.
    ASSERT_TRUE(owner->next_tile());
    const line_vector<std::int32_t> order = owner->order();
    float position[2];
    std::map<std::int32_t, std::pair<float, float>> taken;
    std::map<std::int32_t, std::vector<float>> arrays;
    const auto take = [&](low_discrepancy_sampler_t& s) {
        const camera_sample_t& c = s.sample;
        // The insertion fails if a sample number was already taken, which catches a sample handed
        // out twice.
        EXPECT_TRUE(taken.emplace(c.sample_index, std::make_pair(c.film_x, c.film_y)).second) << c.sample_index;
        arrays[c.sample_index] = std::vector<float>(c.arrays_1d[0], c.arrays_1d[0] + 2);
    };
    // Eleven samples stay behind, well above the two that a tile needs before anyone joins it.
    for (int k = 0; k < 5; ++k) {
        ASSERT_TRUE(owner->next_sample(position));
        take(*owner);
    }
    ASSERT_TRUE(helper->next_tile());
    EXPECT_TRUE(helper->helping());
    EXPECT_EQ(helper->tile_number(), owner->tile_number());
    EXPECT_EQ(helper->order(), order);
    // the two take turns until the tile is used up
    for (bool owner_turn = false;; owner_turn = !owner_turn) {
        low_discrepancy_sampler_t& s = owner_turn ? *owner : *helper;
        if (!s.next_sample(position))
            break;
        take(s);
    }
    EXPECT_FALSE(owner->next_sample(position));
    // This failing call is also where the helper lets go of the tile. Both samplers run on one
    // thread here, so an owner waiting for a helper that still held on would never return.
    EXPECT_FALSE(helper->next_sample(position));
    ASSERT_EQ(taken.size(), 16u);
    const auto& image = ld(factory).image_table();
    for (const auto& [index, at] : taken) {
        // The order copied from the owner explains the helper's positions too, since a helper
        // reads the owner's order and not its own.
        const sml::float2& u = image[static_cast<std::size_t>(order[static_cast<std::size_t>(index)])];
        EXPECT_EQ(at.first, 16.0f * u[0]) << index;
        EXPECT_EQ(at.second, 16.0f * u[1]) << index;
    }
    // the redrawn values of the tile: 32 values, one in each of 32 strata, whoever took the sample
    std::set<int> strata;
    for (const auto& entry : arrays)
        for (float v : entry.second)
            strata.insert(static_cast<int>(v * 32.0f));
    // Had the helper read its own unfilled array instead of the owner's, its values would not fall
    // into the missing strata.
    EXPECT_EQ(strata.size(), 32u);

    // with nothing left to take there is nothing to help with
    EXPECT_FALSE(helper->next_tile());
    EXPECT_FALSE(owner->next_tile());
    rng_t expected = helper_stream;
    // Equal next numbers mean that joining, sampling and the failed claim all left the helper's
    // stream alone.
    EXPECT_EQ(helper->rng.next_uint(), expected.next_uint());
    factory->return_sampler(helper);
    factory->return_sampler(owner);
}

// An owner returned while a helper still takes its tile (a pass cut short) closes the tile and waits for
// the helper to let go before it is deleted.
TEST(LowDiscrepancySampler, AnOwnerReturnedMidTileWaitsForItsHelper)
{
    auto factory = ld_factory(2.0f, {{16, 16}});
    factory->prepare_pass(0, 0.05f);
    sampler_t* owner = factory->take_sampler();
    sampler_t* helper = factory->take_sampler();
    float position[2];
    ASSERT_TRUE(owner->next_tile());
    ASSERT_TRUE(owner->next_sample(position));
    // Fifteen samples are left in the only tile, so the helper joins it instead of claiming one.
    ASSERT_TRUE(helper->next_tile());
    ASSERT_TRUE(helper->next_sample(position));
    // The return needs a thread of its own: it does not finish until the helper lets go, and that
    // happens only through the calls below.
    std::thread returning([&] { factory->return_sampler(owner); });
    // the helper runs out of samples at the latest when the owner's tile closes
    int more = 0;
    // Ends when the counter reaches 16, either because the helper took the rest or because the
    // owner's destructor moved it there. The call that returns false releases the owner.
    while (helper->next_sample(position))
        ++more;
    returning.join();
    // Two of the 16 samples were taken before the loop; how many of the other 14 the helper still
    // gets depends on the timing of the threads.
    EXPECT_LE(more, 14);
    // The returned owner is off the list and its tile was the only one, so there is nothing to
    // claim or join.
    EXPECT_FALSE(helper->next_tile());
    factory->return_sampler(helper);
}

TEST(LowDiscrepancySampler, FinishedPathsGoToTheFilmWithTheWorkersIndexAndWeightOne)
{
    // Two tiles of 16 samples, so the worker also moves from one tile to the next.
    auto factory = ld_factory(2.0f, {{32, 16}});
    factory->prepare_pass(0, 0.05f);
    recording_film_t film;
    const auto samples = run_worker(*factory, &film, 5);
    // Every drawn sample must reach the film in a call of its own, in the order drawn, which lets
    // the loop below match them by index.
    ASSERT_EQ(film.calls.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const film_call_t& call = film.calls[i];
        EXPECT_EQ(call.thread_index, 5u);
        EXPECT_EQ(call.weight_scale, 1.0f);
        ASSERT_EQ(call.records.size(), 1u);
        EXPECT_EQ(call.records[0].raster_x, samples[i].film_x);
    }
}

} // namespace
} // namespace quorvel
