// ImageFilm: the node class that holds a render's pixel buffers, one per output and sample layer, and
// fills them from the samples of every worker: filed per bucket and thread without locks, or summed at
// once into a worker's own tile of the bucket where that worker adds many samples, splatted bucket by
// bucket in parallel tasks, read out under a recursive lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/api/film.h"
#include "core/cameras/film.h"
#include "core/framework/allocation.h"
#include "core/framework/memory_pool.h"
#include "core/values/color_space_record.h"

namespace quorvel {

// A recursive lock that knows its owner, so that a release by a thread that does not hold it is an error
// rather than undefined behaviour.
class film_lock_t {
public:
    void lock();
    // std::logic_error when the calling thread does not hold the lock.
    void unlock();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    std::uint64_t count_ = 0;
};

// What init accepts: larger images, thread counts or totals are refused rather than allocated.
constexpr std::int32_t max_film_dimension = 65536;
constexpr std::uint64_t max_film_threads = 1024;
constexpr std::uint64_t max_film_bytes = std::uint64_t{8} << 30;
constexpr std::size_t max_film_layers = 65535;

// The largest magnitude a contribution's X, Y or Z and a pixel's read-out value take. A larger contribution
// (a finite product of huge plug values) is scaled down to it, its colour kept, so that no pixel's sums can
// overflow into infinities, whose differences are NaN, however many samples they take; a read-out value
// beyond it (a sum over a weight sum near 0) is held to it.
constexpr float max_film_value = 1e20f;

// 1 / the mean, over places within a pixel, of the total weight the film's spans of `filter` give one
// sample: splat-layer samples are scaled by it, so that each adds its whole value to the image.
float splat_normalisation(const i_filter_t& filter);

class image_film_imp_t final : public node_t<image_film_imp_t, i_film_t, api::i_framebuffer_debug_info_t> {
public:
    explicit image_film_imp_t(iface::i_unknown_t* controller);
    ~image_film_imp_t() override;
    static const node_class_data_t& class_data();

    void init(const sml::int2& resolution, const sml::int2& bucket_size, std::uint64_t thread_count,
              const std::vector<i_filter_t*>& output_filters, const std::vector<film_layer_t>& layers) override;
    void begin_pass(std::int32_t pass_index) override;
    void splat(std::int32_t thread_count, float scale, const std::atomic<std::int64_t>* stop_request) override;
    bool finish_splat(const std::atomic<std::int64_t>* stop_request) override;
    void lock() override { lock_.lock(); }
    void read_rgba(std::int32_t color_output, bool invert_color, std::int32_t alpha_output, bool invert_alpha,
                   const sml::int2& first, const sml::int2& last, std::int32_t row_stride,
                   float* destination) const override;
    void read_rgb(std::int32_t output, bool invert, const sml::int2& first, const sml::int2& last,
                  std::int32_t row_stride, float* destination) const override;
    void read_gray(std::int32_t output, bool invert, const sml::int2& first, const sml::int2& last,
                   std::int32_t row_stride, float* destination) const override;
    void unlock() override { lock_.unlock(); }
    void add_samples(std::uint64_t thread_index, film_sample_t* const* samples, void* context,
                     float weight_scale) override;
    sml::int2 resolution() const override { return resolution_; }

    void debug_slot_0() override {}
    void debug_slot_1() override {}

    // What every task of a splat writes, on lines of its own.
    std::vector<member_place_t> own_line_members() const
    {
        return {place_of("the film's bucket counter", bucket_counter_)};
    }
    // The bucket grid of the last init: buckets across and down.
    sml::int2 bucket_grid() const { return sml::int2{{buckets_across_, buckets_down_}}; }
    // The number of filter records: one per class of equivalent filters.
    std::size_t filter_record_count() const { return filter_records_.size(); }
    // The number of copies filed into bucket (column, row) in the current pass, over every thread.
    std::size_t filed_count(std::int32_t column, std::int32_t row) const;
    // The number of samples summed into the threads' tiles of bucket (column, row) in the current pass.
    std::size_t tiled_count(std::int32_t column, std::int32_t row) const;

