// The shared factory operations: requests, the tile grid and its claims, pass counters, the generator
// pool and the guards on pass sizes and settings.
#include "core/samplers/sampler_factory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace quorvel {

namespace {

constexpr std::int64_t int32_limit = std::numeric_limits<std::int32_t>::max();

// Both checks come before any write, so a refused request leaves the list, the total and the
// prepared pass as they were. The offset is the total before this request: counts 4, 1 and 0 in
// turn get offsets 0, 4 and 5, and the calls return 0, 1 and 2.
std::int32_t append_request(std::vector<sample_request_t>& requests, std::int32_t& total, std::int32_t count,
                            std::int32_t flags, const char* kind, bool& pass_prepared)
{
    if (count < 0)
        throw std::invalid_argument(std::string("a ") + kind + " sample request cannot have a negative count");
    if (static_cast<std::int64_t>(total) + count > int32_limit)
        throw std::invalid_argument(std::string("the ") + kind + " sample requests exceed 2^31 - 1 values");
    requests.push_back(sample_request_t{total, count, flags});
    // Tables prepared earlier do not cover the new values, so claim_tile gives out no tiles until
    // a pass is prepared again.
    pass_prepared = false;
    total += count;
    return static_cast<std::int32_t>(requests.size() - 1);
}

} // namespace

tile_grid_t tile_grid_t::make(const sml::int2& resolution, const sml::int2& tile_size)
{
    if (resolution[0] <= 0 || resolution[1] <= 0)
        throw std::invalid_argument("the sampler needs an image of at least one pixel");
    if (tile_size[0] <= 0 || tile_size[1] <= 0)
        throw std::invalid_argument("the sampler needs tiles of at least one pixel");
    if (static_cast<std::int64_t>(resolution[0]) * resolution[1] > int32_limit)
        throw std::invalid_argument("the sampler takes images of at most 2^31 - 1 pixels");
    tile_grid_t grid;
    grid.width = resolution[0];
    grid.height = resolution[1];
    grid.tile_width = tile_size[0];
    grid.tile_height = tile_size[1];
    // in 64 bits: width + tile_width - 1 may pass 2^31
    const auto tiles = [](std::int32_t length, std::int32_t tile) {
        // Rounds up so that a partial tile at the edge counts: 100 pixels in tiles of 16 give 115
        // / 16 = 7.
        return static_cast<std::int32_t>((static_cast<std::int64_t>(length) + tile - 1) / tile);
    };
    grid.tiles_x = tiles(grid.width, grid.tile_width);
    grid.tiles_y = tiles(grid.height, grid.tile_height);
    // no more tiles than pixels, so this fits
    grid.tile_count = grid.tiles_x * grid.tiles_y;
    grid.tile_area = static_cast<std::int32_t>(
        std::min(static_cast<std::int64_t>(grid.tile_width) * grid.tile_height, int32_limit));
    return grid;
}

// Expects a tile in 0..tile_count - 1. For a 100x50 image in 16x16 tiles, tile 27 is column 6 of
// row 3: x runs from 96 to min(112, 100) - 1 = 99 and y from 48 to 49.
tile_bounds_t tile_grid_t::bounds(std::int64_t tile) const
{
    const auto column = static_cast<std::int32_t>(tile % tiles_x);
    const auto row = static_cast<std::int32_t>(tile / tiles_x);
    // in 64 bits: a tile width beyond the image would overflow x0 + tile_width
    const std::int64_t x0 = static_cast<std::int64_t>(tile_width) * column;
    const std::int64_t y0 = static_cast<std::int64_t>(tile_height) * row;
    return tile_bounds_t{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                         static_cast<std::int32_t>(std::min<std::int64_t>(x0 + tile_width, width) - 1),
                         static_cast<std::int32_t>(std::min<std::int64_t>(y0 + tile_height, height) - 1)};
}

rng_t rng_pool_t::take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!saved_.empty()) {
        const rng_t state = saved_.back();
        saved_.pop_back();
        return state;
    }
    // Reached only when the pool is empty, so states given back are used up before a new stream is
    // made. k counts from 0, the streams from 1.
    const std::int32_t k = samplers_made_++;
    rng_t state;
    state.seed(stream_seed(static_cast<std::int64_t>(k) + 1));
    return state;
}

void rng_pool_t::give_back(const rng_t& state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    saved_.push_back(state);
}

