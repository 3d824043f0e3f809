// The film's sample path: workers file copies of their samples into every bucket the footprint reaches
// (each thread into its own pool and lists, no lock), or, in a bucket where the worker adds many samples
// (its tile of the image), sum them at once into the worker's own copy of the bucket's pixels. The splat
// then adds each bucket's sums and filters its copies into its pixels, one task per bucket at a time, so
// no pixel is written by two tasks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>
#include <xmmintrin.h>

#include "core/cameras/film_node.h"

namespace quorvel {

namespace {

// A filed copy and its contributions share one piece of a pool block.
constexpr std::size_t pool_block = 65536;
constexpr std::int32_t max_contributions = 4094;
// The pieces that copies are cut from.
constexpr std::size_t carve_piece = 4096;
// Buckets a splat task takes with one step of the shared counter.
constexpr std::int64_t buckets_per_claim = 4;

// The pixels first..last (inclusive) whose centres lie within `half` of the centre-based position `d`,
// clipped to low..high; false when none is left. Done in float before any conversion, so that positions
// far outside the image cannot overflow an integer.
inline bool footprint(float d, float half, std::int32_t low, std::int32_t high, std::int32_t& first,
                      std::int32_t& last)
{
    const float from = std::max(std::ceil(d - half), static_cast<float>(low));
    const float to = std::min(std::floor(d + half), static_cast<float>(high));
    if (!(from <= to))
        return false;
    first = static_cast<std::int32_t>(from);
    last = static_cast<std::int32_t>(to);
    return true;
}

// `bytes` (a multiple of 8) cut from the thread's current piece, or from a new piece when it is full;
// the pool answers null when no block can be had.
inline void* cut(sys::memory_pool<pool_block>& pool, char*& cursor, char*& end, std::size_t bytes)
{
    if (static_cast<std::size_t>(end - cursor) < bytes) {
        const std::size_t piece = std::max(bytes, carve_piece);
        cursor = static_cast<char*>(pool.allocate(piece));
        if (!cursor) {
            end = nullptr;
            throw memory_allocation_failed();
        }
        end = cursor + piece;
    }
    void* p = cursor;
    cursor += bytes;
    return p;
}

} // namespace

image_film_imp_t::tile_t* image_film_imp_t::make_tile(sample_pool_t& pool) const
{
    const std::size_t buffers = outputs_.size() * layers_.size();
    auto* tile = static_cast<tile_t*>(pool.pool.allocate(sizeof(tile_t) + buffers * sizeof(film_pixel_t*)));
    if (!tile)
        throw memory_allocation_failed();
    tile->samples = 0;
    std::fill_n(tile->buffers(), buffers, nullptr);
    return tile;
}

film_pixel_t* image_film_imp_t::make_tile_pixels(sample_pool_t& pool, tile_t& tile, std::size_t buffer) const
{
    const std::size_t bytes = std::size_t(tile_pixel_count_) * sizeof(film_pixel_t);
    auto* pixels = static_cast<film_pixel_t*>(pool.pool.allocate(bytes));
    if (!pixels)
        throw memory_allocation_failed();
    std::memset(static_cast<void*>(pixels), 0, bytes);
    tile.buffers()[buffer] = pixels;
    return pixels;
}

template <class PixelsOf>
void image_film_imp_t::add_contributions(float dx, float dy, float weight, bool splat,
                                         const film_contribution_t* contributions,
                                         std::uint32_t count, std::size_t slot, std::int32_t x0, std::int32_t x1,
                                         std::int32_t y0, std::int32_t y1, std::int32_t origin_x,
                                         std::int32_t origin_y, std::int64_t stride, PixelsOf&& pixels_of)
{
    for (const auto& record : filter_records_)
        record->scratch[slot].x_weights = nullptr;
    const std::size_t output_count = outputs_.size();
    for (std::uint32_t n = 0; n < count; ++n) {
        const film_contribution_t& c = contributions[n];
        if (static_cast<std::uint32_t>(c.output) >= output_count)
            continue;
        filter_record_t& record = *output_filters_[std::size_t(c.output)];
        filter_scratch_t& scratch = record.scratch[slot];
        // the footprint and weights depend on the record alone: computed for its first output only
        if (!scratch.x_weights) {
            std::int32_t first_column, last_column, first_row, last_row;
            scratch.empty = !footprint(dx, record.half_extent[0], x0, x1, first_column, last_column) ||
                            !footprint(dy, record.half_extent[1], y0, y1, first_row, last_row);
            if (scratch.empty) {
                // any non-null mark: the weights are never read for an empty footprint
                scratch.x_weights = scratch.buffer;
                continue;
            }
            last_column = std::min(last_column, first_column + record.max_columns - 1);
            last_row = std::min(last_row, first_row + record.max_rows - 1);
            scratch.first_column = first_column;
            scratch.last_column = last_column;
            scratch.first_row = first_row;
            scratch.last_row = last_row;
            record.filter->span_weights(sml::int2{{first_column, first_row}}, sml::int2{{last_column, last_row}},
                                        sml::float2{{dx, dy}}, scratch.buffer, &scratch.x_weights,
                                        &scratch.y_weights);
        } else if (scratch.empty) {
            continue;
        }
        const std::int32_t first_column = scratch.first_column, last_column = scratch.last_column;
        const std::int32_t first_row = scratch.first_row, last_row = scratch.last_row;
        const float* x_weights = scratch.x_weights;
        const float* y_weights = scratch.y_weights;
        // a splat layer's sample adds its whole value, however much the filter's weights add up to
        const float largest = std::max(std::max(std::fabs(c.x), std::fabs(c.y)), std::fabs(c.z));
        const float held = largest > max_film_value ? max_film_value / largest : 1.0f;
        const __m128 value = _mm_mul_ps(_mm_setr_ps(c.x * held, c.y * held, c.z * held, 1.0f),
                                        _mm_set1_ps(splat ? record.splat_normalisation : 1.0f));
        film_pixel_t* pixels = pixels_of(c.output);
        if (first_column == last_column && first_row == last_row) {
            // one pixel (a box filter of a pixel): the same products as the loops below
            const __m128 row_value = _mm_mul_ps(_mm_set1_ps(weight * y_weights[0]), value);
            float* pixel = &pixels[std::int64_t{first_row - origin_y} * stride + (first_column - origin_x)].x;
            _mm_store_ps(pixel, _mm_add_ps(_mm_load_ps(pixel), _mm_mul_ps(_mm_set1_ps(x_weights[0]), row_value)));
            continue;
        }
        const std::int32_t columns = last_column - first_column + 1;
        for (std::int32_t y = first_row; y <= last_row; ++y) {
            const __m128 row_value = _mm_mul_ps(_mm_set1_ps(weight * y_weights[y - first_row]), value);
            float* pixel = &pixels[std::int64_t{y - origin_y} * stride + (first_column - origin_x)].x;
            for (std::int32_t i = 0; i < columns; ++i, pixel += 4)
                _mm_store_ps(pixel, _mm_add_ps(_mm_load_ps(pixel), _mm_mul_ps(_mm_set1_ps(x_weights[i]), row_value)));
        }
    }
}

void image_film_imp_t::add_to_tile(sample_pool_t& pool, tile_t& tile, const film_sample_t& sample, float weight,
                                   std::uint32_t count, std::size_t slot, std::int32_t row, std::int32_t column)
{
    // summed here at once, with the weights the splat would have computed for this bucket
    ++tile.samples;
    const std::int32_t width = resolution_[0], height = resolution_[1];
    const std::int32_t bucket_width = bucket_size_[0], bucket_height = bucket_size_[1];
    const std::int32_t x0 = column * bucket_width, y0 = row * bucket_height;
    const std::int32_t x1 = std::min(x0 + bucket_width, width) - 1;
    const std::int32_t y1 = std::min(y0 + bucket_height, height) - 1;
    const std::size_t buffer_base = std::size_t(sample.layer);
    const std::size_t layer_count = layers_.size();
    add_contributions(sample.raster_x - 0.5f, sample.raster_y - 0.5f, weight,
                      layers_[std::size_t(sample.layer)].kind != film_layer_weight_normalised, sample.contributions, count,
                      slot, x0, x1, y0, y1, x0, y0, bucket_width, [&](std::int32_t output) {
                          return tile_pixels(pool, tile, std::size_t(output) * layer_count + buffer_base);
                      });
}

void image_film_imp_t::add_samples(std::uint64_t thread_index, film_sample_t* const* samples, void*,
                                   float weight_scale)
{
    if (thread_index >= pools_.size())
        throw std::out_of_range("image film: thread index " + std::to_string(thread_index) +
                                " is not below the thread count given to init");
    if (!samples)
        return;
    sample_pool_t& pool = *pools_[thread_index];
    bucket_list_t* const lists = bucket_lists_.get() + thread_index * list_stride_;
    const std::size_t slot = thread_count_ + thread_index;
    const float half_x = 0.5f * max_extent_[0];
    const float half_y = 0.5f * max_extent_[1];
    const std::int32_t width = resolution_[0], height = resolution_[1];
    const std::int32_t bucket_width = bucket_size_[0], bucket_height = bucket_size_[1];
    const std::uint32_t layer_count = static_cast<std::uint32_t>(layers_.size());
    const bool tiles = tile_pixel_count_ > 0;
    // a list of an earlier pass starts over when this pass first reaches it
    const auto list_at = [&](std::int32_t row, std::int32_t column) -> bucket_list_t& {
        bucket_list_t& list = lists[std::size_t(row) * std::size_t(buckets_across_) + std::size_t(column)];
        if (list.generation != generation_)
            list = bucket_list_t{nullptr, nullptr, nullptr, generation_, 0};
        return list;
    };
    for (const film_sample_t* s = *samples; s; s = s->next) {
        // The buckets that hold a pixel the widest filter can reach; a sample placed nowhere (outside the
        // image, or not at a number) reaches none.
        std::int32_t first_column, last_column, first_row, last_row;
        if (!footprint(s->raster_x - 0.5f, half_x, 0, width - 1, first_column, last_column) ||
            !footprint(s->raster_y - 0.5f, half_y, 0, height - 1, first_row, last_row))
            continue;
        // a layer the film does not have: nothing to add the sample to
        if (static_cast<std::uint32_t>(s->layer) >= layer_count)
            continue;
        // a count below 0, or contributions that are not there, are read as none
        const std::int32_t count = s->contributions ? std::max(s->contribution_count, 0) : 0;
        if (count > max_contributions)
            throw std::length_error("image film: a sample carries more than " + std::to_string(max_contributions) +
                                    " contributions");
        const float weight = s->weight * weight_scale;

        // a footprint of one pixel across or down (a small filter) lies in one bucket column or row
        const std::int32_t c0 = first_column / bucket_width;
        const std::int32_t c1 = last_column == first_column ? c0 : last_column / bucket_width;
        const std::int32_t r0 = first_row / bucket_height;
        const std::int32_t r1 = last_row == first_row ? r0 : last_row / bucket_height;

        // The bucket of the sample's own pixel gets this thread's tile once the thread has put enough
        // samples there in this pass.
        if (tiles && s->raster_x >= 0.0f && s->raster_x < static_cast<float>(width) && s->raster_y >= 0.0f &&
            s->raster_y < static_cast<float>(height)) {
            const std::int32_t x = static_cast<std::int32_t>(s->raster_x), y = static_cast<std::int32_t>(s->raster_y);
            bucket_list_t& home = list_at(y == first_row ? r0 : y / bucket_height,
                                          x == first_column ? c0 : x / bucket_width);
            if (!home.tile && ++home.home_samples >= tile_threshold)
                home.tile = make_tile(pool);
        }

        const std::size_t copy_bytes = sizeof(filed_sample_t) + std::size_t(count) * sizeof(film_contribution_t);
        for (std::int32_t row = r0; row <= r1; ++row)
            for (std::int32_t column = c0; column <= c1; ++column) {
                bucket_list_t& list = list_at(row, column);
                if (list.tile) {
                    add_to_tile(pool, *list.tile, *s, weight, static_cast<std::uint32_t>(count), slot, row, column);
                    continue;
                }
                auto* copy = static_cast<filed_sample_t*>(cut(pool.pool, pool.cursor, pool.end, copy_bytes));
                *copy = filed_sample_t{s->raster_x,
                                       s->raster_y,
                                       weight,
                                       static_cast<std::uint16_t>(s->layer),
                                       static_cast<std::uint16_t>(count),
                                       nullptr};
                // a few 16-byte records: copied in place, without a call
                const auto* from = reinterpret_cast<const float*>(s->contributions);
                auto* to = reinterpret_cast<float*>(copy + 1);
                for (std::int32_t n = 0; n < count; ++n)
                    _mm_storeu_ps(to + 4 * n, _mm_loadu_ps(from + 4 * n));
                if (list.first)
                    list.last->next = copy;
                else
                    list.first = copy;
                list.last = copy;
            }
    }
}

void image_film_imp_t::splat(std::int32_t, float scale, const std::atomic<std::int64_t>* stop_request)
{
    std::lock_guard<film_lock_t> guard(lock_);
    bucket_counter_->store(0);
    splat_scale_ = scale;
    splat_rest(stop_request);
}

bool image_film_imp_t::finish_splat(const std::atomic<std::int64_t>* stop_request)
{
    std::lock_guard<film_lock_t> guard(lock_);
    if (splat_state_ == splat_state::cut)
        splat_rest(stop_request);
    return splat_state_ == splat_state::whole;
}

void image_film_imp_t::splat_rest(const std::atomic<std::int64_t>* stop_request)
{
    stop_request_ = stop_request;
    // a claim taken is splatted whole: once the claims cover every bucket, so do the splatted buckets
    const auto taken_whole = [this] { return bucket_counter_->load() * buckets_per_claim >= bucket_count_; };
    if (taken_whole()) {
        splat_state_ = splat_state::whole;
        return;
    }
    // a splat that failed part way cannot tell which buckets it reached: nothing is left to go on with
    splat_state_ = splat_state::none;
    // one task per scheduler thread, and never more than the scratch entries that init made
    const std::uint64_t concurrency = static_cast<std::uint64_t>(std::max(tbb::this_task_arena::max_concurrency(), 1));
    const std::size_t tasks = static_cast<std::size_t>(std::min(concurrency, thread_count_));
    tbb::task_group group;
    try {
        for (std::size_t task = 0; task < tasks; ++task)
            group.run([this, task] { splat_buckets(task); });
    } catch (...) {
        group.cancel();
        group.wait();
        throw;
    }
    group.wait();
    splat_state_ = taken_whole() ? splat_state::whole : splat_state::cut;
}

void image_film_imp_t::splat_buckets(std::size_t task)
{
    for (;;) {
        // pass 0 always runs to the end: it clears the image
        if (stop_request_ && stop_request_->load(std::memory_order_relaxed) > 0 && pass_index_ > 0)
            return;
        if (tbb::is_current_task_group_canceling())
            return;
        // a few neighbouring buckets per claim: fewer trips to the shared counter, and neighbours share
        // the cache lines of their lists
        const std::int64_t first = bucket_counter_->fetch_add(1, std::memory_order_relaxed) * buckets_per_claim;
        if (first >= bucket_count_)
            return;
        const std::int64_t last = std::min<std::int64_t>(first + buckets_per_claim, bucket_count_);
        for (std::int64_t bucket = first; bucket < last; ++bucket)
            splat_bucket(task, bucket);
    }
}

void image_film_imp_t::splat_tile(const tile_t& tile, std::int32_t x0, std::int32_t x1, std::int32_t y0,
                                   std::int32_t y1)
{
    const std::int32_t width = resolution_[0];
    const std::int32_t bucket_width = bucket_size_[0];
    const std::size_t layer_count = layers_.size();
    const std::size_t buffers = outputs_.size() * layer_count;
    for (std::size_t b = 0; b < buffers; ++b) {
        const film_pixel_t* from = tile.buffers()[b];
        if (!from)
            continue;
        film_pixel_t* to = outputs_[b / layer_count].buffers[b % layer_count].get();
        for (std::int32_t y = y0; y <= y1; ++y) {
            const float* source = &from[std::int64_t{y - y0} * bucket_width].x;
            float* pixel = &to[std::int64_t{y} * width + x0].x;
            for (std::int32_t x = x0; x <= x1; ++x, pixel += 4, source += 4)
                _mm_store_ps(pixel, _mm_add_ps(_mm_load_ps(pixel), _mm_load_ps(source)));
        }
    }
}

void image_film_imp_t::splat_bucket(std::size_t task, std::int64_t bucket)
{
    const std::int32_t width = resolution_[0];
    const std::int32_t column = static_cast<std::int32_t>(bucket % buckets_across_);
    const std::int32_t row = static_cast<std::int32_t>(bucket / buckets_across_);
    const std::int32_t x0 = column * bucket_size_[0];
    const std::int32_t x1 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x0} + bucket_size_[0], width)) - 1;
    const std::int32_t y0 = row * bucket_size_[1];
    const std::int32_t y1 =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{y0} + bucket_size_[1], resolution_[1])) - 1;

    if (pass_index_ == 0)
        for (const film_output_t& output : outputs_)
            for (const auto& buffer : output.buffers)
                for (std::int32_t y = y0; y <= y1; ++y)
                    std::memset(static_cast<void*>(buffer.get() + std::int64_t{y} * width + x0), 0,
                                std::size_t(x1 - x0 + 1) * sizeof(film_pixel_t));

    for (std::uint64_t k = 0; k < thread_count_; ++k) {
        const bucket_list_t& list = bucket_lists_[k * list_stride_ + std::size_t(bucket)];
        if (const tile_t* tile = tile_of(list))
            splat_tile(*tile, x0, x1, y0, y1);
        for (const filed_sample_t* s = first_of(list); s; s = s->next) {
            const std::int32_t layer = s->layer;
            add_contributions(s->raster_x - 0.5f, s->raster_y - 0.5f, s->weight,
                              layers_[std::size_t(layer)].kind != film_layer_weight_normalised, s->contributions(),
                              s->contribution_count, task, x0, x1, y0, y1, 0, 0, width, [&](std::int32_t output) {
                                  return outputs_[std::size_t(output)].buffers[std::size_t(layer)].get();
                              });
        }
    }
}

} // namespace quorvel
