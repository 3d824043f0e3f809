// ImageFilm's node side, its lock and its set-up: the checks on init's arguments, the outputs and their
// buffers, the shared filter records, the per-thread pools and the bucket grid.
#include "core/cameras/film_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/framework/lock_order.h"

namespace quorvel {

// --- lock ---

void film_lock_t::lock()
{
    // Noted before blocking, and on nested calls too: each lock() makes one entry and each
    // successful unlock() takes one back, so the two stay paired.
    lock_order::taken(lock_order::film, this);
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(mutex_);
    // A thread that already holds the lock only raises the count; without this branch it would
    // wait below for itself and never wake.
    if (count_ > 0 && owner_ == self) {
        ++count_;
        return;
    }
    // The film counts as held while count_ is above 0, not while mutex_ is locked. mutex_ guards
    // only owner_ and count_ for a moment, and the wait gives it up so that the holder can get in
    // to unlock.
    released_.wait(guard, [this] { return count_ == 0; });
    owner_ = self;
    count_ = 1;
}

void film_lock_t::unlock()
{
    std::unique_lock<std::mutex> guard(mutex_);
    // Checked before anything changes, so a wrong call throws and leaves the real holder's count
    // and ownership intact.
    if (count_ == 0 || owner_ != std::this_thread::get_id())
        throw std::logic_error("the film lock is released by a thread that does not hold it");
    lock_order::released(lock_order::film, this);
    if (--count_ > 0)
        return;
    owner_ = std::thread::id();
    // mutex_ is freed first so that the woken thread does not run straight into it. Waking one
    // waiter is enough, since only one can take the lock.
    guard.unlock();
    released_.notify_one();
}

// --- node ---

image_film_imp_t::image_film_imp_t(iface::i_unknown_t* controller) : node_t(controller)
{
    srgb_color_space_init(color_space_);
}

image_film_imp_t::~image_film_imp_t() = default;

const node_class_data_t& image_film_imp_t::class_data()
{
    // metadata: only an empty "plug_info"
    static const node_class_data_t data(node_class_description_t{
        clsids::ImageFilm,
        node_class_info(clsids::ImageFilm, {api::iids::i_node1_t, api::iids::i_film_t, iids::i_film_t,
                                            api::iids::i_framebuffer_debug_info_t, iface::i_serializable_t::iid})});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<image_film_t>());

// --- set-up ---

struct image_film_imp_t::setup_t {
    // init builds the new film in this struct and swaps it in at the end. If init throws before
    // that, the half-built parts are freed from here and the film keeps its old state.
    std::vector<film_layer_t> layers;
    std::vector<film_output_t> outputs;
    std::vector<std::unique_ptr<filter_record_t>> records;
    // One entry per output, in output order, pointing into records without owning. Outputs with
    // equivalent filters hold the same pointer.
    std::vector<filter_record_t*> output_filters;
    sml::float2 max_extent{{0.0f, 0.0f}};
    std::int32_t buckets_across = 0;
    std::int32_t buckets_down = 0;
    aligned_array_t<bucket_list_t> bucket_lists;
    std::size_t list_stride = 0;
    std::vector<std::unique_ptr<sample_pool_t>> pools;
};

namespace {

void require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::invalid_argument("image film: " + what);
}

// a x b + c, refused when it leaves 64 bits
std::uint64_t multiply_add(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    std::uint64_t product = 0, sum = 0;
    // The sum is only tried once the product is known to fit, so a wrapped value never reaches the
    // memory total.
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
        throw std::invalid_argument("image film: the film would not fit in memory");
    return sum;
}

// Next multiple of 64: 0 stays 0, 1 gives 64, 64 stays 64 and 65 gives 128.
std::uint64_t round_up_64(std::uint64_t bytes) { return (bytes + 63) & ~std::uint64_t{63}; }

} // namespace