std::int32_t rng_pool_t::streams_made() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return samplers_made_;
}

std::int32_t sampler_factory_base_t::request_1d(std::int32_t count, std::int32_t flags)
{
    return append_request(requests_1d_, total_1d_, count, flags, "1D", pass_prepared_);
}

std::int32_t sampler_factory_base_t::request_2d(std::int32_t count, std::int32_t flags)
{
    return append_request(requests_2d_, total_2d_, count, flags, "2D", pass_prepared_);
}

void sampler_factory_base_t::clear_requests()
{
    requests_1d_.clear();
    requests_2d_.clear();
    total_1d_ = 0;
    total_2d_ = 0;
    pass_prepared_ = false;
}

void sampler_factory_base_t::setup(const sml::int2& resolution, const sml::int2& tile_size, i_scene_t* scene,
                                   i_camera_factory_t* camera_factory)
{
    // Throws before any member changes, so refused sizes leave the old grid and a prepared pass in
    // force.
    grid_ = tile_grid_t::make(resolution, tile_size);
    pass_prepared_ = false;
    scene_ = scene;
    camera_factory_ = camera_factory;
}

bool sampler_factory_base_t::claim_tile(std::int64_t& tile, tile_bounds_t& bounds)
{
    if (!pass_prepared_)
        return false;
    // The atomic add gives each caller a different number. Relaxed order is enough for that but
    // publishes no other memory, so the pass must be prepared before its workers start. Calls
    // after the last tile still advance the counter, which stays past the end until begin_pass
    // rewinds it.
    const std::int64_t claimed = next_tile_index_->fetch_add(1, std::memory_order_relaxed);
    if (claimed >= grid_.tile_count)
        return false;
    tile = claimed;
    bounds = grid_.bounds(claimed);
    return true;
}

void sampler_factory_base_t::begin_pass(std::int32_t pass_index, std::int64_t samples)
{
    if (pass_index < 0)
        throw std::invalid_argument("a pass index cannot be negative");
    // Stays false until end_pass_preparation, so a preparation that throws midway leaves no tiles
    // to claim.
    pass_prepared_ = false;
    pass_index_ = pass_index;
    next_tile_index_->store(0, std::memory_order_relaxed);
    total_samples_ = pass_index == 0 ? samples : total_samples_ + samples;
}

void sampler_factory_base_t::end_pass_preparation() { pass_prepared_ = true; }

sampler_t* pooled_sampler_factory_t::take_sampler()
{
    const rng_t state = pool_->take();
    try {
        return make_sampler(state);
    } catch (...) {
        // the stream is not lost with the sampler that could not be made
        pool_->give_back(state);
        throw;
    }
}

void pooled_sampler_factory_t::return_sampler(sampler_t* sampler)
{
    if (!sampler)
        return;
    // Saved before the delete because the generator lives inside the sampler.
    pool_->give_back(sampler->rng);
    delete sampler;
}

float held_pass_fraction(float fraction)
{
    // Needs its own test: max(NaN, 0.05f) returns the NaN, and min would pass it on.
    if (std::isnan(fraction))
        return 1.0f;
    return std::min(std::max(fraction, 0.05f), 1.0f);
}

float held_setting(float value, float low, float high)
{
    // fmin and fmax drop a NaN operand: min(NaN, high) is high
    return std::fmax(std::fmin(value, high), low);
}

std::int32_t warm_up_passes(float fraction, std::int32_t minimum)
{
    // A fraction of 0.05 gives 200 passes; 1.0 gives 10, which a minimum of 20 raises to 20. The
    // held fraction also rules out a division by zero.
    return std::max(static_cast<std::int32_t>(10.0f / fraction), minimum);
}

std::int32_t power_of_two_not_below(std::int32_t n)
{
    std::int32_t power = 1;
    while (power < n)
        power *= 2;
    return power;
}

std::int32_t truncated_count(float value, std::int32_t limit)
{
    // Negated so that NaN, which is not greater than 0, also gives 0.
    if (!(value > 0.0f))
        return 0;
    // A limit of 2^31 - 1 becomes 2^31 as a float; the next float below that is 2^31 - 128, which
    // still converts.
    if (value >= static_cast<float>(limit))
        return limit;
    return static_cast<std::int32_t>(value);
}

} // namespace quorvel
