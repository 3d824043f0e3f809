// The preview shaders' random numbers: the generator's stream for the quick shader's seed, the
// stratification of the scrambled (0,2) sets, and that the shuffles only reorder.
#include "core/renderer/preview_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quorvel {
namespace {

TEST(PreviewRandom, MinimalStandardStepAndTheShuffledStreamOfSeed27)
{
    // the published check of the minimal standard generator: 10000 steps from 1
    std::int32_t state = 1;
    for (int i = 0; i < 10000; ++i)
        state = shuffled_minimal_random_t::step(state);
    EXPECT_EQ(state, 1043618065);

    shuffled_minimal_random_t random(27);
    const std::int32_t expected[] = {936441050, 1037346379, 1817857886, 1438921227, 756392210, 498178915};
    for (const std::int32_t value : expected)
        EXPECT_EQ(random.draw(), value);
}

TEST(PreviewRandom, QuickShaderTablesOfTheFirstPassFromSeed27)
{
    // the pixel table, then the lens table, of 16 samples per tile
    shuffled_minimal_random_t random(27);
    const auto pixels = scrambled_02_pairs(16, random);
    const auto lens = scrambled_02_pairs(16, random);
    const sample_pair_t first_pixels[] = {
        {0.1555321216583252f, 0.8040260076522827f},
        {0.2180321216583252f, 0.24152600765228271f},
        {0.9055321216583252f, 0.5540260076522827f},
        {0.3430321216583252f, 0.3665260076522827f},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(pixels[i].first, first_pixels[i].first) << i;
        EXPECT_FLOAT_EQ(pixels[i].second, first_pixels[i].second) << i;
    }
    EXPECT_FLOAT_EQ(lens[0].first, 0.9485606551170349f);
    EXPECT_FLOAT_EQ(lens[0].second, 0.9771735072135925f);
    EXPECT_EQ(random.output(), 291991937);
}

// Every elementary interval of area 1/n (n = 2^k) holds exactly one point.
void expect_02_net(const std::vector<sample_pair_t>& pairs)
{
    const int n = static_cast<int>(pairs.size());
    for (int columns = 1; columns <= n; columns *= 2) {
        const int rows = n / columns;
        std::set<int> cells;
        for (const auto& p : pairs) {
            ASSERT_GE(p.first, 0.0f);
            ASSERT_LT(p.first, 1.0f);
            ASSERT_GE(p.second, 0.0f);
            ASSERT_LT(p.second, 1.0f);
            cells.insert(static_cast<int>(p.first * columns) * rows + static_cast<int>(p.second * rows));
        }
        EXPECT_EQ(static_cast<int>(cells.size()), n) << columns << " columns";
    }
}

TEST(PreviewRandom, ScrambledPairsAreZeroTwoNetsInAnyCount)
{
    shuffled_minimal_random_t random(27);
    for (const int n : {1, 2, 16, 128, 256})
        expect_02_net(scrambled_02_pairs(n, random));
    EXPECT_TRUE(scrambled_02_pairs(0, random).empty());
}

TEST(PreviewRandom, GroupsShuffleTheSameNetAndPermutationsHoldEveryIndexOnce)
{
    shuffled_minimal_random_t random(5);
    const auto groups = scrambled_02_groups(8, 16, random);
    ASSERT_EQ(groups.size(), 128u);
    expect_02_net(groups);

    for (const int count : {1, 16, 256}) {
        auto order = random_permutation(count, 3);
        std::sort(order.begin(), order.end());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(order[std::size_t(i)], i);
    }
    EXPECT_NE(random_permutation(64, 1), random_permutation(64, 2));
}

} // namespace
} // namespace quorvel
