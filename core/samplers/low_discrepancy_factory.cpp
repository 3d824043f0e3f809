// Sizing and building the low-discrepancy pass tables, and lending the per-thread samplers.
#include "core/samplers/low_discrepancy_factory.h"

#include <algorithm>
#include <memory>

#include "core/samplers/low_discrepancy_sampler.h"
#include "core/samplers/low_discrepancy_tables.h"
#include "core/samplers/sample_patterns.h"

namespace quorvel {

low_discrepancy_factory_imp_t::low_discrepancy_factory_imp_t(iface::i_unknown_t* controller, float samples_per_pixel)
    : pooled_sampler_factory_t(controller), samples_per_pixel_(held_setting(samples_per_pixel, 0.001f, 100.0f))
{
    // The fixed seed gives every factory the same stream, so a pass's tables depend only on the
    // sizes and requests of the passes prepared so far.
    rng_.seed(27);
}

void low_discrepancy_factory_imp_t::prepare_pass(std::int32_t pass_index, float pass_fraction)
{
    // the first passes each add about `fraction` samples per pixel, which keeps the first images quick
    const float fraction = held_pass_fraction(pass_fraction);
    const float area = static_cast<float>(grid().tile_area);
    // With 16 x 16 tiles and 2 samples per pixel, a warm-up pass of fraction 0.25 wants 64 samples
    // per tile and a later pass 512.
    const float wanted = pass_index < warm_up_passes(fraction, min_warm_up_passes) ? fraction * area
                                                                                    : area * samples_per_pixel_;
    // Both bounds are powers of two, so rounding up afterwards cannot leave the range: 1.5 samples
    // per pixel on 256 pixels give 384, then 512, while a wanted 12.8 becomes 12, then 16.
    const std::int32_t n = std::max(truncated_count(wanted, max_samples_per_tile), min_samples_per_tile);
    const std::int32_t j = power_of_two_not_below(n);
    // The product is taken in 64 bits because 262144 tiles of 32768 samples already exceed 32
    // bits.
    begin_pass(pass_index, static_cast<std::int64_t>(grid().tile_count) * j);
    samples_per_tile_ = j;

    const auto size = static_cast<std::size_t>(j);
    // the order of the builders fixes the random stream
    image_table_.resize(size);
    // One element per block leaves the inner shuffle nothing to move, so the block shuffle alone
    // decides which sample gets which point. Each table has its own scramble and shuffle, which
    // keeps a sample's image position unrelated to its lens position.
    build_ld_table_2d(1, j, image_table_.data(), rng_);
    lens_table_.resize(size);
    build_ld_table_2d(1, j, lens_table_.data(), rng_);
    aux_table_.resize(size);
    build_ld_table_2d(1, j, aux_table_.data(), rng_);
    wavelength_table_.resize(size * lanes);
    build_ld_table_1d(lanes, j, wavelength_table_.data(), rng_);
    hero_table_.resize(size);
    build_ld_table_1d(1, j, hero_table_.data(), rng_);
    // Without requests the table is empty, yet the builder still draws its scramble and one number
    // per block, so the stream moves on all the same.
    values_1d_table_.resize(size * static_cast<std::size_t>(total_1d()));
    build_ld_table_1d(total_1d(), j, values_1d_table_.data(), rng_);
    values_2d_table_.resize(size * static_cast<std::size_t>(total_2d()));
    build_ld_table_2d(total_2d(), j, values_2d_table_.data(), rng_);
    fill_pass_table();
    end_pass_preparation();
}

void low_discrepancy_factory_imp_t::fill_pass_table()
{
    const std::int32_t j = samples_per_tile_;
    const auto n1 = static_cast<std::size_t>(total_1d());
    const auto n2 = static_cast<std::size_t>(total_2d());
    pass_table_.resize(static_cast<std::size_t>(j));
    pass_samples_.resize(static_cast<std::size_t>(j));
    for (std::int32_t i = 0; i < j; ++i) {
        const auto at = static_cast<std::size_t>(i);
        pixel_sample_t& record = pass_table_[at];
        record.image_u = image_table_[at][0];
        record.image_v = image_table_[at][1];
        record.lens_u = lens_table_[at][0];
        record.lens_v = lens_table_[at][1];
        record.aux_u = aux_table_[at][0];
        record.aux_v = aux_table_[at][1];
        record.hero_u = hero_table_[at];
        // Each record owns a copy of its row: with four values per sample, record 2 takes elements
        // 8 to 11.
        record.values_1d.assign(values_1d_table_.begin() + static_cast<std::ptrdiff_t>(at * n1),
                                values_1d_table_.begin() + static_cast<std::ptrdiff_t>((at + 1) * n1));
        record.values_2d.assign(values_2d_table_.begin() + static_cast<std::ptrdiff_t>(at * n2),
                                values_2d_table_.begin() + static_cast<std::ptrdiff_t>((at + 1) * n2));
        record.wavelength_u = spectral_value_t::load(wavelength_table_.data() + at * lanes);
        fill_spectral_sample(record);
        record.sample_index = i;
        // film and pixel positions are given per tile by the per-thread samplers
        camera_sample_t& view = pass_samples_[at];
        static_cast<pixel_sample_head_t&>(view) = record;
        view.sample_index = i;
        // The view points into the record's own value lists, so this has to follow the assignments
        // above, which may move their storage.
        point_arrays(view, record, requests_1d(), requests_2d());
    }
}

sampler_t* low_discrepancy_factory_imp_t::make_sampler(const rng_t& state)
{
    // The constructor copies J and the request layout of the current pass and enlists the sampler,
    // so it must run after the pass is prepared.
    return new low_discrepancy_sampler_t(*this, state);
}

void low_discrepancy_factory_imp_t::enlist(low_discrepancy_sampler_t* sampler)
{
    std::lock_guard<std::mutex> hold(*lent_lock_);
    lent_.push_back(sampler);
}

void low_discrepancy_factory_imp_t::discharge(low_discrepancy_sampler_t* sampler)
{
    std::lock_guard<std::mutex> hold(*lent_lock_);
    // Waiting for the lock holds a sampler's destructor back while a search may still be looking
    // at that sampler.
    lent_.erase(std::remove(lent_.begin(), lent_.end(), sampler), lent_.end());
}

bool low_discrepancy_factory_imp_t::join_busiest(low_discrepancy_sampler_t& helper)
{
    // under the list's lock no sampler of the list can be deleted
    std::lock_guard<std::mutex> hold(*lent_lock_);
    for (;;) {
        low_discrepancy_sampler_t* busiest = nullptr;
        // one sample left is not worth a second thread
        std::int32_t most = 1;
        for (low_discrepancy_sampler_t* s : lent_) {
            const std::int32_t left = s == &helper ? 0 : s->samples_left();
            if (left > most) {
                most = left;
                busiest = s;
            }
        }
        if (!busiest)
            return false;
        // The counts above are only a snapshot. The join checks again under the owner's lock, and
        // if the tile was used up meanwhile the search starts over.
        if (helper.join(*busiest))
            return true;
    }
}

} // namespace quorvel
