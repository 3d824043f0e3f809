// The Metropolis sampler's factory: the clamped settings, the shuffled value table from which every chain
// draws its dimensions, the schedule of each pass (samples per segment, large steps spread evenly over
// them) and the chains that carry on from pass to pass, lent to the workers with their samplers.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/samplers/metropolis_sampler.h"
#include "core/samplers/sampler_factory.h"

namespace quorvel {

// The settings as the node reads them; the factory holds each to its range.
struct metropolis_settings_t {
    float samples_per_pixel = 2.0f;
    float large_step_probability = 0.45f;
    std::int32_t max_rejects = 500;
    float mutation_range = 0.025f;
};

class metropolis_factory_imp_t final : public sampler_factory_base_t {
public:
    static constexpr std::int32_t table_size = metropolis_table_size;
    static constexpr std::int32_t min_warm_up_passes = 20;
    // the first passes take half of their samples as large steps
    static constexpr std::int32_t fixed_probability_passes = 10;
    // the most samples a segment is sized for, which keeps the schedule inside 32-bit counts
    static constexpr std::int32_t max_wanted_per_segment = 1 << 24;

    metropolis_factory_imp_t(iface::i_unknown_t* controller, const metropolis_settings_t& settings);

    // Sizes the pass. Pass 0 drops every saved chain; a saved chain made for other request totals is
    // dropped too (its sample would not match the arrays), and a new one takes its place when needed.
    void prepare_pass(std::int32_t pass_index, float pass_fraction) override;
    sampler_t* take_sampler() override;
    void return_sampler(sampler_t* sampler) override;

    std::vector<member_place_t> own_line_members() const override
    {
        std::vector<member_place_t> places = sampler_factory_base_t::own_line_members();
        places.push_back(place_of("the Metropolis factory's lock of its chains", mutex_));
        return places;
    }
    const metropolis_settings_t& settings() const { return settings_; }
    const std::vector<float>& value_table() const { return value_table_; }
    std::int32_t samples_per_segment() const { return samples_per_segment_; }
    float samples_per_large_step() const { return samples_per_large_step_; }
    std::int32_t large_steps_per_segment() const { return large_steps_per_segment_; }
    // p_L = large steps / samples of a segment
    float large_step_probability() const { return realised_probability_; }
    std::int32_t chains_made() const;
    std::size_t saved_chains() const;

private:
    metropolis_settings_t settings_;
    std::vector<float> value_table_;
    std::int32_t samples_per_segment_ = 0;
    float samples_per_large_step_ = 1.0f;
    std::int32_t large_steps_per_segment_ = 0;
    float realised_probability_ = 1.0f;
    // every task of a pass takes a chain and gives it back: apart from the table every sample reads
    mutable own_lines_t<std::mutex> mutex_;
    line_vector<metropolis_chain_t> saved_;
    std::int32_t chains_made_ = 0;
};

using metropolis_factory_t = core_object_t<metropolis_factory_imp_t>;

} // namespace quorvel
