// The minimal standard generator (Schrage's factorisation) with a Bays-Durham shuffle, and the (0,2)
// sequence of the radical inverse and the second Sobol dimension, both scrambled by one random word.
#include "core/renderer/preview_random.h"

#include <algorithm>

namespace quorvel {

namespace {

// Turns one seeded integer stream into shuffled point tables and index orders. The pair functions
// take two scramble words from the caller's generator, build the point set by index, then use
// further draws to reorder it, so points move but never change. The order and number of draws are
// part of the result: a call leaves the generator where the next one starts, so one draw more or
// less shifts what follows.
constexpr std::int32_t quotient = 127773; // modulus / 16807
constexpr std::int32_t remainder = 2836;  // modulus % 16807
constexpr float largest_below_one = 0.99999994f;

std::uint32_t reverse_bits(std::uint32_t v)
{
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// Bit k of i toggles the k-th direction word into r; the words run 0x80000000, 0xC0000000,
// 0xA0000000 and so on. With scramble 0, i = 3 gives 0x80000000 ^ 0xC0000000 = 0x40000000, which
// unit_float turns into 0.25.
std::uint32_t sobol_second(std::uint32_t i, std::uint32_t scramble)
{
    std::uint32_t r = scramble;
    for (std::uint32_t mask = 1u << 31; i != 0; i >>= 1, mask ^= mask >> 1)
        if (i & 1u)
            r ^= mask;
    return r;
}

// Dropping the low 8 bits leaves 24, which a float holds exactly, so nothing rounds up to 1:
// 0xFFFFFFFF becomes 16777215 / 16777216.
float unit_float(std::uint32_t r) { return std::min(static_cast<float>(r >> 8) * (1.0f / 16777216.0f), largest_below_one); }

// Pairs 0 .. count - 1 of the scrambled (0,2) sequence, the scrambles drawn first.
std::vector<sample_pair_t> sequence(std::int64_t count, shuffled_minimal_random_t& random)
{
    const auto a = static_cast<std::uint32_t>(random.draw());
    const auto b = static_cast<std::uint32_t>(random.draw());
    std::vector<sample_pair_t> pairs(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        pairs[std::size_t(i)] = {unit_float(reverse_bits(index) ^ a), unit_float(sobol_second(index, b))};
    }
    return pairs;
}

} // namespace

std::int32_t shuffled_minimal_random_t::step(std::int32_t state)
{
    // For a state in 1 .. modulus - 1 both products fit 32 bits and one addition brings a negative
    // difference back into range. State 127773 gives k = 1 and next = -2836, hence 2147480811.
    // Zero maps to itself, so it is no usable seed.
    const std::int32_t k = state / quotient;
    std::int32_t next = 16807 * (state - k * quotient) - remainder * k;
    if (next < 0)
        next += modulus;
    return next;
}

void shuffled_minimal_random_t::reseed(std::int32_t seed)
{
    state_ = seed;
    for (int i = 0; i < 40; ++i) {
        state_ = step(state_);
        if (i >= 8)
            table_[std::size_t(39 - i)] = state_;
    }
    output_ = table_[0];
}

std::int32_t shuffled_minimal_random_t::draw()
{
    state_ = step(state_);
    // Outputs stay below 2^31, so dividing by 2^26 gives an index of 0 to 31; 936441050 selects
    // entry 13.
    const std::size_t j = static_cast<std::size_t>(output_ / 67108864);
    output_ = table_[j];
    table_[j] = state_;
    return output_;
}

std::vector<sample_pair_t> scrambled_02_pairs(std::int32_t n, shuffled_minimal_random_t& random)
{
    if (n <= 0)
        return {};
    std::vector<sample_pair_t> pairs = sequence(n, random);
    // a shuffle within groups of one pair moves nothing but still draws once per pair
    for (std::int32_t i = 0; i < n; ++i)
        random.draw();
    // The last step takes a draw % 1 and moves nothing, yet it counts: n = 16 uses 2 + 16 + 16 =
    // 34 draws.
    for (std::int32_t i = 0; i < n; ++i)
        std::swap(pairs[std::size_t(i)], pairs[std::size_t(i + random.draw() % (n - i))]);
    return pairs;
}

std::vector<sample_pair_t> scrambled_02_groups(std::int32_t groups, std::int32_t group_size,
                                               shuffled_minimal_random_t& random)
{
    if (groups <= 0 || group_size <= 0)
        return {};
    // The product is formed in 64 bits, since two valid 32-bit counts can overflow together.
    std::vector<sample_pair_t> pairs = sequence(static_cast<std::int64_t>(groups) * group_size, random);
    for (std::int32_t g = 0; g < groups; ++g) {
        sample_pair_t* group = &pairs[std::size_t(g) * std::size_t(group_size)];
        for (std::int32_t j = 0; j < group_size; ++j)
            std::swap(group[j], group[j + random.draw() % (group_size - j)]);
    }
    for (std::int32_t i = 0; i < groups; ++i) {
        const std::int32_t other = i + random.draw() % (groups - i);
        std::swap_ranges(pairs.begin() + std::ptrdiff_t(i) * group_size,
                         pairs.begin() + std::ptrdiff_t(i + 1) * group_size,
                         pairs.begin() + std::ptrdiff_t(other) * group_size);
    }
    return pairs;
}

std::vector<std::int32_t> random_permutation(std::int32_t count, std::int32_t seed)
{
    std::vector<std::int32_t> order(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i)
        order[std::size_t(i)] = i;
    // A local generator keeps the order a function of count and seed alone and leaves the callers'
    // streams untouched.
    shuffled_minimal_random_t random(seed);
    for (std::int32_t i = 1; i < count; ++i)
        std::swap(order[std::size_t(i)], order[std::size_t(random.draw() % (i + 1))]);
    return order;
}

} // namespace quorvel
