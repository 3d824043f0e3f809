// The random generator of the samplers and the renderer: the minimal standard multiplicative congruential
// generator (16807 x mod 2^31 - 1) behind a 32-entry Bays-Durham shuffle table. Its streams are part of
// what a render looks like, so every step is fixed; a state is 34 words, copied by value.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quorvel {

struct rng_t {
    static constexpr std::int32_t modulus = 2147483647;
    static constexpr std::int32_t table_size = 32;
    // 1 + (modulus - 1) / table_size: `last` divided by it picks the table slot
    static constexpr std::int32_t slot_divisor = 67108864;
    // the second-largest float below 1 (the product rounds up to 1 for the largest outputs)
    static constexpr float float_cap = 0.99999988f;

    // the congruential state, always in 1..modulus - 1
    std::int32_t seed_word = 1;
    // the last value handed out; it also picks the next table slot
    std::int32_t last = 0;
    std::int32_t table[table_size] = {};

    // Seeds with x, taken modulo 2^31 - 1 into 1..2^31 - 2 (0 and multiples of the modulus give 1): a
    // state of 0 would repeat 0 for ever. The congruential state runs 40 steps; the last 32 fill the table
    // from its end, and the first table entry becomes `last`.
    void seed(std::int32_t x)
    {
        std::int64_t s = static_cast<std::int64_t>(x) % modulus;
        if (s < 0)
            s += modulus;
        seed_word = s == 0 ? 1 : static_cast<std::int32_t>(s);
        for (int k = table_size + 7; k >= 0; --k) {
            step();
            if (k < table_size)
                table[k] = seed_word;
        }
        last = table[0];
    }

    // A value in 1..2^31 - 2.
    std::int32_t next_uint()
    {
        step();
        // `last` is never negative: the unsigned division is a shift
        const std::uint32_t slot = static_cast<std::uint32_t>(last) / static_cast<std::uint32_t>(slot_divisor);
        last = table[slot];
        table[slot] = seed_word;
        return last;
    }

    // A value in [0, 1): next_uint x 2^-31 in single precision, held below 1.
    float next_float() { return std::min(static_cast<float>(next_uint()) * 0x1p-31f, float_cap); }

    // next_uint mod n, for n > 0 (both positive: the unsigned division gives the same value, faster).
    std::int32_t below(std::int32_t n)
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(next_uint()) % static_cast<std::uint32_t>(n));
    }

    // One congruential step, 16807 x mod 2^31 - 1. The product is formed in 64 bits and reduced by folding
    // its bits above 31 back in (2^31 = 1 modulo 2^31 - 1): the same value as the division-free 32-bit form
    // 16807 (x mod 127773) - 2836 (x div 127773), with a shorter chain of dependent operations, which
    // every draw waits on.
    void step()
    {
        const std::uint64_t product = static_cast<std::uint64_t>(seed_word) * 16807u;
        std::uint32_t folded =
            static_cast<std::uint32_t>(product & 0x7fffffffu) + static_cast<std::uint32_t>(product >> 31);
        if (folded >= static_cast<std::uint32_t>(modulus))
            folded -= static_cast<std::uint32_t>(modulus);
        seed_word = static_cast<std::int32_t>(folded);
    }
};

// The seed of the n-th stream of a family: |n x 5897| computed in 32-bit arithmetic (wrapping), or 1
// when that is 0. Per-thread generators use n = k + 1, the pass tables of the multi-jittered sampler the
// block number, the Metropolis chains their count.
inline std::int32_t stream_seed(std::int64_t n)
{
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) * 5897u);
    const std::int64_t magnitude = product < 0 ? -static_cast<std::int64_t>(product) : product;
    // 2^31 (the magnitude of the most negative product) does not fit: seed() reduces it like any other
    return magnitude == 0 ? 1 : static_cast<std::int32_t>(magnitude % rng_t::modulus);
}

} // namespace quorvel
