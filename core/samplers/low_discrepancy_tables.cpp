// Scrambled (0,2)-sequence values and the shuffled pass tables built from them.
#include "core/samplers/low_discrepancy_tables.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace quorvel {

namespace {

// Swaps neighbouring bits, then pairs, then nibbles, then bytes: 1 becomes 2, 8, 0x80 and at last
// 0x80000000.
std::uint32_t reverse_bits(std::uint32_t v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(v);
}

float to_unit(std::uint32_t bits)
{
    // 24 bits convert exactly; the result is at most 1 - 2^-24, the largest float below 1
    return static_cast<float>(bits >> 8) * 0x1p-24f;
}

// Shuffles the `count` elements inside each block (one draw per element), then the blocks (one draw per
// block).
template <class T>
void shuffle_blocks(T* x, std::int32_t count, std::int32_t blocks, rng_t& rng)
{
    const auto c = static_cast<std::size_t>(count);
    for (std::int32_t j = 0; j < blocks; ++j) {
        T* block = x + static_cast<std::size_t>(j) * c;
        // The last step has a single choice but still draws, so the number of draws is fixed at
        // count x blocks here plus one per block below.
        for (std::int32_t k = 0; k < count; ++k)
            std::swap(block[k], block[k + rng.below(count - k)]);
    }
    for (std::int32_t j = 0; j < blocks; ++j) {
        const std::int32_t m = j + rng.below(blocks - j);
        std::swap_ranges(x + static_cast<std::size_t>(j) * c, x + static_cast<std::size_t>(j + 1) * c,
                         x + static_cast<std::size_t>(m) * c);
    }
}

} // namespace

float scrambled_radical_inverse(std::uint32_t i, std::uint32_t scramble)
{
    // The scramble is applied after the reversal, so its top bit swaps the halves of the unit
    // interval: sample 1 is 0.5 unscrambled and 0 with 0x80000000.
    return to_unit(reverse_bits(i) ^ scramble);
}

float sobol_second_dimension(std::uint32_t i, std::uint32_t scramble)
{
    std::uint32_t r = scramble;
    // v runs through the direction numbers 0x80000000, 0xC0000000, 0xA0000000 and so on, one per
    // bit of i. For i = 3 the first two combine to 0x40000000, which is 0.25.
    for (std::uint32_t v = 1u << 31; i != 0; i >>= 1, v ^= v >> 1)
        if (i & 1u)
            r ^= v;
    return to_unit(r);
}

void build_ld_table_1d(std::int32_t count, std::int32_t blocks, float* out, rng_t& rng)
{
    const auto scramble = static_cast<std::uint32_t>(rng.next_uint());
    const std::size_t size = static_cast<std::size_t>(count) * static_cast<std::size_t>(blocks);
    // Before shuffling, block j holds the consecutive numbers from j x count on; the shuffles
    // reorder these values without changing the set.
    for (std::size_t i = 0; i < size; ++i)
        out[i] = scrambled_radical_inverse(static_cast<std::uint32_t>(i), scramble);
    shuffle_blocks(out, count, blocks, rng);
}

void build_ld_table_2d(std::int32_t count, std::int32_t blocks, sml::float2* out, rng_t& rng)
{
    // The x scramble is drawn before the y scramble; exchanging the two would change the tables
    // built from a given generator state.
    const auto scramble_x = static_cast<std::uint32_t>(rng.next_uint());
    const auto scramble_y = static_cast<std::uint32_t>(rng.next_uint());
    const std::size_t size = static_cast<std::size_t>(count) * static_cast<std::size_t>(blocks);
    for (std::size_t i = 0; i < size; ++i) {
        const auto number = static_cast<std::uint32_t>(i);
        out[i] = sml::float2{
            {scrambled_radical_inverse(number, scramble_x), sobol_second_dimension(number, scramble_y)}};
    }
    // Pairs move as a whole, so the point set keeps its two-dimensional stratification whatever
    // the order.
    shuffle_blocks(out, count, blocks, rng);
}

} // namespace quorvel