// Finds the weight a sample spreads over the pixels on average, taken over an 8 x 8 grid of
// positions within one pixel, and returns its inverse. A filter whose weights sum to 2 at every
// position gives 0.5.
float splat_normalisation(const i_filter_t& filter)
{
    const sml::float2 extent = filter.extent();
    const sml::float2 half{{0.5f * extent[0], 0.5f * extent[1]}};
    // An interval of length e holds at most floor(e) + 1 integers, so this bound is never too
    // small: extent 4 gives 5, extent 1.5 gives 3.
    const std::int32_t max_columns = static_cast<std::int32_t>(std::ceil(extent[0])) + 1;
    const std::int32_t max_rows = static_cast<std::int32_t>(std::ceil(extent[1])) + 1;
    // The extra 64 floats cover the remainder lost in the division and keep the buffer non-empty
    // when the filter asks for no scratch.
    std::vector<float> scratch(filter.scratch_size() / sizeof(float) + 64);
    constexpr int steps = 8;
    double total = 0.0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j) {
            // Cell midpoints, from 0.0625 to 0.9375, so no position falls on a pixel edge.
            const sml::float2 d{{(static_cast<float>(i) + 0.5f) / steps, (static_cast<float>(j) + 0.5f) / steps}};
            // The integers within half an extent of the position. With extent 4 and d = 0.0625, c0
            // = ceil(-1.9375) = -1 and c1 = floor(2.0625) = 2, four columns.
            const std::int32_t c0 = static_cast<std::int32_t>(std::ceil(d[0] - half[0]));
            const std::int32_t r0 = static_cast<std::int32_t>(std::ceil(d[1] - half[1]));
            const std::int32_t c1 = std::min(static_cast<std::int32_t>(std::floor(d[0] + half[0])), c0 + max_columns - 1);
            const std::int32_t r1 = std::min(static_cast<std::int32_t>(std::floor(d[1] + half[1])), r0 + max_rows - 1);
            // A filter narrower than a pixel can miss every integer: extent 0.5 at d = 0.4375
            // gives c0 = 1 and c1 = 0. Such a position adds nothing but still counts among the 64
            // of the mean.
            if (c1 < c0 || r1 < r0)
                continue;
            float* x_weights = nullptr;
            float* y_weights = nullptr;
            filter.span_weights(sml::int2{{c0, r0}}, sml::int2{{c1, r1}}, d, scratch.data(), &x_weights, &y_weights);
            double x_sum = 0.0, y_sum = 0.0;
            for (std::int32_t c = 0; c <= c1 - c0; ++c)
                x_sum += x_weights[c];
            for (std::int32_t r = 0; r <= r1 - r0; ++r)
                y_sum += y_weights[r];
            // A pixel's weight is its column weight times its row weight, so the sum over the
            // rectangle is the product of the two sums.
            total += x_sum * y_sum;
        }
    const double mean = total / (steps * steps);
    // A mean that is zero, negative or NaN has no usable inverse; 1 then leaves values unscaled.
    return mean > 0.0 && std::isfinite(1.0 / mean) ? static_cast<float>(1.0 / mean) : 1.0f;
}

