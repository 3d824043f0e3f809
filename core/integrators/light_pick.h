// Light picks: the emitter elements chosen once per pass for every pixel-sample record, so that kernels
// start their next-event estimates without a search of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/framework/wavelengths.h"

namespace quorvel {

struct i_emission_t;
struct light_sample_t;
struct camera_sample_t;
class emission_sampler_t;

// A picked emitter element: the emitter's prepared sample, the element's position in the emission
// sampler, the probability of the pick, and the element's instance and id there (what a light point
// drawn from it is named by).
struct alignas(32) light_pick_t {
    const light_sample_t* sample;
    const i_emission_t* emitter;
    std::int32_t index;
    float density;
    std::int32_t instance;
    std::int32_t element;
};

// Picks an emitter element with uv[0], prepares its light sample from the remapped number, uv[1] and `u3`,
// and fills `pick`; false when nothing can be picked (no elements, a pick without mass or without an
// emitter, no light sample).
bool pick_light(const emission_sampler_t& lights, const sml::float2& uv, float u3, light_pick_t& pick,
                render_context_t& context);

// The picks of a pass: one row per pixel-sample record, each of the integrator's light-sample count, held
// by value in one array so that a kernel reaches a pick with one load. An entry without an emitter picks
// nothing. The light samples the picks point at live in the pool they were made from.
class light_pick_table_t {
public:
    std::size_t records() const { return records_; }
    std::size_t per_record() const { return per_record_; }
    // Pick j of record i: null when nothing was picked there or j is beyond the row (i must be below
    // `records`).
    const light_pick_t* pick(std::size_t i, std::size_t j) const
    {
        if (j >= per_record_)
            return nullptr;
        const light_pick_t& entry = picks_[i * per_record_ + j];
        return entry.emitter ? &entry : nullptr;
    }
    // Hints the cache at what the records after record i will read, since the samplers hand a tile's
    // records out in turn: the light samples of record i + 1's picks (which the hint of the sample before
    // brought in) and the picks of record i + 2. Nothing is read that the table does not hold.
    void prefetch_after(std::size_t i) const
    {
        if (per_record_ == 0)
            return;
        if (i + 1 < records_)
            for (std::size_t j = 0; j < per_record_; ++j)
                if (const light_sample_t* sample = picks_[(i + 1) * per_record_ + j].sample)
                    __builtin_prefetch(sample);
        if (i + 2 < records_) {
            __builtin_prefetch(&picks_[(i + 2) * per_record_]);
            __builtin_prefetch(&picks_[(i + 3) * per_record_ - 1]);
        }
    }
    // `records` rows of `per_record` entries that pick nothing.
    void reset(std::size_t records, std::size_t per_record)
    {
        picks_.assign(records * per_record, light_pick_t{});
        records_ = records;
        per_record_ = per_record;
    }
    // No rows: nothing is left that points into a pool about to go.
    void clear() { reset(0, 0); }
    light_pick_t& entry(std::size_t i, std::size_t j) { return picks_[i * per_record_ + j]; }

private:
    std::vector<light_pick_t> picks_;
    std::size_t records_ = 0;
    std::size_t per_record_ = 0;
};

// Fills `table` for `records`: pick j of record i from element j of its 2D array `array_2d` (the pick and
// the light point's first two numbers) and of its 1D array `array_1d` (the third). `context` is pointed
// at each record in turn.
void build_light_picks(light_pick_table_t& table, const std::vector<camera_sample_t>& records,
                       std::int32_t light_samples, std::int32_t array_2d, std::int32_t array_1d,
                       const emission_sampler_t* lights, render_context_t& context);

} // namespace quorvel
