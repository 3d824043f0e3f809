// The low-discrepancy per-thread sampler: each claimed tile gets the pass's J precomputed samples in pass
// order, with their tile positions permuted afresh for every tile, and freshly stratified arrays for the
// requests that ask to be redrawn.
#pragma once

#include <cstdint>
#include <vector>

#include "core/samplers/low_discrepancy_factory.h"
#include "core/samplers/sample_patterns.h"
#include "core/samplers/sampler_factory.h"

namespace quorvel {

class low_discrepancy_sampler_t final : public sampler_t {
public:
    // Sized for the factory's current pass: J and the request lists of that pass.
    low_discrepancy_sampler_t(low_discrepancy_factory_imp_t& factory, const rng_t& state);

    // Claims a tile, reshuffles the order of tile positions (continuing from the present one), then
    // redraws the flagged 1D and 2D arrays, in that order of draws.
    bool next_tile() override;
    // Sample `counter` of the pass table, at tile position order[counter]; J per tile, also for a tile
    // clipped at the image's edge (they spread over fewer pixels there).
    bool next_sample(float out[2]) override;
    void add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context) override;

    // which pass sample's tile position the k-th sample of the tile takes
    const std::vector<std::int32_t>& order() const { return order_; }
    const tile_bounds_t& tile() const { return tile_; }
    std::int64_t tile_number() const { return tile_number_; }

private:
    low_discrepancy_factory_imp_t& owner_;
    std::int32_t samples_per_tile_;
    std::vector<std::int32_t> order_;
    // J x count values (pairs) for a request with `request_redrawn` set, empty otherwise
    std::vector<std::vector<float>> redraw_1d_;
    std::vector<std::vector<sml::float2>> redraw_2d_;
    std::int64_t tile_number_ = -1;
    tile_bounds_t tile_{0, 0, -1, -1};
    std::int32_t counter_ = 0;
    pattern_scratch_t scratch_;
};

} // namespace quorvel
