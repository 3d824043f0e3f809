// The low-discrepancy per-thread sampler: each claimed tile gets the pass's J precomputed samples in pass
// order, with their tile positions permuted afresh for every tile, and freshly stratified arrays for the
// requests that ask to be redrawn.
//
// The samples of a tile are handed out through a shared counter, so that at the end of a pass, when no
// whole tile is left to claim, a sampler whose thread would otherwise wait helps finish the tile that has
// the most samples left: it takes that tile's next samples with the owner's order and arrays, drawing
// nothing from its own generator. Every tile is still drawn by one generator and every one of its J
// samples is taken exactly once.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/samplers/low_discrepancy_factory.h"
#include "core/samplers/sample_patterns.h"
#include "core/samplers/sampler_factory.h"

namespace quorvel {

class low_discrepancy_sampler_t final : public sampler_t {
public:
    // Sized for the factory's current pass: J and the request lists of that pass.
    low_discrepancy_sampler_t(low_discrepancy_factory_imp_t& factory, const rng_t& state);
    // Waits until no other sampler reads this one's tile.
    ~low_discrepancy_sampler_t() override;

    // Claims a tile, reshuffles the order of tile positions (continuing from the present one), then
    // redraws the flagged 1D and 2D arrays, in that order of draws. With no whole tile left, joins the
    // tile of another sampler of the pass that has samples left; false when none has, and from then on.
    bool next_tile() override;
    // Sample `counter` of the pass table, at tile position order[counter]; J per tile, also for a tile
    // clipped at the image's edge (they spread over fewer pixels there).
    bool next_sample(float out[2]) override;
    void add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context) override;

    // which pass sample's tile position the k-th sample of the tile takes
    const line_vector<std::int32_t>& order() const { return source_->order_; }
    const tile_bounds_t& tile() const { return tile_; }
    std::int64_t tile_number() const { return tile_number_; }
    // whether the present tile is another sampler's
    bool helping() const { return source_ != this; }
    // samples of this sampler's own tile that nobody has taken yet
    std::int32_t samples_left() const;

private:
    friend class low_discrepancy_factory_imp_t;

    // Joins `owner`'s tile if it has samples left (called with the factory's sampler list locked).
    bool join(low_discrepancy_sampler_t& owner);
    // Lets go of the tile joined last, if any.
    void leave();
    // Waits until no helper reads this sampler's tile any more.
    void wait_for_helpers() const;

    low_discrepancy_factory_imp_t& owner_;
    std::int32_t samples_per_tile_;
    // what the sampler keeps lies on lines of its own, as the sampler does: it rewrites them tile by tile
    line_vector<std::int32_t> order_;
    // J x count values (pairs) for a request with `request_redrawn` set, empty otherwise
    line_vector<line_vector<float>> redraw_1d_;
    line_vector<line_vector<sml::float2>> redraw_2d_;
    // the requests' offsets in a pass record's values, fixed for the sampler's life, and whether any
    // request of each kind is redrawn (none is: every array points into the pass record)
    line_vector<std::int32_t> offsets_1d_;
    line_vector<std::int32_t> offsets_2d_;
    bool redrawn_1d_ = false;
    bool redrawn_2d_ = false;
    std::int64_t tile_number_ = -1;
    tile_bounds_t tile_{0, 0, -1, -1};
    pattern_scratch_t scratch_;
    // whose tile, order and arrays the samples come from: this sampler, or the one it helps
    low_discrepancy_sampler_t* source_ = this;
    // The next sample of this sampler's own tile, shared with its helpers (J: none left). Helpers join
    // under `share_lock_`, and the tile is only replaced under it once no helper reads it.
    std::atomic<std::int32_t> next_;
    std::atomic<std::int32_t> helpers_{0};
    std::mutex share_lock_;
    // no tile was left to claim or help with: the sampler's part of the pass is over
    bool finished_ = false;
};

} // namespace quorvel
