// Walking the tiles of a pass with the low-discrepancy pass table.
#include "core/samplers/low_discrepancy_sampler.h"

#include <numeric>
#include <thread>
#include <utility>

namespace quorvel {

low_discrepancy_sampler_t::low_discrepancy_sampler_t(low_discrepancy_factory_imp_t& factory, const rng_t& state)
    : owner_(factory),
      samples_per_tile_(factory.samples_per_tile()),
      next_(factory.samples_per_tile())
{
    width = factory.resolution()[0];
    height = factory.resolution()[1];
    rng = state;
    this->factory = &factory;
    order_.resize(static_cast<std::size_t>(samples_per_tile_));
    std::iota(order_.begin(), order_.end(), 0);
    const auto j = static_cast<std::size_t>(samples_per_tile_);
    for (const sample_request_t& request : factory.requests_1d()) {
        redraw_1d_.emplace_back(request.flags & request_redrawn ? j * static_cast<std::size_t>(request.count) : 0);
        offsets_1d_.push_back(request.offset);
        redrawn_1d_ = redrawn_1d_ || !redraw_1d_.back().empty();
    }
    for (const sample_request_t& request : factory.requests_2d()) {
        redraw_2d_.emplace_back(request.flags & request_redrawn ? j * static_cast<std::size_t>(request.count) : 0);
        offsets_2d_.push_back(request.offset);
        redrawn_2d_ = redrawn_2d_ || !redraw_2d_.back().empty();
    }
    sample.arrays_1d.resize(redraw_1d_.size());
    sample.arrays_2d.resize(redraw_2d_.size());
    factory.enlist(this);
}

low_discrepancy_sampler_t::~low_discrepancy_sampler_t()
{
    // no helper joins once the sampler is off the list and its tile closed; those that joined let go at
    // their next sample or tile, or when their own task ends
    owner_.discharge(this);
    {
        std::lock_guard<std::mutex> hold(share_lock_);
        next_.store(samples_per_tile_);
    }
    leave();
    wait_for_helpers();
}

std::int32_t low_discrepancy_sampler_t::samples_left() const
{
    return std::max(samples_per_tile_ - next_.load(std::memory_order_relaxed), 0);
}

void low_discrepancy_sampler_t::wait_for_helpers() const
{
    // a helper lets go after its present sample: a short wait, at the end of a pass only
    while (helpers_.load(std::memory_order_acquire) > 0)
        std::this_thread::yield();
}

bool low_discrepancy_sampler_t::join(low_discrepancy_sampler_t& owner)
{
    std::lock_guard<std::mutex> hold(owner.share_lock_);
    if (owner.samples_left() == 0)
        return false;
    owner.helpers_.fetch_add(1, std::memory_order_acq_rel);
    source_ = &owner;
    tile_ = owner.tile_;
    tile_number_ = owner.tile_number_;
    return true;
}

void low_discrepancy_sampler_t::leave()
{
    if (source_ == this)
        return;
    source_->helpers_.fetch_sub(1, std::memory_order_acq_rel);
    source_ = this;
}

bool low_discrepancy_sampler_t::next_tile()
{
    leave();
    // a tile left before its end is given up, as it always was: nobody joins it any more
    if (samples_left() > 0) {
        std::lock_guard<std::mutex> hold(share_lock_);
        next_.store(samples_per_tile_);
    }
    std::int64_t number = -1;
    tile_bounds_t bounds{0, 0, -1, -1};
    if (finished_ || !owner_.claim_tile(number, bounds)) {
        // no whole tile left: help finish another's, or wait until nobody reads this one's and stop for
        // the rest of the pass
        pass_index = owner_.current_pass();
        done = finished_ || !owner_.join_busiest(*this);
        if (done) {
            finished_ = true;
            wait_for_helpers();
        }
        return !done;
    }
    {
        // the order and arrays that helpers of the last tile read are replaced only once they let go
        std::lock_guard<std::mutex> hold(share_lock_);
        wait_for_helpers();
        tile_number_ = number;
        tile_ = bounds;
        pass_index = owner_.current_pass();
        done = false;
        for (std::int32_t i = 1; i < samples_per_tile_; ++i)
            std::swap(order_[static_cast<std::size_t>(i)], order_[static_cast<std::size_t>(rng.below(i + 1))]);
        for (std::size_t k = 0; k < redraw_1d_.size(); ++k)
            if (!redraw_1d_[k].empty())
                fill_stratified_1d(redraw_1d_[k].data(), static_cast<std::int32_t>(redraw_1d_[k].size()), rng,
                                   scratch_);
        for (std::size_t k = 0; k < redraw_2d_.size(); ++k)
            if (!redraw_2d_[k].empty())
                fill_multi_jittered_2d(redraw_2d_[k].data(), static_cast<std::int32_t>(redraw_2d_[k].size()), rng,
                                       scratch_);
        next_.store(0, std::memory_order_release);
    }
    return true;
}

namespace {

// Points a sample's arrays of one dimension at the pass record's values, or at the sample's own row of a
// request that is drawn again for every sample (`redrawn`: any is).
template <class T>
void point_arrays(const T** arrays, const T* values, const line_vector<std::int32_t>& offsets, bool redrawn,
                  const line_vector<line_vector<T>>& redraw, const std::vector<sample_request_t>& requests,
                  std::size_t at)
{
    const std::size_t count = offsets.size();
    if (!redrawn) {
        for (std::size_t k = 0; k < count; ++k)
            arrays[k] = values + offsets[k];
        return;
    }
    for (std::size_t k = 0; k < count; ++k)
        arrays[k] = redraw[k].empty() ? values + offsets[k]
                                      : redraw[k].data() + at * static_cast<std::size_t>(requests[k].count);
}

} // namespace

bool low_discrepancy_sampler_t::next_sample(float out[2])
{
    if (done)
        return false;
    low_discrepancy_sampler_t& source = *source_;
    const std::int32_t counter = source.next_.fetch_add(1, std::memory_order_acq_rel);
    if (counter >= samples_per_tile_) {
        done = true;
        // a helper lets go at once, so that the owner can move on
        leave();
        return false;
    }
    const auto at = static_cast<std::size_t>(counter);
    const pixel_sample_t& record = owner_.pass_table()[at];
    copy_head(sample, record);
    sample.sample_index = counter;
    // the lists were sized for the pass's requests when the sampler was made
    point_arrays(sample.arrays_1d.data(), record.values_1d.data(), offsets_1d_, redrawn_1d_, source.redraw_1d_,
                 owner_.requests_1d(), at);
    point_arrays(sample.arrays_2d.data(), record.values_2d.data(), offsets_2d_, redrawn_2d_, source.redraw_2d_,
                 owner_.requests_2d(), at);

    const sml::float2& position = owner_.image_table()[static_cast<std::size_t>(source.order_[at])];
    // u close to 1 would round onto the tile's far edge, outside the image at its border
    sample.film_x = position_in_span(tile_.x0, tile_.x1, position[0]);
    sample.film_y = position_in_span(tile_.y0, tile_.y1, position[1]);
    sample.pixel_x = static_cast<std::int32_t>(sample.film_x);
    sample.pixel_y = static_cast<std::int32_t>(sample.film_y);
    out[0] = sample.film_x;
    out[1] = sample.film_y;
    return true;
}

void low_discrepancy_sampler_t::add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context)
{
    add_to_film(film, samples, context, 1.0f);
}

} // namespace quorvel
