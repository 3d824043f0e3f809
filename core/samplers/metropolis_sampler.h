// The Metropolis per-thread sampler and its Markov chain over the primary-sample space of the whole image.
// A sample is a point of D dimensions (image position, lens position, the auxiliary pair, the hero and
// wavelength numbers, every requested value), made fresh (a large step) or by perturbing the chain's
// current sample; after the integrator has traced it, `add_sample` accepts or rejects it and splats the
// sample the chain leaves behind, each with its expected-value weight.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/cameras/film.h"
#include "core/samplers/sample_patterns.h"
#include "core/samplers/sampler.h"

namespace quorvel {

class metropolis_factory_imp_t;

// The size of the value table: 8191 = 2^13 - 1 is prime, so every step from 1 to 8190 walks through all
// of its positions.
constexpr std::int32_t metropolis_table_size = 8191;

// A copy of a camera path's film samples, records in order with their contributions, in storage that is
// reused: once it has grown, copying allocates nothing. Any number of contributions per record fits.
class film_sample_list_copy_t {
public:
    // Replaces the copy with the list starting at `first`; a record with a negative count or no array has no
    // contributions.
    void assign(const film_sample_t* first);
    void clear() { records_.clear(); }
    // The first copied record, or null when the copy is empty.
    film_sample_t* first() { return records_.empty() ? nullptr : records_.data(); }
    std::size_t size() const { return records_.size(); }

private:
    // rewritten for every sample, on lines of their own as the sampler that holds them is
    line_vector<film_sample_t> records_;
    line_vector<film_contribution_t> contributions_;
};

// The state of one chain, which moves between a sampler and the factory's saved chains (never copied,
// so that the copied list's pointers stay valid).
struct metropolis_chain_t {
    // request totals the chain's samples are sized for
    std::int32_t values_1d = 0;
    std::int32_t values_2d = 0;
    rng_t rng;
    // large steps seen and the sum of their importance: the running estimate of the mean importance
    std::int64_t large_steps = 0;
    double importance_sum = 0.0;
    std::int32_t consecutive_rejects = 0;
    bool proposal_is_large = true;
    // the current sample's film samples, its weight not yet splatted, and its importance
    film_sample_list_copy_t current_list;
    float current_weight = 0.0f;
    float current_importance = 0.0f;
    // one per dimension, in [0, 1); drawn whenever the table index returns to 0
    line_vector<float> offsets;
    std::int32_t table_index = 0;
    std::int32_t step = 1;
    line_unique_ptr<pixel_sample_t> current;
    line_unique_ptr<pixel_sample_t> proposal;

    std::int32_t dimensions() const { return static_cast<std::int32_t>(offsets.size()); }
};

// D = 7 + L + N1 + 2 N2 for N1 requested values and N2 requested pairs.
std::int32_t metropolis_dimensions(std::int32_t values_1d, std::int32_t values_2d);

// A new chain: generator seeded with `seed`, zeroed samples sized for the requests, D zero offsets (drawn
// at the first sample), and the table walk: step D (or D mod 8190 + 1 from D = 8191 on), starting at
// 8191 - step so that the first sample lands on index 0.
metropolis_chain_t make_metropolis_chain(std::int32_t seed, std::int32_t values_1d, std::int32_t values_2d);

class metropolis_sampler_t final : public sampler_t {
public:
    // A sampler without a chain yet; `adopt` gives it one.
    explicit metropolis_sampler_t(metropolis_factory_imp_t& factory);

    // Takes the chain over; the sampler's generator continues the chain's.
    void adopt(metropolis_chain_t&& chain) noexcept;
    // Gives the chain back as the sampler leaves it, its generator included.
    metropolis_chain_t release_chain() noexcept;
    const metropolis_chain_t& chain() const { return chain_; }

    // Claims a tile (only a unit of work: a segment covers the whole image) and starts a segment of the
    // factory's samples per segment, beginning with a large step.
    bool next_tile() override;
    // The next proposal, a large step where the schedule says so and a mutation otherwise; its film
    // position covers the whole image.
    bool next_sample(float out[2]) override;
    // Accepts or rejects the proposal by its importance (the Y of all its contributions) and splats the
    // sample left behind with its pending weight and a rejected proposal with its own.
    void add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context) override;

    // The fresh values of this sample into every dimension of `proposal`.
    void large_step(pixel_sample_t& proposal);
    // `current` perturbed dimension by dimension into `proposal`; the wavelength numbers are fresh.
    void mutate(pixel_sample_t& proposal, const pixel_sample_t& current);

private:
    // The values u(d) = frac(table[(index + d) mod 8191] + offset[d]) of this sample, d = 0, 1, ... in turn.
    class dimension_values_t {
    public:
        dimension_values_t(const metropolis_chain_t& chain, const float* table)
            : table_(table), offset_(chain.offsets.data()), position_(chain.table_index)
        {
        }
        float next()
        {
            const float x = table_[position_] + *offset_++;
            position_ = position_ == metropolis_table_size - 1 ? 0 : position_ + 1;
            // both terms lie in [0, 1): the fractional part is one subtraction away, taken without a branch
            return x - static_cast<float>(x >= 1.0f);
        }

    private:
        const float* table_;
        const float* offset_;
        std::int32_t position_;
    };

    void finish(pixel_sample_t& proposal);

    metropolis_factory_imp_t& owner_;
    metropolis_chain_t chain_;
    // the segment's sample count at which the next large step falls
    float schedule_ = 0.0f;
    std::int32_t segment_samples_ = 0;
    std::int64_t tile_number_ = -1;
};

// A step of dv forwards (h < 0.5) or backwards, wrapping around [0, 1); a result that rounding leaves
// outside [0, 1) becomes 0.
inline float perturb(float x, float dv, float h)
{
    // both directions computed and one chosen: the direction is a coin flip that a branch would mispredict
    const float forward = x + dv;
    const float backward = x - dv;
    const float wrapped_forward = forward >= 1.0f ? forward - 1.0f : forward;
    const float wrapped_backward = backward < 0.0f ? backward + 1.0f : backward;
    const float y = h < 0.5f ? wrapped_forward : wrapped_backward;
    return y < 0.0f || y >= 1.0f ? 0.0f : y;
}

// |2h - 1|, evaluated as the mutation law fixes it.
inline float distance_from_half(float h) { return std::fabs((h - 1.0f) + h); }

// The mutation steps for the random number h of a dimension: one law, dv = (R / 32)(33 / (1 + 32 t) - 1)
// with t = |2h - 1|, from R at h = 1/2 down to 0 at h = 0 and 1; R is the mutation range for the image
// position, 1/2 for the lens position and 2/33 for every other dimension.
inline float image_mutation_step(float range, float h)
{
    return range / (0.969697f + 31.030304f * distance_from_half(h)) - 0.03125f * range;
}
inline float lens_mutation_step(float h)
{
    return 0.5f / (0.969697f + 31.030304f * distance_from_half(h)) - 0.015625f;
}
inline float value_mutation_step(float h) { return 0.001953125f / (0.03125f + distance_from_half(h)) - 0.0018939394f; }

// The importance of a camera path: the sum of the Y of every contribution of every record. A sum that is
// not finite, or below 0, counts as 0: one bad path must not poison the chain's mean.
float path_importance(const film_sample_t* first);

} // namespace quorvel
