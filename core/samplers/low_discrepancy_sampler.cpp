// Walking the tiles of a pass with the low-discrepancy pass table.
#include "core/samplers/low_discrepancy_sampler.h"

#include <numeric>
#include <utility>

namespace quorvel {

low_discrepancy_sampler_t::low_discrepancy_sampler_t(low_discrepancy_factory_imp_t& factory, const rng_t& state)
    : owner_(factory),
      samples_per_tile_(factory.samples_per_tile())
{
    width = factory.resolution()[0];
    height = factory.resolution()[1];
    rng = state;
    this->factory = &factory;
    order_.resize(static_cast<std::size_t>(samples_per_tile_));
    std::iota(order_.begin(), order_.end(), 0);
    const auto j = static_cast<std::size_t>(samples_per_tile_);
    for (const sample_request_t& request : factory.requests_1d())
        redraw_1d_.emplace_back(request.flags & request_redrawn ? j * static_cast<std::size_t>(request.count) : 0);
    for (const sample_request_t& request : factory.requests_2d())
        redraw_2d_.emplace_back(request.flags & request_redrawn ? j * static_cast<std::size_t>(request.count) : 0);
    sample.arrays_1d.resize(redraw_1d_.size());
    sample.arrays_2d.resize(redraw_2d_.size());
}

bool low_discrepancy_sampler_t::next_tile()
{
    if (!owner_.claim_tile(tile_number_, tile_))
        return false;
    pass_index = owner_.current_pass();
    done = false;
    counter_ = 0;
    for (std::int32_t i = 1; i < samples_per_tile_; ++i)
        std::swap(order_[static_cast<std::size_t>(i)], order_[static_cast<std::size_t>(rng.below(i + 1))]);
    for (std::size_t k = 0; k < redraw_1d_.size(); ++k)
        if (!redraw_1d_[k].empty())
            fill_stratified_1d(redraw_1d_[k].data(), static_cast<std::int32_t>(redraw_1d_[k].size()), rng, scratch_);
    for (std::size_t k = 0; k < redraw_2d_.size(); ++k)
        if (!redraw_2d_[k].empty())
            fill_multi_jittered_2d(redraw_2d_[k].data(), static_cast<std::int32_t>(redraw_2d_[k].size()), rng,
                                   scratch_);
    return true;
}

bool low_discrepancy_sampler_t::next_sample(float out[2])
{
    if (done)
        return false;
    const auto at = static_cast<std::size_t>(counter_);
    const pixel_sample_t& record = owner_.pass_table()[at];
    copy_head(sample, record);
    sample.sample_index = counter_;
    // the lists were sized for the pass's requests when the sampler was made
    const std::vector<sample_request_t>& requests_1d = owner_.requests_1d();
    for (std::size_t k = 0; k < redraw_1d_.size(); ++k)
        sample.arrays_1d[k] = redraw_1d_[k].empty()
                                  ? record.values_1d.data() + requests_1d[k].offset
                                  : redraw_1d_[k].data() + at * static_cast<std::size_t>(requests_1d[k].count);
    const std::vector<sample_request_t>& requests_2d = owner_.requests_2d();
    for (std::size_t k = 0; k < redraw_2d_.size(); ++k)
        sample.arrays_2d[k] = redraw_2d_[k].empty()
                                  ? record.values_2d.data() + requests_2d[k].offset
                                  : redraw_2d_[k].data() + at * static_cast<std::size_t>(requests_2d[k].count);

    const sml::float2& position = owner_.image_table()[static_cast<std::size_t>(order_[at])];
    // u close to 1 would round onto the tile's far edge, outside the image at its border
    sample.film_x = position_in_span(tile_.x0, tile_.x1, position[0]);
    sample.film_y = position_in_span(tile_.y0, tile_.y1, position[1]);
    sample.pixel_x = static_cast<std::int32_t>(sample.film_x);
    sample.pixel_y = static_cast<std::int32_t>(sample.film_y);
    out[0] = sample.film_x;
    out[1] = sample.film_y;
    if (++counter_ == samples_per_tile_)
        done = true;
    return true;
}

void low_discrepancy_sampler_t::add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context)
{
    add_to_film(film, samples, context, 1.0f);
}

} // namespace quorvel
