// The samplers' generator: its exact stream against a model in 64-bit arithmetic and the published
// minimal-standard value, the cap below 1, and the seeds that would otherwise stall it.
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "core/samplers/rng.h"

namespace quorvel {
namespace {

constexpr std::int64_t modulus = 2147483647;

std::int64_t lcg(std::int64_t x) { return x * 16807 % modulus; }

// The shuffled generator written from its definition with plain modular arithmetic.
struct model_t {
    std::int64_t state;
    std::int64_t table[32];
    std::int64_t last;

    explicit model_t(std::int64_t seed) : state(seed)
    {
        for (int k = 39; k >= 0; --k) {
            state = lcg(state);
            if (k < 32)
                table[k] = state;
        }
        last = table[0];
    }
    std::int64_t next()
    {
        state = lcg(state);
        const std::int64_t slot = last / 67108864;
        last = table[slot];
        table[slot] = state;
        return last;
    }
};

TEST(Rng, StreamFollowsTheShuffledMinimalStandardGenerator)
{
    for (std::int32_t seed : {1, 27, 5897, 11794, 2147483646}) {
        SCOPED_TRACE(seed);
        rng_t rng;
        rng.seed(seed);
        model_t model(seed);
        for (int k = 0; k < 32; ++k)
            ASSERT_EQ(rng.table[k], model.table[k]);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(rng.next_uint(), model.next()) << "value " << i;
    }
}

TEST(Rng, CongruentialStepMatchesThePublishedValue)
{
    // the minimal standard generator started at 1 reaches 1043618065 after 10000 steps
    rng_t rng;
    rng.seed(1);
    for (int i = 40; i < 10000; ++i)
        rng.next_uint();
    EXPECT_EQ(rng.seed_word, 1043618065);
}

TEST(Rng, FloatsStayBelowOne)
{
    rng_t rng;
    rng.seed(1);
    // every slot holding the largest output: the product rounds to 1, the cap keeps it below
    for (std::int32_t& entry : rng.table)
        entry = 2147483646;
    rng.last = 2147483646;
    EXPECT_EQ(rng.next_float(), 0.99999988f);

    rng.seed(27);
    for (int i = 0; i < 100000; ++i) {
        const float u = rng.next_float();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
}

TEST(Rng, BelowStaysInItsRange)
{
    rng_t rng;
    rng.seed(27);
    for (std::int32_t n : {1, 2, 3, 7, 64, 8191, 2147483647}) {
        for (int i = 0; i < 1000; ++i) {
            const std::int32_t k = rng.below(n);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, n);
        }
    }
}

TEST(Rng, SeedsOutsideTheStateRangeGiveAWorkingGenerator)
{
    struct seed_case {
        std::int32_t seed;
        std::int32_t same_as; // the valid seed it must behave like
    };
    const seed_case cases[] = {
        {0, 1},                      // a zero state would repeat 0 for ever
        {2147483647, 1},             // the modulus itself reduces to 0
        {-5, 2147483642},            // taken modulo 2^31 - 1
        {-2147483647 - 1, 2147483646},
    };
    for (const seed_case& c : cases) {
        SCOPED_TRACE(c.seed);
        rng_t rng, expected;
        rng.seed(c.seed);
        expected.seed(c.same_as);
        std::set<std::int32_t> seen;
        for (int i = 0; i < 100; ++i) {
            const std::int32_t v = rng.next_uint();
            ASSERT_EQ(v, expected.next_uint());
            ASSERT_GE(v, 1);
            ASSERT_LE(v, 2147483646);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), 100u);
    }
}

TEST(Rng, StreamSeedsAreMultiplesOf5897In32Bits)
{
    struct seed_case {
        std::int64_t n;
        std::int32_t seed;
    };
    const seed_case cases[] = {
        {0, 1},
        {1, 5897},
        {2, 11794},
        {64, 377408},
        // 364176 x 5897 wraps to -2147421424 in 32 bits
        {364176, 2147421424},
        // a product of 2^32 wraps to 0
        {static_cast<std::int64_t>(1) << 32, 1},
    };
    for (const seed_case& c : cases)
        EXPECT_EQ(stream_seed(c.n), c.seed) << c.n;
}

} // namespace
} // namespace quorvel
