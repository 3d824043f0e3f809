// The Metropolis factory: settings, value table, the schedule of every pass and the saved chains.
#include "core/samplers/metropolis_factory.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace quorvel {

metropolis_factory_imp_t::metropolis_factory_imp_t(iface::i_unknown_t* controller,
                                                   const metropolis_settings_t& settings)
    : sampler_factory_base_t(controller)
{
    settings_.samples_per_pixel = held_setting(settings.samples_per_pixel, 0.001f, 100.0f);
    settings_.large_step_probability = held_setting(settings.large_step_probability, 0.0f, 1.0f);
    settings_.max_rejects = std::min(std::max(settings.max_rejects, 10), 1000);
    settings_.mutation_range = held_setting(settings.mutation_range, 0.0001f, 1.0f);

    // every multiple of 1/8191 in [0, 1) once: 884 generates the multiplicative group modulo 8191
    value_table_.resize(table_size);
    value_table_[0] = 0.0f;
    value_table_[1] = 1.0f / static_cast<float>(table_size);
    std::int32_t k = 1;
    for (std::int32_t i = 2; i < table_size; ++i) {
        k = k * 884 % table_size;
        value_table_[static_cast<std::size_t>(i)] = static_cast<float>(k) / static_cast<float>(table_size);
    }
    // shuffled by a generator of its own with a fixed seed: the same table for every factory and render
    rng_t rng;
    rng.seed(27);
    for (std::int32_t i = 1; i < table_size; ++i)
        std::swap(value_table_[static_cast<std::size_t>(i)],
                  value_table_[static_cast<std::size_t>(rng.next_uint() % (i + 1))]);
}

void metropolis_factory_imp_t::prepare_pass(std::int32_t pass_index, float pass_fraction)
{
    const float fraction = held_pass_fraction(pass_fraction);
    const float pixels = static_cast<float>(grid().pixel_count());
    const float tiles = static_cast<float>(grid().tile_count);
    const float wanted = pass_index < warm_up_passes(fraction, min_warm_up_passes)
                             ? fraction * pixels / tiles
                             : pixels * settings_.samples_per_pixel / tiles;
    const float base = static_cast<float>(std::max(truncated_count(wanted, max_wanted_per_segment), 16));
    const float probability =
        pass_index < fixed_probability_passes ? 0.5f : settings_.large_step_probability;
    // at least one large step per segment: below 1 / base no segment would ever end (0 is a valid setting)
    const float used_probability = std::max(probability, 1.0f / base);
    const std::int32_t g = std::max(truncated_count(base * used_probability, max_wanted_per_segment), 1);
    const std::int32_t h = power_of_two_not_below(g);
    const std::int32_t m = std::max(truncated_count(static_cast<float>(h) / used_probability,
                                                    4 * max_wanted_per_segment),
                                    h);
    begin_pass(pass_index, static_cast<std::int64_t>(grid().tile_count) * m);
    large_steps_per_segment_ = h;
    samples_per_segment_ = m;
    samples_per_large_step_ = static_cast<float>(m) / static_cast<float>(h);
    realised_probability_ = static_cast<float>(h) / static_cast<float>(m);

    std::lock_guard<std::mutex> lock(*mutex_);
    if (pass_index == 0) {
        // a restarted render starts again from new chains with the same seeds
        saved_.clear();
        chains_made_ = 0;
    }
    saved_.erase(std::remove_if(saved_.begin(), saved_.end(),
                                [&](const metropolis_chain_t& chain) {
                                    return chain.values_1d != total_1d() || chain.values_2d != total_2d();
                                }),
                 saved_.end());
    end_pass_preparation();
}

sampler_t* metropolis_factory_imp_t::take_sampler()
{
    // made before a chain is taken, so that a failure leaves every saved chain in place
    std::unique_ptr<metropolis_sampler_t> sampler(new metropolis_sampler_t(*this));
    std::lock_guard<std::mutex> lock(*mutex_);
    if (saved_.empty()) {
        sampler->adopt(make_metropolis_chain(stream_seed(static_cast<std::int64_t>(chains_made_) + 1), total_1d(),
                                             total_2d()));
        ++chains_made_;
    } else {
        sampler->adopt(std::move(saved_.back()));
        saved_.pop_back();
    }
    return sampler.release();
}

void metropolis_factory_imp_t::return_sampler(sampler_t* sampler)
{
    if (!sampler)
        return;
    std::unique_ptr<metropolis_sampler_t> owned(static_cast<metropolis_sampler_t*>(sampler));
    std::lock_guard<std::mutex> lock(*mutex_);
    saved_.reserve(saved_.size() + 1);
    saved_.push_back(owned->release_chain());
}

std::int32_t metropolis_factory_imp_t::chains_made() const
{
    std::lock_guard<std::mutex> lock(*mutex_);
    return chains_made_;
}

std::size_t metropolis_factory_imp_t::saved_chains() const
{
    std::lock_guard<std::mutex> lock(*mutex_);
    return saved_.size();
}

} // namespace quorvel
