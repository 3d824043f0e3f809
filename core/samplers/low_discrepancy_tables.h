// The scrambled low-discrepancy sequences of the low-discrepancy sampler's pass tables: the base-2 radical
// inverse and the second dimension of the Sobol' sequence, each with a random digit scramble (together a
// scrambled (0,2)-sequence), and the shuffled tables built from them.
#pragma once

#include <cstdint>

#include "core/samplers/rng.h"
#include "object_model/sml.h"

namespace quorvel {

// Sample i of the base-2 radical inverse, digits xor-ed with `scramble`, kept to 24 bits so that the
// value is an exact float in [0, 1).
float scrambled_radical_inverse(std::uint32_t i, std::uint32_t scramble);

// Sample i of the second dimension of the Sobol' sequence, scrambled and kept to 24 bits likewise.
float sobol_second_dimension(std::uint32_t i, std::uint32_t scramble);

// `blocks` blocks of `count` values: sample numbers 0..count x blocks - 1 of one scrambled radical
// inverse, shuffled inside each block and then block by block, with one draw per value and one per block.
void build_ld_table_1d(std::int32_t count, std::int32_t blocks, float* out, rng_t& rng);

// The same for pairs (radical inverse, Sobol' second dimension), each with a scramble of its own.
void build_ld_table_2d(std::int32_t count, std::int32_t blocks, sml::float2* out, rng_t& rng);

} // namespace quorvel