    // A thread's samples go into its own tile of a bucket once this many of them lay in that bucket's
    // pixels in one pass: below it a tile would cost more than the copies it saves (light splats
    // scattered over the image stay copies).
    static constexpr std::uint32_t tile_threshold = 32;
    // Tiles are used while a bucket holds at most this many pixels and the film at most this many
    // buffers (outputs x layers), so that a tile and its table fit a pool block.
    static constexpr std::int64_t max_tile_pixels = 1024;
    static constexpr std::uint64_t max_tile_buffers = 256;

private:
    struct aligned_deleter_t {
        void operator()(void* p) const noexcept { aligned_free(p); }
    };
    template <class T>
    using aligned_array_t = std::unique_ptr<T[], aligned_deleter_t>;

    struct film_output_t {
        iface::iptr<i_filter_t> filter;
        // one buffer per layer, width x height pixels in rows
        std::vector<aligned_array_t<film_pixel_t>> buffers;
    };

    // One splat task's weights for the current sample; x_weights is null while not computed. With them,
    // the pixels they cover (empty: the sample reaches none of this record's pixels here), which every
    // output of the record shares.
    struct alignas(64) filter_scratch_t {
        float* buffer;
        float* x_weights;
        float* y_weights;
        std::int32_t first_column = 0, last_column = -1, first_row = 0, last_row = -1;
        bool empty = true;
    };

    // One group of equivalent filters: outputs that share it share the weights of every sample. Scratch
    // entries 0..thread count - 1 belong to the splat tasks, the next thread count to the adding threads.
    struct filter_record_t {
        iface::iptr<i_filter_t> filter;
        sml::float2 half_extent;
        // the longest spans the scratch has room for: ceil(extent) + 1
        std::int32_t max_columns;
        std::int32_t max_rows;
        // 1 / the sum of the weights a sample spreads, averaged over its place within a pixel: what makes a
        // splat-layer sample add its whole value to the image whatever the filter's integral
        float splat_normalisation = 1.0f;
        aligned_array_t<float> scratch_storage;
        std::vector<filter_scratch_t> scratch;
    };

    // The film's copy of a sample in one bucket, its contributions right behind it: what the splat reads,
    // in 40 bytes for a sample of one contribution.
    struct filed_sample_t {
        float raster_x;
        float raster_y;
        float weight;
        std::uint16_t layer;
        std::uint16_t contribution_count;
        filed_sample_t* next;

        const film_contribution_t* contributions() const
        {
            return reinterpret_cast<const film_contribution_t*>(this + 1);
        }
    };
    static_assert(sizeof(filed_sample_t) == 24 && alignof(film_contribution_t) <= 8,
                  "contributions follow a filed copy at its 8-byte alignment");

    // A thread's own sums of the samples it added to one bucket in this pass, followed by its table: per
    // buffer (output o, layer l at o x layers + l) the bucket's pixels in rows of the bucket's width, null
    // until a sample reaches that buffer. Made in the thread's pool; the splat adds it to the image.
    struct tile_t {
        std::uint64_t samples;

        film_pixel_t** buffers() { return reinterpret_cast<film_pixel_t**>(this + 1); }
        film_pixel_t* const* buffers() const { return reinterpret_cast<film_pixel_t* const*>(this + 1); }
    };

    // One thread's samples in one bucket: the filed copies and the thread's tile. Each thread's lists lie
    // together, in a run of whole cache lines of its own, so that threads appending to one bucket never
    // write to a shared line. A list filed in an earlier pass (another generation) counts as empty, so
    // that a new pass need not touch every list.
    struct alignas(32) bucket_list_t {
        filed_sample_t* first;
        filed_sample_t* last;
        tile_t* tile;
        std::uint32_t generation;
        // samples of this thread at a pixel of the bucket, counted until the tile is made
        std::uint32_t home_samples;
    };
    static_assert(sizeof(bucket_list_t) == 32, "two lists to a cache line");

    // A thread's sample pool on a page of its own. Copies are cut from pieces of the pool one after
    // another, 8-byte aligned, so that they take no more room than they hold.
    struct alignas(4096) sample_pool_t {
        sys::memory_pool<65536> pool;
        char* cursor = nullptr;
        char* end = nullptr;
    };

    // Everything init rebuilds; made whole before it replaces the film's, so that a failure leaves the
    // film as it was.
    struct setup_t;

