// The low-discrepancy sampler's factory: before every pass it sizes the pass (J samples for every tile,
// a power of two) and precomputes J complete samples from scrambled, shuffled low-discrepancy sequences;
// every tile of the pass reuses them with its own order of tile positions.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/samplers/sampler_factory.h"

namespace quorvel {

class low_discrepancy_sampler_t;

class low_discrepancy_factory_imp_t final : public pooled_sampler_factory_t {
public:
    // Fewer samples than this per tile give too little stratification to be worth a pass.
    static constexpr std::int32_t min_samples_per_tile = 16;
    // The most samples a tile gets in one pass, whatever the tile area and samples per pixel: it bounds the
    // pass tables (a pass then adds fewer samples per pixel than asked; the total stays exact).
    static constexpr std::int32_t max_samples_per_tile = 65536;
    static constexpr std::int32_t min_warm_up_passes = 20;

    // `samples_per_pixel` as the node gives it; it is held to 0.001..100 (not a number gives 100).
    low_discrepancy_factory_imp_t(iface::i_unknown_t* controller, float samples_per_pixel);

    void prepare_pass(std::int32_t pass_index, float pass_fraction) override;

    float samples_per_pixel() const { return samples_per_pixel_; }
    // J of the current pass
    std::int32_t samples_per_tile() const { return samples_per_tile_; }
    const std::vector<pixel_sample_t>& pass_table() const { return pass_table_; }
    // J positions inside a tile, in [0, 1)^2
    const std::vector<sml::float2>& image_table() const { return image_table_; }
    // the factory's own generator, which every pass continues
    const rng_t& generator() const { return rng_; }

    std::vector<member_place_t> own_line_members() const override
    {
        std::vector<member_place_t> places = pooled_sampler_factory_t::own_line_members();
        places.push_back(place_of("the low-discrepancy factory's lock of its lent samplers", lent_lock_));
        return places;
    }
    // The samplers lent out, for those that help finish others' tiles at the end of a pass.
    void enlist(low_discrepancy_sampler_t* sampler);
    void discharge(low_discrepancy_sampler_t* sampler);
    // Joins `helper` to the lent sampler whose tile has the most samples left; false when none has.
    bool join_busiest(low_discrepancy_sampler_t& helper);

private:
    sampler_t* make_sampler(const rng_t& state) override;
    void fill_pass_table();

    rng_t rng_;
    float samples_per_pixel_;
    std::int32_t samples_per_tile_ = min_samples_per_tile;
    std::vector<pixel_sample_t> pass_table_;
    std::vector<sml::float2> image_table_;
    std::vector<sml::float2> lens_table_;
    std::vector<sml::float2> aux_table_;
    std::vector<float> wavelength_table_;
    std::vector<float> hero_table_;
    std::vector<float> values_1d_table_;
    std::vector<sml::float2> values_2d_table_;
    // every task of a pass enlists and leaves: apart from the tables above, which every sample reads
    own_lines_t<std::mutex> lent_lock_;
    line_vector<low_discrepancy_sampler_t*> lent_;
};

using low_discrepancy_factory_t = core_object_t<low_discrepancy_factory_imp_t>;

} // namespace quorvel
