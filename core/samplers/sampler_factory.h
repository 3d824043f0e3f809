// What the sampler factories share: the integrators' request lists, the image's tile grid with the pass's
// tile counter, the pass counters, the pool of per-thread generator states, and the guards on the numbers
// a factory is given (pass fractions, settings from project files).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "core/framework/core_object.h"
#include "core/samplers/sampler.h"
#include "object_model/object.h"

namespace quorvel {

// A tile's pixels, bounds inclusive, clipped at the image's right and bottom edges.
struct tile_bounds_t {
    std::int32_t x0;
    std::int32_t y0;
    std::int32_t x1;
    std::int32_t y1;
};

// The image cut into tiles, numbered row by row from the top-left.
struct tile_grid_t {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t tile_width = 0;
    std::int32_t tile_height = 0;
    std::int32_t tiles_x = 0;
    std::int32_t tiles_y = 0;
    std::int32_t tile_count = 0;
    // tile_width x tile_height, held to 2^31 - 1
    std::int32_t tile_area = 0;

    // The grid of an image, or std::invalid_argument for sizes that are not positive or an image of more
    // than 2^31 - 1 pixels.
    static tile_grid_t make(const sml::int2& resolution, const sml::int2& tile_size);
    std::int64_t pixel_count() const { return static_cast<std::int64_t>(width) * height; }
    tile_bounds_t bounds(std::int64_t tile) const;
};

// The generator states that per-thread samplers leave behind, handed to the next samplers last in, first
// out, so that consecutive passes continue each thread's random stream.
class rng_pool_t {
public:
    // The most recently returned state, or a fresh one seeded for the k-th new stream.
    rng_t take();
    void give_back(const rng_t& state);
    std::int32_t streams_made() const;

private:
    mutable std::mutex mutex_;
    // written by every task as it ends
    line_vector<rng_t> saved_;
    std::int32_t samplers_made_ = 0;
};

// The factory base: requests, set-up, tile claims, counters and accessors. A factory derives from it and
// supplies `prepare_pass`, `take_sampler` and `return_sampler`.
class sampler_factory_base_t : public iface::inner_t<i_sampler_factory_t> {
public:
    using inner_t::inner_t;

    std::int32_t request_1d(std::int32_t count, std::int32_t flags) override;
    std::int32_t request_2d(std::int32_t count, std::int32_t flags) override;
    void clear_requests() override;
    void setup(const sml::int2& resolution, const sml::int2& tile_size, i_scene_t* scene,
               i_camera_factory_t* camera_factory) override;
    std::int64_t total_samples() const override { return total_samples_; }
    const std::vector<camera_sample_t>& pass_samples() const override { return pass_samples_; }
    sml::int2 resolution() const override { return sml::int2{{grid_.width, grid_.height}}; }
    sml::int2 tile_size() const override { return sml::int2{{grid_.tile_width, grid_.tile_height}}; }
    const std::vector<sample_request_t>& requests_1d() const override { return requests_1d_; }
    const std::vector<sample_request_t>& requests_2d() const override { return requests_2d_; }

    std::int32_t total_1d() const { return total_1d_; }
    std::int32_t total_2d() const { return total_2d_; }
    const tile_grid_t& grid() const { return grid_; }
    std::int32_t current_pass() const { return pass_index_; }
    i_scene_t* scene() const { return scene_; }
    i_camera_factory_t* camera_factory() const { return camera_factory_; }

    // Claims the next tile of the pass (any thread): its number and bounds, or false when none is left.
    // There is none before a pass is prepared for the present requests and set-up: a sampler made then
    // would read tables that do not match them.
    bool claim_tile(std::int64_t& tile, tile_bounds_t& bounds);
    bool pass_prepared() const { return pass_prepared_; }
    // What every task of a pass writes, each on lines of its own.
    virtual std::vector<member_place_t> own_line_members() const
    {
        return {place_of("the sampler factory's tile index", next_tile_index_)};
    }

protected:
    // Starts pass `pass_index` of `samples` samples: checks the index, rewinds the tile counter and sets
    // (pass 0) or grows the total.
    void begin_pass(std::int32_t pass_index, std::int64_t samples);
    // The tables of the pass are complete: tiles can be claimed.
    void end_pass_preparation();

    std::vector<camera_sample_t> pass_samples_;

private:
    std::int32_t total_1d_ = 0;
    std::int32_t total_2d_ = 0;
    std::vector<sample_request_t> requests_1d_;
    std::vector<sample_request_t> requests_2d_;
    i_scene_t* scene_ = nullptr;
    i_camera_factory_t* camera_factory_ = nullptr;
    tile_grid_t grid_;
    std::int32_t pass_index_ = 0;
    std::int64_t total_samples_ = 0;
    bool pass_prepared_ = false;
    // claimed by every task tile after tile: a line of its own, apart from the tables every sample reads
    own_lines_t<std::atomic<std::int64_t>> next_tile_index_{0};
};

// A factory whose samplers take their generators from a pool of states (low-discrepancy, multi-jittered).
class pooled_sampler_factory_t : public sampler_factory_base_t {
public:
    using sampler_factory_base_t::sampler_factory_base_t;

    sampler_t* take_sampler() final;
    void return_sampler(sampler_t* sampler) final;
    std::int32_t streams_made() const { return pool_->streams_made(); }
    std::vector<member_place_t> own_line_members() const override
    {
        std::vector<member_place_t> places = sampler_factory_base_t::own_line_members();
        places.push_back(place_of("the sampler factory's stream pool", pool_));
        return places;
    }

protected:
    // A new sampler of the factory's kind for the current pass, with the generator state given.
    virtual sampler_t* make_sampler(const rng_t& state) = 0;

private:
    // taken from and given back to by each task of a pass
    own_lines_t<rng_pool_t> pool_;
};

// A factory object with one reference for the caller: `Imp` is built inside a 64-byte aligned outer
// object that owns the count.
template <class Imp, class... Args>
iface::iptr<i_sampler_factory_t> make_sampler_factory(Args&&... args)
{
    iface::iptr<iface::i_unknown_t> hold(new core_object_t<Imp>(nullptr, std::forward<Args>(args)...));
    return iface::query<i_sampler_factory_t>(hold);
}

// The fraction of the image a pass can afford, held to 0.05..1; not a number counts as 1.
float held_pass_fraction(float fraction);

// `value` held to [low, high] with the lower bound applied last; not a number gives `high`.
float held_setting(float value, float low, float high);

// The number of the warm-up passes, max(minimum, int(10 / fraction)), for a held fraction.
std::int32_t warm_up_passes(float fraction, std::int32_t minimum);

// The smallest power of two not below n (1 for n <= 1), for n up to 2^30.
std::int32_t power_of_two_not_below(std::int32_t n);

// A float product truncated to an int32, held to [0, limit] first so that the conversion is defined.
std::int32_t truncated_count(float value, std::int32_t limit);

} // namespace quorvel
