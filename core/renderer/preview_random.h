// The preview shaders' random numbers: the minimal standard generator with a 32-entry shuffle table, and
// the scrambled (0,2) point sets that it shuffles into per-pass sample tables.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorvel {

class shuffled_minimal_random_t {
public:
    static constexpr std::int32_t modulus = 2147483647;

    explicit shuffled_minimal_random_t(std::int32_t seed) { reseed(seed); }
    // state = seed, 40 steps; the last 32 states fill the table from its end; the output is table[0].
    void reseed(std::int32_t seed);
    // One step of the state, then the shuffle: the previous output picks the entry handed out and replaced.
    std::int32_t draw();
    // state = 16807 state mod (2^31 - 1) without overflow.
    static std::int32_t step(std::int32_t state);

    std::int32_t state() const { return state_; }
    std::int32_t output() const { return output_; }

private:
    std::int32_t state_ = 1;
    std::int32_t output_ = 0;
    std::array<std::int32_t, 32> table_{};
};

using sample_pair_t = std::pair<float, float>;

// `n` scrambled (0,2) pairs in [0,1)^2 in shuffled order, drawing the scrambles and the shuffle from
// `random`.
std::vector<sample_pair_t> scrambled_02_pairs(std::int32_t n, shuffled_minimal_random_t& random);
// `groups` groups of `group_size` pairs from one (0,2) set of groups x group_size pairs: the pairs are
// shuffled within each group, then the groups among themselves.
std::vector<sample_pair_t> scrambled_02_groups(std::int32_t groups, std::int32_t group_size,
                                               shuffled_minimal_random_t& random);
// A permutation of 0 .. count - 1 from a generator seeded with `seed`.
std::vector<std::int32_t> random_permutation(std::int32_t count, std::int32_t seed);

} // namespace quorvel
