// What every sampler factory shares: the tile grid and its claims, the request lists, set-up that refuses
// bad sizes, the pass counters, the pool of per-thread generators and the guards on settings.
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/samplers/low_discrepancy_factory.h"
#include "core/samplers/low_discrepancy_sampler.h"
#include "core/samplers/sampler_factory.h"
#include "core/samplers/sampler_testing.h"

namespace quorvel {
namespace {

using namespace testing;
using iface::guid_t;

// Neither side of the image divides evenly: 100 / 16 leaves 4 pixels for the seventh column and 50
// / 16 leaves 2 for the fourth row. The area stays that of a full tile, 256, even though edge
// tiles hold fewer pixels.
TEST(TileGrid, TilesAreClippedAtTheRightAndBottomEdges)
{
    const tile_grid_t grid = tile_grid_t::make({{100, 50}}, {{16, 16}});
    EXPECT_EQ(grid.tiles_x, 7);
    EXPECT_EQ(grid.tiles_y, 4);
    EXPECT_EQ(grid.tile_count, 28);
    EXPECT_EQ(grid.tile_area, 256);
    struct bounds_case {
        std::int64_t tile;
        tile_bounds_t bounds;
    };
    // The first tile, the clipped end of the first row, the start of the second row, and the
    // corner clipped on both sides.
    const bounds_case cases[] = {
        {0, {0, 0, 15, 15}},
        {6, {96, 0, 99, 15}},
        {7, {0, 16, 15, 31}},
        {27, {96, 48, 99, 49}},
    };
    for (const bounds_case& c : cases) {
        const tile_bounds_t b = grid.bounds(c.tile);
        EXPECT_EQ(b.x0, c.bounds.x0) << c.tile;
        EXPECT_EQ(b.y0, c.bounds.y0) << c.tile;
        EXPECT_EQ(b.x1, c.bounds.x1) << c.tile;
        EXPECT_EQ(b.y1, c.bounds.y1) << c.tile;
    }
    EXPECT_EQ(tile_grid_t::make({{512, 512}}, {{16, 16}}).tile_count, 1024);
    // One pixel more in width adds a whole column: 33 x 32 = 1056 tiles.
    EXPECT_EQ(tile_grid_t::make({{513, 512}}, {{16, 16}}).tile_count, 1056);
    // a tile larger than the image is one clipped tile
    const tile_grid_t one = tile_grid_t::make({{10, 10}}, {{2147483647, 2147483647}});
    // Rounding up computes 10 + 2147483647 - 1, which passes int32 and comes out right only in 64
    // bits.
    EXPECT_EQ(one.tile_count, 1);
    // The true area is near 2^62, so this is the cap and not the product.
    EXPECT_EQ(one.tile_area, 2147483647);
    EXPECT_EQ(one.bounds(0).x1, 9);
}

TEST(TileGrid, SetUpRefusesSizesItCannotCut)
{
    // The last two sizes would slip through a 32-bit product: 65536 x 65536 wraps to 0 and
    // 2147483647 x 2 to -2, neither of them above the limit.
    const sml::int2 bad[][2] = {
        {{{0, 10}}, {{16, 16}}},           {{{10, -1}}, {{16, 16}}},      {{{10, 10}}, {{0, 16}}},
        {{{10, 10}}, {{16, -16}}},         {{{65536, 65536}}, {{16, 16}}}, // more than 2^31 - 1 pixels
        {{{2147483647, 2}}, {{1, 1}}},
    };
    for (const guid_t& clsid : sampler_classes()) {
        auto factory = factory_of(clsid);
        // A good set-up comes first, so that there is a known grid to compare with after each
        // refusal.
        factory->setup({{32, 32}}, {{16, 16}}, nullptr, nullptr);
        for (const auto& sizes : bad) {
            EXPECT_THROW(factory->setup(sizes[0], sizes[1], nullptr, nullptr), std::invalid_argument);
            // the factory keeps the grid it had
            EXPECT_EQ(factory->resolution(), (sml::int2{{32, 32}}));
            EXPECT_EQ(factory->tile_size(), (sml::int2{{16, 16}}));
        }
    }
}

// The 1D and 2D lists number their requests and add up their offsets separately, so both start at
// index 0 and offset 0.
TEST(SamplerRequests, IndicesOffsetsAndTotalsPerList)
{
    for (const guid_t& clsid : sampler_classes()) {
        auto factory = factory_of(clsid);
        EXPECT_EQ(factory->request_1d(4, 0), 0);
        EXPECT_EQ(factory->request_1d(1, request_redrawn), 1);
        // An empty request still takes an index; its offset, 5, is where a following request would
        // start as well.
        EXPECT_EQ(factory->request_1d(0, 0), 2);
        EXPECT_EQ(factory->request_2d(3, 0), 0);
        EXPECT_EQ(factory->request_2d(2, 6), 1);
        const auto& one = factory->requests_1d();
        ASSERT_EQ(one.size(), 3u);
        EXPECT_EQ(one[0].offset, 0);
        EXPECT_EQ(one[1].offset, 4);
        EXPECT_EQ(one[1].flags, request_redrawn);
        EXPECT_EQ(one[2].offset, 5);
        EXPECT_EQ(one[2].count, 0);
        const auto& two = factory->requests_2d();
        ASSERT_EQ(two.size(), 2u);
        EXPECT_EQ(two[1].offset, 3);
        EXPECT_EQ(two[1].flags, 6);
        factory->clear_requests();
        EXPECT_TRUE(factory->requests_1d().empty());
        EXPECT_TRUE(factory->requests_2d().empty());
        // Index and offset both restart at 0, which shows that clearing resets the running total
        // as well as the list.
        EXPECT_EQ(factory->request_1d(5, 1), 0);
        EXPECT_EQ(factory->requests_1d()[0].offset, 0);
    }
}

TEST(SamplerRequests, NegativeCountsAndOverflowingTotalsAreRefused)
{
    for (const guid_t& clsid : sampler_classes()) {
        auto factory = factory_of(clsid);
        EXPECT_THROW(factory->request_1d(-1, 0), std::invalid_argument);
        EXPECT_THROW(factory->request_2d(-3, 0), std::invalid_argument);
        // Leaves room for exactly one more value, so the request for 2 reaches 2^31 and is the
        // smallest that must be refused.
        factory->request_1d(std::numeric_limits<std::int32_t>::max() - 1, 0);
        EXPECT_THROW(factory->request_1d(2, 0), std::invalid_argument);
        // refused requests leave the lists as they were
        EXPECT_EQ(factory->requests_1d().size(), 1u);
        EXPECT_TRUE(factory->requests_2d().empty());
    }
}

// Eight threads share one factory and drain the pass together. Each claimed tile is identified by
// the pixel of its first sample, so a tile claimed twice or missed shows as a count other than 1.
TEST(SamplerPasses, EveryTileGoesToExactlyOneWorker)
{
    for (const guid_t& clsid : sampler_classes()) {
        auto factory = factory_of(clsid);
        factory->setup({{100, 50}}, {{16, 16}}, nullptr, nullptr);
        factory->prepare_pass(0, 1.0f);
        // One slot for each tile of the 7 x 4 grid. Pixel (99, 49) falls in slot 49 / 16 * 7 + 99
        // / 16 = 21 + 6 = 27.
        std::vector<std::int32_t> claims(28, 0);
        std::mutex mutex;
        std::vector<std::thread> workers;
        for (int t = 0; t < 8; ++t)
            workers.emplace_back([&] {
                sampler_t* sampler = factory->take_sampler();
                while (sampler->next_tile()) {
                    // a low-discrepancy sampler may help finish a tile another claimed: no claim of its own
                    const auto* ld = dynamic_cast<const low_discrepancy_sampler_t*>(sampler);
                    const bool helping = ld && ld->helping();
                    float position[2];
                    // If a claimed tile gives no sample, -1 / 16 truncates to 0 and the claim
                    // lands in slot 0, leaving the tile's own slot short.
                    std::int32_t x = -1, y = -1;
                    if (sampler->next_sample(position)) {
                        x = sampler->sample.pixel_x;
                        y = sampler->sample.pixel_y;
                    }
                    // Guards the claims, which all workers write; sampling itself stays outside
                    // the lock so that the threads really compete for tiles.
                    std::lock_guard<std::mutex> lock(mutex);
                    if (helping)
                        continue;
                    // Metropolis tiles are units of work only; the others sample inside their tile
                    if (clsid != clsids::MetropolisSampler)
                        ++claims[static_cast<std::size_t>(y / 16 * 7 + x / 16)];
                    else
                        ++claims[0];
                }
                // Asking again after the end must still fail, since the tile counter is not
                // rewound within a pass.
                EXPECT_FALSE(sampler->next_tile());
                factory->return_sampler(sampler);
            });
        for (auto& w : workers)
            w.join();
        // Here slot 0 holds the number of all claims, so this checks only that 28 units were
        // handed out, not which worker had which.
        if (clsid == clsids::MetropolisSampler) {
            EXPECT_EQ(claims[0], 28);
        } else {
            for (std::int32_t c : claims)
                EXPECT_EQ(c, 1);
        }
    }
}

TEST(SamplerPasses, NoTileBeforeAPassIsPreparedForThePresentRequests)
{
    for (const guid_t& clsid : sampler_classes()) {
        auto factory = factory_of(clsid);
        factory->setup({{32, 32}}, {{16, 16}}, nullptr, nullptr);
        // Taking a sampler is allowed before a pass is prepared; it is the claim of a tile that
        // fails.
        sampler_t* early = factory->take_sampler();
        EXPECT_FALSE(early->next_tile());
        factory->return_sampler(early);

        factory->prepare_pass(0, 1.0f);
        // new requests after the pass was prepared: its tables no longer match them
        factory->request_1d(2, 0);
        sampler_t* stale = factory->take_sampler();
        EXPECT_FALSE(stale->next_tile());
        factory->return_sampler(stale);

        // Preparing again takes in the added request, and tiles can be claimed once more.
        factory->prepare_pass(1, 1.0f);
        sampler_t* ready = factory->take_sampler();
        EXPECT_TRUE(ready->next_tile());
        factory->return_sampler(ready);
    }
}

TEST(SamplerPasses, NegativePassIndexIsRefused)
{
    for (const guid_t& clsid : sampler_classes()) {
        auto factory = factory_of(clsid);
        factory->setup({{32, 32}}, {{16, 16}}, nullptr, nullptr);
        factory->prepare_pass(0, 1.0f);
        // The total is compared after the refusal because a pass index must be checked before the
        // counters change.
        const std::int64_t total = factory->total_samples();
        EXPECT_THROW(factory->prepare_pass(-1, 1.0f), std::invalid_argument);
        EXPECT_EQ(factory->total_samples(), total);
    }
}

TEST(SamplerPool, NewSamplersSeedNewStreamsAndReturnedOnesContinue)
{
    for (const guid_t& clsid : {clsids::LowDiscrepancySampler, clsids::MultiJitteredSampler}) {
        auto factory = factory_of(clsid);
        factory->setup({{32, 32}}, {{16, 16}}, nullptr, nullptr);
        factory->prepare_pass(0, 1.0f);
        // Reference generators with the seeds expected for streams 1 and 2, 5897 and twice that.
        // Comparing one draw from each shows which stream a sampler was given.
        rng_t first_stream, second_stream;
        first_stream.seed(5897);
        second_stream.seed(11794);

        sampler_t* first = factory->take_sampler();
        sampler_t* second = factory->take_sampler();
        EXPECT_EQ(first->rng.next_uint(), first_stream.next_uint());
        EXPECT_EQ(second->rng.next_uint(), second_stream.next_uint());
        // Copied now because return_sampler deletes the sampler.
        const rng_t left_by_first = first->rng;
        // Returned in the reverse of the order taken, so the first sampler's state is on top of
        // the pool and goes to the third.
        factory->return_sampler(second);
        factory->return_sampler(first);
        // last in, first out
        sampler_t* third = factory->take_sampler();
        // Draws from a copy, since next_uint advances the state and the saved one is const. A
        // match means the stream went on from where it stopped and was not seeded again.
        EXPECT_EQ(third->rng.next_uint(), rng_t(left_by_first).next_uint());
        sampler_t* fourth = factory->take_sampler();
        EXPECT_EQ(fourth->rng.next_uint(), second_stream.next_uint());
        // Both saved states are out again, so the pool is empty and must make stream 3.
        sampler_t* fifth = factory->take_sampler();
        rng_t third_stream;
        third_stream.seed(5897 * 3);
        EXPECT_EQ(fifth->rng.next_uint(), third_stream.next_uint());
        for (sampler_t* s : {third, fourth, fifth})
            factory->return_sampler(s);
        // Returning null does nothing; it must neither crash nor add a state to the pool.
        factory->return_sampler(nullptr);
    }
}

TEST(SamplerGuards, SettingsAndPassFractionsAreHeldToTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct setting_case {
        float value, low, high, held;
    };
    // Values below, at, inside and above the range, then the cases that plain comparisons can get
    // wrong: NaN gives the upper bound and the infinities give the nearer one.
    const setting_case settings[] = {
        {0.0f, 0.001f, 100.0f, 0.001f}, {-5.0f, 0.001f, 100.0f, 0.001f}, {100.0f, 0.001f, 100.0f, 100.0f},
        {1e6f, 0.001f, 100.0f, 100.0f}, {0.5f, 0.001f, 100.0f, 0.5f},    {nan, 0.001f, 100.0f, 100.0f},
        {-inf, 0.0f, 1.0f, 0.0f},       {inf, 0.0001f, 1.0f, 1.0f},
    };
    for (const setting_case& c : settings)
        EXPECT_EQ(held_setting(c.value, c.low, c.high), c.held) << c.value;
    struct fraction_case {
        float fraction, held;
    };
    // NaN counts as a whole pass, while zero and negative fractions rise to 0.05, which keeps
    // later divisions by the fraction finite.
    const fraction_case fractions[] = {{0.0f, 0.05f}, {-1.0f, 0.05f}, {0.3f, 0.3f}, {7.0f, 1.0f}, {nan, 1.0f}};
    for (const fraction_case& c : fractions)
        EXPECT_EQ(held_pass_fraction(c.fraction), c.held) << c.fraction;
    // 10 / 0.05 = 200 is above the minimum of 20; the next case, 10 / 1 = 10, is below it, so the
    // minimum wins.
    EXPECT_EQ(warm_up_passes(0.05f, 20), 200);
    EXPECT_EQ(warm_up_passes(1.0f, 20), 20);
    // NaN and 1e30 have no int32 value, so they must be caught before the conversion; 12.8 is cut
    // to 12, not rounded to 13.
    EXPECT_EQ(truncated_count(nan, 100), 0);
    EXPECT_EQ(truncated_count(1e30f, 100), 100);
    EXPECT_EQ(truncated_count(12.8f, 100), 12);
}

} // namespace
} // namespace quorvel
