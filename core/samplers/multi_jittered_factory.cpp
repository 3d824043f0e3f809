// Building the multi-jittered pass table and lending the per-thread samplers.
#include "core/samplers/multi_jittered_factory.h"

#include "core/samplers/multi_jittered_sampler.h"

namespace quorvel {

// Prepares each pass as a table of 64 pattern records and a parallel list of camera samples that
// point into it. prepare_pass turns the pass index into a block and an entry, replays the block's
// random draws, keeps one entry per dimension and then builds the list. Requests have to be in
// place before it runs, because their totals size the records. The samplers made here read the
// finished table, so it must stay unchanged while they walk a pass.
multi_jittered_factory_imp_t::multi_jittered_factory_imp_t(iface::i_unknown_t* controller)
    : pooled_sampler_factory_t(controller)
{
}

void multi_jittered_factory_imp_t::clear_requests()
{
    // The pattern vectors need no clearing, as prepare_pass resizes and overwrites them before
    // reading.
    pooled_sampler_factory_t::clear_requests();
    table_.clear();
    pass_samples_.clear();
}

void multi_jittered_factory_imp_t::prepare_pass(std::int32_t pass_index, float)
{
    // every pixel once: a tile clipped at the image's edge adds only the pixels it has
    begin_pass(pass_index, grid().pixel_count() * samples_per_pixel);
    const std::int32_t s = samples_per_pixel;
    const std::int32_t n = table_length;
    // Pass 37 gives q = 37, so block 0 and entry 37; pass 64 gives block 1 and entry 0. The index
    // must not be negative, or the remainder would become a huge offset.
    const std::int64_t q = static_cast<std::int64_t>(pass_index) * s;
    const auto o = static_cast<std::size_t>(q % n);
    rng_t rng;
    // Seeding by block number alone makes the 64 passes of a block draw identical tables, without
    // keeping anything from the pass before.
    rng.seed(stream_seed(q / n));

    const auto n1 = static_cast<std::size_t>(total_1d());
    const auto n2 = static_cast<std::size_t>(total_2d());
    table_.resize(static_cast<std::size_t>(pattern_count) * s);
    for (std::size_t r = 0; r < table_.size(); ++r) {
        table_[r].values_1d.resize(n1);
        table_[r].values_2d.resize(n2);
    }
    film_pattern_.resize(n);
    lens_pattern_.resize(n);
    aux_pattern_.resize(n);
    pair_pattern_.resize(n);
    hero_sequence_.resize(n);
    sequence_.resize(n);
    // the order of the draws fixes the tables: a change in the requests changes every later pattern
    for (std::int32_t c = 0; c < pattern_count; ++c) {
        pixel_sample_t* records = table_.data() + static_cast<std::size_t>(c) * s;
        // All n entries are drawn although only s are kept: a shorter fill would shift the
        // generator and break the match between passes.
        fill_multi_jittered_2d(film_pattern_.data(), n, rng, scratch_);
        fill_multi_jittered_2d(lens_pattern_.data(), n, rng, scratch_);
        fill_multi_jittered_2d(aux_pattern_.data(), n, rng, scratch_);
        fill_stratified_1d(hero_sequence_.data(), n, rng, scratch_);
        for (std::int32_t j = 0; j < s; ++j) {
            pixel_sample_t& record = records[j];
            record.film_x = film_pattern_[o + j][0];
            record.film_y = film_pattern_[o + j][1];
            record.pixel_x = 0;
            record.pixel_y = 0;
            record.lens_u = lens_pattern_[o + j][0];
            record.lens_v = lens_pattern_[o + j][1];
            record.aux_u = aux_pattern_[o + j][0];
            record.aux_v = aux_pattern_[o + j][1];
            record.hero_u = hero_sequence_[o + j];
        }
        for (int lane = 0; lane < lanes; ++lane) {
            fill_stratified_1d(sequence_.data(), n, rng, scratch_);
            for (std::int32_t j = 0; j < s; ++j)
                records[j].wavelength_u[lane] = sequence_[o + j];
        }
        // k runs over the values of all 1D requests laid end to end, including those flagged as
        // redrawn, so every request's offset stays valid.
        for (std::size_t k = 0; k < n1; ++k) {
            fill_stratified_1d(sequence_.data(), n, rng, scratch_);
            for (std::int32_t j = 0; j < s; ++j)
                records[j].values_1d[k] = sequence_[o + j];
        }
        for (std::size_t k = 0; k < n2; ++k) {
            fill_multi_jittered_2d(pair_pattern_.data(), n, rng, scratch_);
            for (std::int32_t j = 0; j < s; ++j)
                records[j].values_2d[k] = pair_pattern_[o + j];
        }
    }

    pass_samples_.resize(table_.size());
    for (std::size_t r = 0; r < table_.size(); ++r) {
        pixel_sample_t& record = table_[r];
        // Has to run before the head is copied below, so that the list entry takes over the
        // completed record.
        fill_spectral_sample(record);
        record.sample_index = static_cast<std::int32_t>(r);
        camera_sample_t& entry = pass_samples_[r];
        static_cast<pixel_sample_head_t&>(entry) = record;
        entry.sample_index = record.sample_index;
        // The entry's pointers lead into this record's own vectors, so table_ must not be resized
        // after this loop.
        point_arrays(entry, record, requests_1d(), requests_2d());
        // the per-thread samplers draw these arrays themselves, anew for every sample
        for (std::size_t k = 0; k < requests_1d().size(); ++k)
            if (requests_1d()[k].flags & request_redrawn)
                entry.arrays_1d[k] = nullptr;
        for (std::size_t k = 0; k < requests_2d().size(); ++k)
            if (requests_2d()[k].flags & request_redrawn)
                entry.arrays_2d[k] = nullptr;
    }
    end_pass_preparation();
}

sampler_t* multi_jittered_factory_imp_t::make_sampler(const rng_t& state)
{
    // The sampler keeps a reference to this factory and must not outlive it.
    return new multi_jittered_sampler_t(*this, state);
}

} // namespace quorvel
