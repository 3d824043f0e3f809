// The multi-jittered sampler's factory: every pass gives every pixel one sample, taken from a table of 64
// patterns. The 64 passes of a block regenerate the same tables (multi-jittered 2D patterns and stratified
// 1D sequences of 64 entries, one per dimension) and each pass takes the next entry, so that within a
// block every entry is used once; the next block reseeds.
#pragma once

#include <cstdint>
#include <vector>

#include "core/samplers/sample_patterns.h"
#include "core/samplers/sampler_factory.h"

namespace quorvel {

class multi_jittered_factory_imp_t final : public pooled_sampler_factory_t {
public:
    // s: samples every pixel gets in one pass
    static constexpr std::int32_t samples_per_pixel = 1;
    // P: patterns of the table
    static constexpr std::int32_t pattern_count = 64;
    // the entries of one pattern's tables: max(64, s)
    static constexpr std::int32_t table_length = 64;

    explicit multi_jittered_factory_imp_t(iface::i_unknown_t* controller);

    // Also drops the table and the pass list, whose array pointers would no longer match the requests;
    // `pass_samples` is empty until the next `prepare_pass`.
    void clear_requests() override;
    // Builds the pass's table; the pass fraction is not used: a pass always covers the whole image. The
    // pass adds one sample per pixel of the image to the total.
    void prepare_pass(std::int32_t pass_index, float pass_fraction) override;

    // record c x s + j is sample j of pattern c: film_x, film_y hold the jitter inside the pixel
    const std::vector<pixel_sample_t>& table() const { return table_; }

private:
    sampler_t* make_sampler(const rng_t& state) override;

    std::vector<pixel_sample_t> table_;
    pattern_scratch_t scratch_;
    std::vector<sml::float2> film_pattern_;
    std::vector<sml::float2> lens_pattern_;
    std::vector<sml::float2> aux_pattern_;
    std::vector<sml::float2> pair_pattern_;
    std::vector<float> hero_sequence_;
    std::vector<float> sequence_;
};

using multi_jittered_factory_t = core_object_t<multi_jittered_factory_imp_t>;

} // namespace quorvel
