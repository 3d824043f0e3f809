// Walking the pixels of a tile with the multi-jittered pattern table.
#include "core/samplers/multi_jittered_sampler.h"

namespace quorvel {

// Walks claimed tiles pixel by pixel and joins a randomly chosen table record with the pixel's
// position. The constructor sizes the private arrays from the factory's requests, next_tile sets
// the walk to a tile's first pixel, and next_sample delivers the current pixel before moving on.
// The public sample is overwritten by each call, and its array pointers lead either into the
// factory's table or into the sampler's own storage.
multi_jittered_sampler_t::multi_jittered_sampler_t(multi_jittered_factory_imp_t& factory, const rng_t& state)
    : owner_(factory)
{
    width = factory.resolution()[0];
    height = factory.resolution()[1];
    rng = state;
    this->factory = &factory;
    // Unflagged requests get an empty entry too, which keeps index k the same in the request list,
    // own_1d_ and arrays_1d.
    for (const sample_request_t& request : factory.requests_1d())
        own_1d_.emplace_back(request.flags & request_redrawn ? static_cast<std::size_t>(request.count) : 0);
    for (const sample_request_t& request : factory.requests_2d())
        own_2d_.emplace_back(request.flags & request_redrawn ? static_cast<std::size_t>(request.count) : 0);
    sample.arrays_1d.resize(own_1d_.size());
    sample.arrays_2d.resize(own_2d_.size());
}

bool multi_jittered_sampler_t::next_tile()
{
    // On failure the walk's state stays as the last tile left it.
    if (!owner_.claim_tile(tile_number_, tile_))
        return false;
    pass_index = owner_.current_pass();
    done = false;
    x_ = tile_.x0;
    y_ = tile_.y0;
    taken_in_pixel_ = 0;
    pattern_ = rng.below(multi_jittered_factory_imp_t::pattern_count);
    return true;
}

bool multi_jittered_sampler_t::next_sample(float out[2])
{
    if (done)
        return false;
    const std::vector<sample_request_t>& requests_1d = owner_.requests_1d();
    const std::vector<sample_request_t>& requests_2d = owner_.requests_2d();
    // These draws come from the same generator as the pattern choice, so flagged requests also
    // change which patterns later pixels get.
    for (line_vector<float>& values : own_1d_)
        if (!values.empty())
            fill_stratified_1d(values.data(), static_cast<std::int32_t>(values.size()), rng, scratch_);
    for (line_vector<sml::float2>& pairs : own_2d_)
        if (!pairs.empty())
            fill_multi_jittered_2d(pairs.data(), static_cast<std::int32_t>(pairs.size()), rng, scratch_);

    const pixel_sample_t& record = owner_.table()[static_cast<std::size_t>(
        pattern_ * multi_jittered_factory_imp_t::samples_per_pixel + taken_in_pixel_)];
    // The copy brings along the record's bare jitter and zero pixel, so the position has to be
    // written after it.
    copy_head(sample, record);
    sample.sample_index = record.sample_index;
    // the lists were sized for the pass's requests when the sampler was made
    for (std::size_t k = 0; k < own_1d_.size(); ++k)
        sample.arrays_1d[k] = own_1d_[k].empty() ? record.values_1d.data() + requests_1d[k].offset : own_1d_[k].data();
    for (std::size_t k = 0; k < own_2d_.size(); ++k)
        sample.arrays_2d[k] = own_2d_[k].empty() ? record.values_2d.data() + requests_2d[k].offset : own_2d_[k].data();

    sample.pixel_x = x_;
    sample.pixel_y = y_;
    // the jitter is below 1, but its sum with a large pixel number can round up onto the next pixel
    sample.film_x = position_in_span(x_, x_, record.film_x);
    sample.film_y = position_in_span(y_, y_, record.film_y);

    if (++taken_in_pixel_ == multi_jittered_factory_imp_t::samples_per_pixel) {
        taken_in_pixel_ = 0;
        // Drawn after the tile's last pixel as well, where it goes unused: a tile of 256 pixels
        // takes 257 pattern draws.
        pattern_ = rng.below(multi_jittered_factory_imp_t::pattern_count);
        // The tile's bounds are inclusive: x0 = 496 and x1 = 499 give four pixels per row.
        if (++x_ > tile_.x1) {
            x_ = tile_.x0;
            if (++y_ > tile_.y1)
                done = true;
        }
    }
    out[0] = sample.film_x;
    out[1] = sample.film_y;
    return true;
}

void multi_jittered_sampler_t::add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context)
{
    add_to_film(film, samples, context, 1.0f);
}

} // namespace quorvel