// Checks the arguments and the total size, builds everything in a local setup_t without the lock,
// then takes the lock only to swap the result in. Pools, lists and buffers of the previous film
// are replaced, so samples added earlier are gone.
void image_film_imp_t::init(const sml::int2& resolution, const sml::int2& bucket_size, std::uint64_t thread_count,
                            const std::vector<i_filter_t*>& output_filters, const std::vector<film_layer_t>& layers)
{
    const std::int32_t width = resolution[0];
    const std::int32_t height = resolution[1];
    require(width >= 0 && height >= 0 && width <= max_film_dimension && height <= max_film_dimension,
            "the resolution " + std::to_string(width) + " x " + std::to_string(height) + " is outside 0.." +
                std::to_string(max_film_dimension));
    require(bucket_size[0] >= 1 && bucket_size[1] >= 1, "the bucket size must be at least 1 x 1");
    require(thread_count >= 1 && thread_count <= max_film_threads,
            "the thread count must lie in 1.." + std::to_string(max_film_threads));
    require(layers.size() <= max_film_layers, "more than " + std::to_string(max_film_layers) + " layers");

    setup_t setup;
    setup.layers = layers;
    // Rounds up so that a partial bucket at the edge counts: 1080 rows in buckets of 16 give 68,
    // the last one half filled. The sum is done in 64 bits because a huge bucket size could
    // overflow 32.
    setup.buckets_across = static_cast<std::int32_t>((std::int64_t{width} + bucket_size[0] - 1) / bucket_size[0]);
    setup.buckets_down = static_cast<std::int32_t>((std::int64_t{height} + bucket_size[1] - 1) / bucket_size[1]);
    const std::uint64_t bucket_count = std::uint64_t(setup.buckets_across) * std::uint64_t(setup.buckets_down);

    // what the film will hold, checked before anything is allocated
    const std::uint64_t pixel_bytes = std::uint64_t(width) * std::uint64_t(height) * sizeof(film_pixel_t);
    // The inner call counts the buffers, one for each pair of layer and output; the outer one
    // multiplies by the bytes of a buffer.
    std::uint64_t total = multiply_add(pixel_bytes, multiply_add(layers.size(), output_filters.size(), 0), 0);
    // each thread's lists fill whole cache lines
    const std::uint64_t list_stride = (bucket_count + 1) & ~std::uint64_t{1};
    // The stride is the bucket count rounded up to even: 5 becomes 6, 8160 stays.
    total = multiply_add(list_stride, thread_count * sizeof(bucket_list_t), total);
    total = multiply_add(thread_count, sizeof(sample_pool_t), total);
    // Scratch is counted for each output, although equivalent filters share it later, so the total
    // can exceed what is allocated but does not fall short of it. A NaN extent fails both
    // comparisons and is refused.
    for (i_filter_t* filter : output_filters) {
        require(filter != nullptr, "an output has no filter");
        const sml::float2 extent = filter->extent();
        for (int axis = 0; axis < 2; ++axis)
            require(extent[axis] >= 0.0f && extent[axis] <= max_filter_extent,
                    "a filter's extent is not a size from 0 to " + std::to_string(max_filter_extent));
        // scratch for the splat tasks and for the adding threads
        total = multiply_add(2 * thread_count, round_up_64(filter->scratch_size()), total);
    }
    // The allocation sizes below are multiplied without overflow checks; they rely on having
    // passed this limit.
    require(total <= max_film_bytes, "the film would take " + std::to_string(total) + " bytes, more than " +
                                         std::to_string(max_film_bytes));

    for (i_filter_t* filter : output_filters) {
        film_output_t output;
        output.filter = iface::iptr<i_filter_t>(filter);
        output.buffers.reserve(layers.size());
        const std::size_t pixels = std::size_t(width) * std::size_t(height);
        for (std::size_t layer = 0; layer < layers.size(); ++layer) {
            aligned_array_t<film_pixel_t> buffer(
                static_cast<film_pixel_t*>(aligned_allocate(pixels * sizeof(film_pixel_t))));
            std::memset(static_cast<void*>(buffer.get()), 0, pixels * sizeof(film_pixel_t));
            output.buffers.push_back(std::move(buffer));
        }
        setup.outputs.push_back(std::move(output));

        // equivalent filters give the same weights: their outputs share one record
        filter_record_t* record = nullptr;
        // Filters match when neither orders before the other, so the same pointer given twice, as
        // for a beauty and an alpha output, finds the first one's record.
        for (const auto& known : setup.records)
            if (!known->filter->less(filter) && !filter->less(known->filter.get())) {
                record = known.get();
                break;
            }
        if (!record) {
            auto made = std::make_unique<filter_record_t>();
            made->filter = iface::iptr<i_filter_t>(filter);
            const sml::float2 extent = filter->extent();
            made->half_extent = sml::float2{{0.5f * extent[0], 0.5f * extent[1]}};
            // Must stay the same bound as in splat_normalisation, as the scratch check below is
            // based on it.
            made->max_columns = static_cast<std::int32_t>(std::ceil(extent[0])) + 1;
            made->max_rows = static_cast<std::int32_t>(std::ceil(extent[1])) + 1;
            const std::uint64_t scratch_bytes = filter->scratch_size();
            // the film asks for at most max_columns + max_rows entries
            require(scratch_bytes >= std::uint64_t(made->max_columns + made->max_rows) * sizeof(float),
                    "a filter's scratch size is too small for its extent");
            const std::uint64_t slot = round_up_64(scratch_bytes);
            // One block cut into 2 x thread_count slots. The scratch entries point into it, so it
            // has to live as long as they do.
            made->scratch_storage.reset(static_cast<float*>(aligned_allocate(slot * 2 * thread_count)));
            made->scratch.resize(2 * thread_count);
            for (std::uint64_t t = 0; t < 2 * thread_count; ++t)
                made->scratch[t] = filter_scratch_t{made->scratch_storage.get() + t * (slot / sizeof(float)), nullptr,
                                                    nullptr};
            made->splat_normalisation = splat_normalisation(*filter);
            // Largest extent per axis, taken separately: filters of 4 x 1 and 1 x 3 give 4 x 3.
            for (int axis = 0; axis < 2; ++axis)
                setup.max_extent[axis] = std::max(setup.max_extent[axis], extent[axis]);
            // The record itself stays put when the vector grows or is swapped, which keeps the
            // pointers in output_filters valid.
            setup.records.push_back(std::move(made));
            record = setup.records.back().get();
        }
        setup.output_filters.push_back(record);
    }

    setup.pools.reserve(thread_count);
    for (std::uint64_t t = 0; t < thread_count; ++t)
        setup.pools.push_back(std::make_unique<sample_pool_t>());
    setup.list_stride = list_stride;
    const std::size_t list_bytes = list_stride * thread_count * sizeof(bucket_list_t);
    setup.bucket_lists.reset(static_cast<bucket_list_t*>(aligned_allocate(list_bytes)));
    std::memset(static_cast<void*>(setup.bucket_lists.get()), 0, list_bytes);

    // the film's lists never point into pools other than its own: every list starts empty
    std::lock_guard<film_lock_t> guard(lock_);
    // From here setup receives the old film's containers. It was declared before the guard, so it
    // is destroyed after it, and the old memory is freed once the lock is released.
    resolution_ = resolution;
    bucket_size_ = bucket_size;
    buckets_across_ = setup.buckets_across;
    buckets_down_ = setup.buckets_down;
    bucket_count_ = static_cast<std::int32_t>(bucket_count);
    thread_count_ = thread_count;
    layers_.swap(setup.layers);
    outputs_.swap(setup.outputs);
    filter_records_.swap(setup.records);
    output_filters_.swap(setup.output_filters);
    max_extent_ = setup.max_extent;
    bucket_lists_.swap(setup.bucket_lists);
    list_stride_ = setup.list_stride;
    pools_.swap(setup.pools);
    pass_index_ = 0;
    splat_state_ = splat_state::none;
    // The lists were just zeroed, so starting at 1 makes them all read as belonging to no current
    // pass.
    generation_ = 1;
    const std::int64_t bucket_pixels = std::int64_t{bucket_size[0]} * bucket_size[1];
    const std::uint64_t buffer_count = std::uint64_t(outputs_.size()) * layers_.size();
    // Zero when a bucket has too many pixels, or when there are no buffers or too many of them;
    // otherwise the pixels of a whole bucket, 256 for 16 x 16.
    tile_pixel_count_ =
        bucket_pixels <= max_tile_pixels && buffer_count >= 1 && buffer_count <= max_tile_buffers ? bucket_pixels : 0;
}