    // The first copy of a list in this pass; null for an empty list or one of an earlier pass.
    const filed_sample_t* first_of(const bucket_list_t& list) const
    {
        return list.generation == generation_ ? list.first : nullptr;
    }
    const tile_t* tile_of(const bucket_list_t& list) const
    {
        return list.generation == generation_ ? list.tile : nullptr;
    }
    // A new tile for the current pass, its buffers not yet made.
    tile_t* make_tile(sample_pool_t& pool) const;
    // The pixels of one buffer of a tile, made and zeroed on first use.
    film_pixel_t* tile_pixels(sample_pool_t& pool, tile_t& tile, std::size_t buffer) const
    {
        film_pixel_t* pixels = tile.buffers()[buffer];
        return pixels ? pixels : make_tile_pixels(pool, tile, buffer);
    }
    film_pixel_t* make_tile_pixels(sample_pool_t& pool, tile_t& tile, std::size_t buffer) const;
    // Adds a sample's contributions to the pixels x0..x1, y0..y1 (inclusive) of the buffers that
    // `pixels_of(output)` gives, each holding pixel (x, y) at (y - origin_y) x stride + x - origin_x. The
    // weights are computed once per filter record with scratch entry `slot`. Inlined into both callers,
    // which its call and the lambda's captures would otherwise slow by about a tenth of a sample's filing.
    template <class PixelsOf>
    [[gnu::always_inline]] inline void add_contributions(float dx, float dy, float weight, bool splat,
                                                         const film_contribution_t* contributions,
                                                         std::uint32_t count, std::size_t slot, std::int32_t x0,
                                                         std::int32_t x1, std::int32_t y0, std::int32_t y1,
                                                         std::int32_t origin_x, std::int32_t origin_y,
                                                         std::int64_t stride, PixelsOf&& pixels_of);
    // Sums one sample into this thread's tile of bucket (column, row).
    [[gnu::always_inline]] inline void add_to_tile(sample_pool_t& pool, tile_t& tile, const film_sample_t& sample,
                                                   float weight, std::uint32_t count, std::size_t slot,
                                                   std::int32_t row, std::int32_t column);
    // Splats the buckets of the claims not yet taken, until every claim is taken or the stop request ends it.
    void splat_rest(const std::atomic<std::int64_t>* stop_request);
    void splat_buckets(std::size_t task);
    void splat_bucket(std::size_t task, std::int64_t bucket);
    void splat_tile(const tile_t& tile, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);
    // One output's buffers and the layer kinds as a read-out walks them, looked up once per read.
    struct output_view_t;
    output_view_t view_of(std::int32_t output) const;

    film_lock_t lock_;
    sml::int2 resolution_{{0, 0}};
    sml::int2 bucket_size_{{1, 1}};
    std::int32_t buckets_across_ = 0;
    std::int32_t buckets_down_ = 0;
    std::int32_t bucket_count_ = 0;
    std::uint64_t thread_count_ = 0;
    std::vector<film_layer_t> layers_;
    std::vector<film_output_t> outputs_;
    // thread t's list of bucket b at t x list_stride_ + b, zeroed by init
    aligned_array_t<bucket_list_t> bucket_lists_;
    std::size_t list_stride_ = 0;
    std::vector<std::unique_ptr<sample_pool_t>> pools_;
    std::int32_t pass_index_ = 0;
    // the generation of the lists filed in this pass; lists made by init hold 0
    std::uint32_t generation_ = 1;
    // the pixels of a bucket when threads may sum into tiles, else 0
    std::int64_t tile_pixel_count_ = 0;
    float splat_scale_ = 1.0f;
    // how far the pass's splat got: none since begin_pass or init, ended by a stop request, or whole
    enum class splat_state { none, cut, whole };
    splat_state splat_state_ = splat_state::none;
    // the claims of buckets taken so far by the pass's splat, each splatted whole
    own_lines_t<std::atomic<std::int64_t>> bucket_counter_{0};
    const std::atomic<std::int64_t>* stop_request_ = nullptr;
    color_space_record_t color_space_;
    std::vector<std::unique_ptr<filter_record_t>> filter_records_;
    // per output, its record
    std::vector<filter_record_t*> output_filters_;
    sml::float2 max_extent_{{0.0f, 0.0f}};
};

// `image_film_t::create(outer, iid, out)`: the renderer makes its film this way.
class image_film_t final : public core_object_t<image_film_imp_t> {
public:
    using image_film_imp_t = quorvel::image_film_imp_t;
    using core_object_t::core_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<image_film_t>(outer, iid, out);
    }
};

} // namespace quorvel
