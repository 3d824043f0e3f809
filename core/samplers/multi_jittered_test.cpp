// The multi-jittered sampler: the pass table and its 64-pass blocks, the pass list and its pointers, a pass
// that covers each pixel once (and counts only the pixels it covers), and the per-thread walk of pixels.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/testing/chi2.h"
#include "core/samplers/multi_jittered_factory.h"
#include "core/samplers/multi_jittered_sampler.h"
#include "core/samplers/sampler_testing.h"

namespace quorvel {
namespace {

using namespace testing;

// Checks the multi-jittered sampler at two levels: the factory's pass table, reached through mj,
// and the samples that a sampler draws from it. The table tests replay the generator by hand or
// gather records over whole blocks of passes, while the sampler tests follow a tile walk next to
// the expected pixel, pattern and generator state. Throughout, a factory is set up first, then
// given its requests, then prepared for a pass, and only then asked for samples.
multi_jittered_factory_imp_t& mj(const iface::iptr<i_sampler_factory_t>& factory)
{
    return imp_of<multi_jittered_factory_imp_t>(factory);
}

// The default 64 x 32 image divides evenly into eight tiles of 16 x 16; tests that need clipped
// tiles pass their own resolution.
iface::iptr<i_sampler_factory_t> mj_factory(sml::int2 resolution = {{64, 32}})
{
    auto factory = factory_of(clsids::MultiJitteredSampler);
    factory->setup(resolution, {{16, 16}}, nullptr, nullptr);
    return factory;
}

// The first pattern's film, lens and aux tables and hero sequence as a block's generator draws them.
struct first_pattern_t {
    std::vector<sml::float2> film, lens, aux;
    std::vector<float> hero;
};

// Only the first pattern can be replayed this simply: later ones follow the wavelength and request
// draws, which are not repeated here.
first_pattern_t first_pattern(std::int32_t seed)
{
    rng_t rng;
    rng.seed(seed);
    pattern_scratch_t scratch;
    first_pattern_t p{std::vector<sml::float2>(64), std::vector<sml::float2>(64), std::vector<sml::float2>(64),
                      std::vector<float>(64)};
    // Film, lens, aux and hero must be filled in the order prepare_pass uses, as each fill starts
    // where the previous one left the generator.
    fill_multi_jittered_2d(p.film.data(), 64, rng, scratch);
    fill_multi_jittered_2d(p.lens.data(), 64, rng, scratch);
    fill_multi_jittered_2d(p.aux.data(), 64, rng, scratch);
    fill_stratified_1d(p.hero.data(), 64, rng, scratch);
    return p;
}

TEST(MultiJitteredTable, EachPassOfABlockTakesTheNextEntryOfTheSameTables)
{
    auto factory = mj_factory();
    struct block_case {
        std::int32_t pass;
        std::int32_t seed;
    };
    // The cases sit on both sides of the block borders: passes 0 to 63 share one seed, 64 to 127
    // the next, and 128 opens a third block.
    const block_case cases[] = {{0, 1}, {1, 1}, {37, 1}, {63, 1}, {64, 5897}, {127, 5897}, {128, 11794}};
    for (const block_case& c : cases) {
        SCOPED_TRACE(c.pass);
        // Going from pass 1 straight to 37 also shows that a table depends on the pass index and
        // not on the passes prepared before.
        factory->prepare_pass(c.pass, 0.5f);
        const first_pattern_t expected = first_pattern(c.seed);
        const pixel_sample_t& record = mj(factory).table()[0];
        // Pass 127 is the last of its block: 127 % 64 = 63.
        const auto entry = static_cast<std::size_t>(c.pass % 64);
        // Exact comparison is right here, since both sides hold the same numbers from the same
        // draws.
        EXPECT_EQ(record.film_x, expected.film[entry][0]);
        EXPECT_EQ(record.film_y, expected.film[entry][1]);
        EXPECT_EQ(record.lens_u, expected.lens[entry][0]);
        EXPECT_EQ(record.aux_v, expected.aux[entry][1]);
        EXPECT_EQ(record.hero_u, expected.hero[entry]);
        // Records carry no pixel of their own; the sampler writes it into its copy.
        EXPECT_EQ(record.pixel_x, 0);
    }
}

TEST(MultiJitteredTable, ABlockUsesEveryEntryOfEveryPatternOnce)
{
    auto factory = mj_factory();
    factory->request_1d(2, 0);
    factory->request_2d(1, 0);
    // One set per pattern: duplicates collapse, so a size of 64 after 64 passes means that no
    // value came twice.
    std::vector<std::set<float>> lens_u(64), values(64);
    std::vector<std::set<int>> film_cells(64), wavelength_strata(64);
    for (std::int32_t pass = 0; pass < 64; ++pass) {
        factory->prepare_pass(pass, 0.5f);
        for (std::size_t c = 0; c < 64; ++c) {
            const pixel_sample_t& r = mj(factory).table()[c];
            lens_u[c].insert(r.lens_u);
            // Index 1 is the second value of the two-value request, which has a sequence of its
            // own.
            values[c].insert(r.values_1d[1]);
            // Numbers the cells of an 8 x 8 grid: a jitter of (0.3, 0.8) falls into column 2 and
            // row 6, giving 2 * 8 + 6 = 22.
            film_cells[c].insert(static_cast<int>(r.film_x * 8) * 8 + static_cast<int>(r.film_y * 8));
            // Each stratum is 1/64 wide, so 0.5 lands in stratum 32.
            wavelength_strata[c].insert(static_cast<int>(r.wavelength_u[lanes - 1] * 64));
        }
    }
    for (std::size_t c = 0; c < 64; ++c) {
        EXPECT_EQ(lens_u[c].size(), 64u);
        EXPECT_EQ(values[c].size(), 64u);
        // the film jitter of one pattern visits every cell of the 8 x 8 grid, the wavelengths every stratum
        EXPECT_EQ(film_cells[c].size(), 64u);
        // With 64 passes and 64 strata, a full set also proves that each stratum was hit exactly
        // once.
        EXPECT_EQ(wavelength_strata[c].size(), 64u);
    }
}

TEST(MultiJitteredTable, PassListCopiesTheRecordsAndLeavesRedrawnArraysToTheSampler)
{
    auto factory = mj_factory();
    // The three requests cover a plain 1D array, a redrawn 1D array and a redrawn 2D array, in
    // that order.
    factory->request_1d(3, 0);
    factory->request_1d(5, request_redrawn);
    factory->request_2d(2, request_redrawn);
    factory->prepare_pass(3, 0.5f);
    const auto& list = factory->pass_samples();
    // The list has one entry per pattern, not per pixel: the image has 2048 pixels.
    ASSERT_EQ(list.size(), 64u);
    for (std::size_t r = 0; r < list.size(); ++r) {
        const pixel_sample_t& record = mj(factory).table()[r];
        EXPECT_EQ(list[r].sample_index, static_cast<std::int32_t>(r));
        EXPECT_EQ(list[r].film_x, record.film_x);
        EXPECT_EQ(list[r].wavelengths.selected_lane, record.wavelengths.selected_lane);
        // The first request starts at offset 0, so its pointer is the start of the record's
        // values.
        EXPECT_EQ(list[r].arrays_1d[0], record.values_1d.data());
        // drawn per sample by the sampler, yet the table still holds values for it
        EXPECT_EQ(list[r].arrays_1d[1], nullptr);
        EXPECT_EQ(list[r].arrays_2d[0], nullptr);
        // 3 plain and 5 redrawn values make 8, as redrawn requests keep their place in the record.
        EXPECT_EQ(record.values_1d.size(), 8u);
        EXPECT_EQ(record.values_2d.size(), 2u);
    }
}

TEST(MultiJitteredTable, ClearingTheRequestsLeavesNoStalePointers)
{
    auto factory = mj_factory();
    factory->request_1d(3, 0);
    factory->prepare_pass(0, 0.5f);
    // Makes sure there is something to drop, or the checks after clearing would prove nothing.
    ASSERT_FALSE(factory->pass_samples().empty());
    factory->clear_requests();
    EXPECT_TRUE(factory->pass_samples().empty());
    EXPECT_TRUE(mj(factory).table().empty());
    // Prepared again without new requests: the 64 patterns come back, but with no arrays attached.
    factory->prepare_pass(1, 0.5f);
    EXPECT_EQ(factory->pass_samples().size(), 64u);
    EXPECT_TRUE(factory->pass_samples()[0].arrays_1d.empty());
}

TEST(MultiJitteredPasses, APassCoversEveryPixelOnceAndCountsOnlyThem)
{
    // 500 x 300 in 16 x 16 tiles: 32 x 19 = 608 tiles, of which the last column and row are clipped
    auto factory = mj_factory({{500, 300}});
    // The small pass fraction must have no effect: the total is still 500 * 300 = 150000.
    factory->prepare_pass(0, 0.05f);
    EXPECT_EQ(factory->total_samples(), 150000);
    const auto samples = run_pass(*factory, 4);
    ASSERT_EQ(static_cast<std::int64_t>(samples.size()), factory->total_samples());
    std::vector<int> hits(500 * 300, 0);
    for (const drawn_sample_t& s : samples) {
        ASSERT_GE(s.pixel_x, 0);
        ASSERT_LT(s.pixel_x, 500);
        ASSERT_LT(s.pixel_y, 300);
        EXPECT_GE(s.film_x, static_cast<float>(s.pixel_x));
        // The upper bound is strict, so a position rounded up onto the next pixel would fail here.
        EXPECT_LT(s.film_x, static_cast<float>(s.pixel_x + 1));
        EXPECT_GE(s.film_y, static_cast<float>(s.pixel_y));
        EXPECT_LT(s.film_y, static_cast<float>(s.pixel_y + 1));
        // Row-major index: pixel (3, 2) counts at 2 * 500 + 3 = 1003.
        ++hits[static_cast<std::size_t>(s.pixel_y * 500 + s.pixel_x)];
    }
    // All 150000 counters have to be exactly 1, which rules out both gaps and pixels visited
    // twice.
    EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 150000);
    factory->prepare_pass(1, 1.0f);
    // The total accumulates over passes instead of starting anew.
    EXPECT_EQ(factory->total_samples(), 300000);
}

TEST(MultiJitteredTable, JittersLensAndHeroNumbersAreUniformOverBlocks)
{
    // the pixels of one pass share the 64 patterns' entries, so the table's records are the independent
    // draws: three blocks of 64 passes, 64 patterns each
    auto factory = mj_factory();
    std::vector<double> film(100, 0.0), lens(100, 0.0), hero;
    // Maps a pair to one of 10 x 10 cells: (0.37, 0.52) goes to 3 * 10 + 5 = 35. Both numbers must
    // be below 1, or the index could leave the 100 counters.
    const auto cell = [](float u, float v) {
        return static_cast<std::size_t>(static_cast<int>(u * 10) * 10 + static_cast<int>(v * 10));
    };
    for (std::int32_t pass = 0; pass < 192; ++pass) {
        factory->prepare_pass(pass, 1.0f);
        for (const pixel_sample_t& r : mj(factory).table()) {
            film[cell(r.film_x, r.film_y)] += 1.0;
            lens[cell(r.lens_u, r.lens_v)] += 1.0;
            hero.push_back(r.hero_u);
        }
    }
    // 192 passes of 64 records are 12288 draws, so 122.88 are expected in each cell.
    const std::vector<double> expected(100, 192.0 * 64.0 / 100.0);
    for (const auto* observed : {&film, &lens}) {
        const auto result = sampling_test::chi2_test(*observed, expected);
        // The block seeds are fixed, so the outcome repeats from run to run; the low limit rejects
        // only gross departures from uniformity.
        EXPECT_GT(result.p_value, 1e-4) << result.statistic;
    }
    // 12288 hero numbers over 32 bins give an expected count of 384 each.
    const auto result = sampling_test::chi2_test(
        sampling_test::histogram_1d(hero, 0.0, 1.0, 32),
        sampling_test::expected_counts_1d([](double) { return 1.0; }, 0.0, 1.0, 32, static_cast<double>(hero.size())));
    EXPECT_GT(result.p_value, 1e-4) << result.statistic;
}

TEST(MultiJitteredSampler, PixelsInRowsEachWithARecordOfTheTable)
{
    auto factory = mj_factory({{500, 32}});
    factory->prepare_pass(5, 0.5f);
    // The cast gives access to tile() and pattern(), which the walk below compares against.
    auto* sampler = dynamic_cast<multi_jittered_sampler_t*>(factory->take_sampler());
    ASSERT_NE(sampler, nullptr);
    float position[2];
    std::int32_t tiles = 0;
    while (sampler->next_tile()) {
        const tile_bounds_t tile = sampler->tile();
        std::int32_t x = tile.x0, y = tile.y0, count = 0;
        // Read before next_sample, because that call already draws the following pixel's pattern
        // before it returns.
        std::int32_t pattern = sampler->pattern();
        while (sampler->next_sample(position)) {
            const camera_sample_t& s = sampler->sample;
            EXPECT_EQ(s.pixel_x, x);
            EXPECT_EQ(s.pixel_y, y);
            // With one sample per pixel, the pattern number is also the record's index in the
            // table.
            const pixel_sample_t& record = mj(factory).table()[static_cast<std::size_t>(pattern)];
            EXPECT_EQ(s.sample_index, pattern);
            EXPECT_EQ(s.film_x, static_cast<float>(x) + record.film_x);
            EXPECT_EQ(s.lens_v, record.lens_v);
            pattern = sampler->pattern();
            ++count;
            if (++x > tile.x1)
                x = tile.x0, ++y;
        }
        EXPECT_EQ(count, (tile.x1 - tile.x0 + 1) * (tile.y1 - tile.y0 + 1));
        // A single sampler claims the tiles in row order, and 500 pixels need 32 columns, so tile
        // 31 ends the first row.
        if (tiles == 31) {
            // the last column of a 500-pixel-wide image is clipped to x 496..499
            EXPECT_EQ(tile.x0, 496);
            EXPECT_EQ(tile.x1, 499);
            EXPECT_EQ(count, 64);
        }
        ++tiles;
    }
    // 32 columns times 2 rows of tiles.
    EXPECT_EQ(tiles, 64);
    EXPECT_FALSE(sampler->next_tile());
    // A failed next_tile leaves the finished tile in place, so next_sample keeps returning false.
    EXPECT_FALSE(sampler->next_sample(position));
    factory->return_sampler(sampler);
}

TEST(MultiJitteredSampler, GeneratorIsDrawnOnlyForPatternsWithoutRedrawnRequests)
{
    auto factory = mj_factory({{32, 32}});
    // An unflagged request is served from the table and must not cost the sampler's generator
    // anything.
    factory->request_1d(4, 0);
    factory->prepare_pass(0, 0.5f);
    sampler_t* sampler = factory->take_sampler();
    rng_t reference;
    // The seed from which the first sampler taken is expected to start.
    reference.seed(5897);
    float position[2];
    ASSERT_TRUE(sampler->next_tile());
    // one draw for the first pixel, then one after each pixel's last sample (the last one is not used)
    std::int32_t samples = 0;
    while (sampler->next_sample(position))
        ++samples;
    ASSERT_EQ(samples, 256);
    // Each pattern choice is expected to advance the generator by one step, so 1 + 256 steps bring
    // the reference level.
    for (int i = 0; i < 257; ++i)
        reference.next_uint();
    // Equal state words show that the sampler made no further draws.
    EXPECT_EQ(sampler->rng.seed_word, reference.seed_word);
    EXPECT_EQ(sampler->rng.last, reference.last);
    factory->return_sampler(sampler);
}

TEST(MultiJitteredSampler, RedrawnArraysAreNewForEverySample)
{
    struct redraw_case {
        std::int32_t count;
        std::int32_t side;
    };
    // 9 and 16 fill their 3 x 3 and 4 x 4 grids completely; 5 needs a side of 3 and leaves four
    // cells empty.
    const redraw_case cases[] = {{9, 3}, {5, 3}, {16, 4}};
    for (const redraw_case& c : cases) {
        SCOPED_TRACE(c.count);
        auto factory = mj_factory({{16, 16}});
        // The redrawn request comes first, so that the plain one behind it gets an offset other
        // than zero.
        factory->request_1d(6, request_redrawn);
        factory->request_2d(c.count, request_redrawn);
        factory->request_1d(2, 0);
        factory->prepare_pass(0, 0.5f);
        sampler_t* sampler = factory->take_sampler();
        ASSERT_TRUE(sampler->next_tile());
        float position[2];
        std::vector<sml::float2> previous;
        // Twenty samples are enough, out of the tile's 256.
        for (int k = 0; k < 20 && sampler->next_sample(position); ++k) {
            const camera_sample_t& s = sampler->sample;
            std::set<int> strata, cells, columns;
            for (int i = 0; i < 6; ++i)
                strata.insert(static_cast<int>(s.arrays_1d[0][i] * 6));
            // Six values in six different sixths of the unit interval: the array is stratified
            // within a single sample.
            EXPECT_EQ(strata.size(), 6u);
            std::vector<sml::float2> points(s.arrays_2d[0], s.arrays_2d[0] + c.count);
            for (const sml::float2& p : points) {
                // With side 3, the point (0.5, 0.7) lies in cell 1 * 3 + 2 = 5 and, by its first
                // coordinate, in fine column 4 of 9.
                cells.insert(static_cast<int>(p[0] * c.side) * c.side + static_cast<int>(p[1] * c.side));
                columns.insert(static_cast<int>(p[0] * c.side * c.side));
            }
            EXPECT_EQ(cells.size(), static_cast<std::size_t>(c.count));
            // Distinct fine columns show the finer stratification along the first axis, beyond one
            // point per cell.
            EXPECT_EQ(columns.size(), static_cast<std::size_t>(c.count));
            // On the first round previous is still empty, so the comparison starts to count with
            // the second sample.
            EXPECT_NE(points, previous);
            previous = points;
            // the unflagged request reads the pattern's record
            const pixel_sample_t& record = mj(factory).table()[static_cast<std::size_t>(s.sample_index)];
            // The plain request starts at offset 6, after the six table values held for the
            // redrawn one.
            EXPECT_EQ(s.arrays_1d[1], record.values_1d.data() + 6);
        }
        factory->return_sampler(sampler);
    }
}

} // namespace
} // namespace quorvel