// Drops the samples of the previous pass by resetting the pools and moving to a new generation,
// without visiting each list. It takes no lock and reclaims memory that lists point into, so no
// thread may be adding or splatting meanwhile.
void image_film_imp_t::begin_pass(std::int32_t pass_index)
{
    pass_index_ = pass_index;
    splat_state_ = splat_state::none;
    for (const auto& pool : pools_) {
        pool->pool.reset();
        // These pointed into memory the reset has just taken back.
        pool->cursor = pool->end = nullptr;
    }
    // every list of the earlier generation now reads as empty; when the count wraps, the lists are
    // emptied by hand, so that none of them reads as current again
    if (++generation_ == 0 && bucket_lists_) {
        std::memset(static_cast<void*>(bucket_lists_.get()), 0, list_stride_ * thread_count_ * sizeof(bucket_list_t));
    }
    // 0 is what zeroed lists carry, so it is skipped as a current generation.
    if (generation_ == 0)
        generation_ = 1;
}

// Walks the bucket's list in every thread's block, so the cost grows with the number of samples. A
// bucket outside the grid counts as 0.
std::size_t image_film_imp_t::filed_count(std::int32_t column, std::int32_t row) const
{
    if (column < 0 || row < 0 || column >= buckets_across_ || row >= buckets_down_)
        return 0;
    // Buckets are numbered row by row: column 3 of row 2 in a grid 120 across is 243. Thread t's
    // list for it lies t strides further on.
    const std::size_t bucket = std::size_t(row) * std::size_t(buckets_across_) + std::size_t(column);
    std::size_t count = 0;
    for (std::uint64_t t = 0; t < thread_count_; ++t)
        for (const filed_sample_t* s = first_of(bucket_lists_[t * list_stride_ + bucket]); s; s = s->next)
            ++count;
    return count;
}

// Counts the samples summed into tiles, which filed_count does not see as list entries. Each tile
// keeps its own count, so nothing is walked, and a thread without a tile for the bucket adds
// nothing.
std::size_t image_film_imp_t::tiled_count(std::int32_t column, std::int32_t row) const
{
    if (column < 0 || row < 0 || column >= buckets_across_ || row >= buckets_down_)
        return 0;
    const std::size_t bucket = std::size_t(row) * std::size_t(buckets_across_) + std::size_t(column);
    std::size_t count = 0;
    for (std::uint64_t t = 0; t < thread_count_; ++t)
        if (const tile_t* tile = tile_of(bucket_lists_[t * list_stride_ + bucket]))
            count += tile->samples;
    return count;
}

} // namespace quorvel
