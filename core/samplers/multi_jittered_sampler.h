// The multi-jittered per-thread sampler: visits every pixel of each claimed tile in rows and gives it the
// pass's entry of a pattern chosen at random per pixel, drawing the flagged arrays anew for every sample.
#pragma once

#include <cstdint>
#include <vector>

#include "core/samplers/multi_jittered_factory.h"
#include "core/samplers/sample_patterns.h"

namespace quorvel {

class multi_jittered_sampler_t final : public sampler_t {
public:
    // Sized from the factory's request lists of the current pass.
    multi_jittered_sampler_t(multi_jittered_factory_imp_t& factory, const rng_t& state);

    // Claims a tile, starts at its top-left pixel and draws the first pixel's pattern.
    bool next_tile() override;
    // The current pixel's sample: the pattern's record with the pixel added to its jitter; then the next
    // pixel (and its pattern) after the pixel's last sample.
    bool next_sample(float out[2]) override;
    void add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context) override;

    std::int32_t pattern() const { return pattern_; }
    const tile_bounds_t& tile() const { return tile_; }

private:
    multi_jittered_factory_imp_t& owner_;
    // `count` values (pairs) for a request with `request_redrawn` set, empty otherwise
    // on lines of their own, as the sampler is: drawn anew for every sample
    line_vector<line_vector<float>> own_1d_;
    line_vector<line_vector<sml::float2>> own_2d_;
    std::int64_t tile_number_ = -1;
    tile_bounds_t tile_{0, 0, -1, -1};
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t taken_in_pixel_ = 0;
    std::int32_t pattern_ = 0;
    pattern_scratch_t scratch_;
};

} // namespace quorvel
