// Image regions: tile grid, parallel fill, conversions and the gamma power.
#include "core/imaging/image_region.h"

#include <emmintrin.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "core/framework/lock_order.h"

namespace quorvel {

// ---- update callbacks and rectangles -------------------------------------------------------------------

std::int32_t update_callback_table_t::add(api::i_output_t::update_callback_t callback)
{
    // The new callback gets the smallest free id, so ids are reused: with 0, 1 and 2 taken and 1
    // removed, the next add returns 1. A caller must not use an id again after removing it.
    std::lock_guard<lock_order::ranked_mutex_t> lock(mutex_);
    std::int32_t id = 0;
    while (callbacks_.count(id))
        ++id;
    callbacks_.emplace(id, std::move(callback));
    return id;
}

void update_callback_table_t::remove(std::int32_t id)
{
    // A negative id is accepted and ignored, as add never hands one out.
    if (id < 0)
        return;
    std::unique_lock<lock_order::ranked_mutex_t> lock(mutex_);
    callbacks_.erase(id);
    // a delivery that began later copied the table without it
    if (delivering_ != std::thread::id() && delivering_ != std::this_thread::get_id()) {
        // Waits for a delivery running on another thread, whose copy may still hold the removed
        // callback, so that the caller may destroy what the callback uses once this returns. A
        // callback that removes itself is on the delivering thread and skips the wait, which would
        // otherwise never end. The wait also ends when the delivery number has changed, since the
        // newer delivery's copy no longer has the entry; without that, back-to-back deliveries
        // could hold the caller up.
        const std::uint64_t running = deliveries_;
        lock_order::waiting_for_delivery(lock_order::output_delivery, &mutex_);
        delivery_ended_.wait(lock, [&] { return delivering_ == std::thread::id() || deliveries_ != running; });
    }
}

void update_callback_table_t::deliver(api::i_output_t::UpdateType kind, const boost::posix_time::ptime& time)
{
    std::unique_lock<lock_order::ranked_mutex_t> lock(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    // One thread delivers at a time and others queue here. The delivering thread itself passes, so
    // a callback may start a nested delivery.
    if (delivering_ != self && delivering_ != std::thread::id()) {
        lock_order::waiting_for_delivery(lock_order::output_delivery, &mutex_);
        delivery_ended_.wait(lock, [&] { return delivering_ == std::thread::id(); });
    }
    // a callback may change the table while it runs; this delivery goes on from the copy
    const auto copy = callbacks_;
    // Only the outermost delivery records the thread and takes a new number; nested ones just
    // raise the depth. The copy above is made first, so if it throws the state is still unchanged.
    if (depth_++ == 0) {
        delivering_ = self;
        ++deliveries_;
    }
    // The callbacks run without the mutex, so they can call add, remove or deliver on this table
    // without blocking on it.
    lock.unlock();
    // Undoes the bookkeeping in a destructor, so a throwing callback also ends the delivery and
    // wakes the waiting threads. Only the return to depth 0 frees the table for other threads.
    struct end_t {
        update_callback_table_t& table;
        ~end_t()
        {
            std::lock_guard<lock_order::ranked_mutex_t> hold(table.mutex_);
            if (--table.depth_ == 0) {
                table.delivering_ = std::thread::id();
                table.delivery_ended_.notify_all();
            }
        }
    } end{*this};
    // known by the callbacks: the table's own address is its lock's
    const lock_order::held_t delivering(lock_order::output_delivery, &callbacks_);
    for (const auto& entry : copy)
        entry.second(kind, time);
}

std::size_t update_callback_table_t::size() const
{
    std::lock_guard<lock_order::ranked_mutex_t> lock(mutex_);
    return callbacks_.size();
}

// Throws std::invalid_argument for a rectangle that the tile code could not handle; empty regions
// and images pass. With an image 128 wide, origin 100 and size 28 are accepted, while size 29 is
// refused.
void check_region_rectangle(const sml::int2& origin, const sml::int2& image_size, const sml::int2& size)
{
    auto refuse = [&](const char* why) {
        throw std::invalid_argument(std::string("create_region: ") + why + " (origin " + std::to_string(origin[0]) +
                                    ", " + std::to_string(origin[1]) + ", image " + std::to_string(image_size[0]) +
                                    " x " + std::to_string(image_size[1]) + ", region " + std::to_string(size[0]) +
                                    " x " + std::to_string(size[1]) + ")");
    };
    if (origin[0] < 0 || origin[1] < 0 || size[0] < 0 || size[1] < 0 || image_size[0] < 0 || image_size[1] < 0)
        refuse("negative origin or size");
    // The product and the sums below are taken in 64 bits, since two valid 32-bit values could
    // overflow before the comparison.
    if (image_size[0] > max_region_side || image_size[1] > max_region_side ||
        std::int64_t{image_size[0]} * image_size[1] > max_region_pixels)
        refuse("image too large");
    if (std::int64_t{origin[0]} + size[0] > image_size[0] || std::int64_t{origin[1]} + size[1] > image_size[1])
        refuse("region outside the image");
}

// ---- tiles ------------------------------------------------------------------------------------------------

region_tile_grid_t::region_tile_grid_t(const sml::int2& region_size)
    : size(region_size), across((region_size[0] + region_tile_side - 1) / region_tile_side),
      down((region_size[1] + region_tile_side - 1) / region_tile_side), count(std::int64_t{across} * down)
{
}

// Both corners are inclusive, and tiles are numbered row by row. If the side were 32 and the
// region 70 wide, there would be 3 tiles across, and tile 2 would span x 64 to 69, cut off at the
// region's edge. The tile number must be below count, which also rules out a division by an across
// of zero.
void region_tile_grid_t::bounds(std::int64_t tile, sml::int2& first, sml::int2& last) const
{
    first[0] = static_cast<std::int32_t>(tile % across) * region_tile_side;
    first[1] = static_cast<std::int32_t>(tile / across) * region_tile_side;
    last[0] = std::min(first[0] + region_tile_side, size[0]) - 1;
    last[1] = std::min(first[1] + region_tile_side, size[1]) - 1;
}

std::uint64_t fill_task_count()
{
    return static_cast<std::uint64_t>(std::max(tbb::this_task_arena::max_concurrency(), 1));
}

// Asks for at least one float, so a count of zero still requests a block of nonzero size.
aligned_buffer_t allocate_floats(std::size_t count)
{
    return aligned_buffer_t(static_cast<float*>(aligned_allocate(std::max<std::size_t>(count, 1) * sizeof(float))));
}

// Tasks are not given fixed tiles: each one claims the next number from the shared counter until
// none is left, so slow tiles do not hold up the rest. The caller must set the counter to its
// start beforehand. A task keeps its number for all its tiles and works on one at a time, which
// lets callers give each number a scratch buffer without locking.
void run_tile_tasks(const region_tile_grid_t& grid, std::atomic<std::int64_t>& next, std::uint64_t task_count,
                    const std::function<void(std::uint64_t, const sml::int2&, const sml::int2&)>& tile)
{
    if (grid.count == 0)
        return;
    auto work = [&](std::uint64_t task) {
        for (;;) {
            // An exception from one tile cancels the group, and this check keeps the other tasks
            // from claiming further tiles.
            if (tbb::is_current_task_group_canceling())
                return;
            // Every task goes on to fetch one number past the end, so the counter finishes above
            // count.
            const std::int64_t t = next.fetch_add(1);
            if (t >= grid.count)
                return;
            sml::int2 first, last;
            grid.bounds(t, first, last);
            tile(task, first, last);
        }
    };
    if (task_count <= 1) {
        work(0);
        return;
    }
    tbb::task_group group;
    try {
        for (std::uint64_t task = 0; task < task_count; ++task)
            group.run([&work, task] { work(task); });
    } catch (...) {
        // If starting a task throws, those already started still refer to work and the other
        // locals of this call, so they must finish before the stack unwinds.
        group.cancel();
        group.wait();
        throw;
    }
    group.wait();
}

// Chooses the read method for a layout; with any other layout the destination keeps its old
// contents.
void read_tile(quorvel::i_output_image_region_t& region, std::int32_t layout, std::uint64_t task, const sml::int2& first,
               const sml::int2& last, std::int32_t row_stride, float* destination)
{
    switch (layout) {
    case api::layout_rgba:
        region.read_rgba(task, first, last, row_stride, destination);
        break;
    case api::layout_rgb:
        region.read_rgb(task, first, last, row_stride, destination);
        break;
    case api::layout_gray:
        region.read_gray(task, first, last, row_stride, destination);
        break;
    default:
        break;
    }
}

// Begins all the regions or none: if the third begin throws, the second and then the first are
// ended, and the exception goes on to the caller. The region that threw gets no end call.
void begin_all(const std::vector<iface::iptr<quorvel::i_output_image_region_t>>& regions, std::uint64_t task_count,
               const sml::int2& tile_size)
{
    std::size_t begun = 0;
    try {
        for (; begun < regions.size(); ++begun)
            regions[begun]->begin(task_count, tile_size);
    } catch (...) {
        while (begun > 0)
            regions[--begun]->end();
        throw;
    }
}

iface::iptr<quorvel::i_output_image_region_t> source_region(api::i_output_image_t* image, const sml::int2& origin,
                                                   const sml::int2& image_size, const sml::int2& size)
{
    if (!image)
        return nullptr;
    return iface::query<quorvel::i_output_image_region_t>(image->create_region(origin, image_size, size));
}

// ---- the gamma power ---------------------------------------------------------------------------------------

namespace {

// log2 of positive finite lanes: exponent plus a series in t = (m - 1) / (m + 1), m in [0.707, 1.414).
inline __m128 log2_positive(__m128 x)
{
    const __m128i bits = _mm_castps_si128(x);
    // Splits x into 2^exponent * m by taking the exponent field without its bias of 127 and
    // setting the mantissa's exponent to 0, which puts m in [1, 2).
    __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
    __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f800000)));
    const __m128 high = _mm_cmpgt_ps(m, _mm_set1_ps(1.41421356f));
    // Halves m where it exceeds the square root of 2 and raises the exponent to match, which keeps
    // t small so that the short series suffices. For x = 3, m = 1.5 becomes 0.75 and the exponent
    // 1 becomes 2; log2(0.75) is about -0.415, giving 1.585.
    m = _mm_or_ps(_mm_and_ps(high, _mm_mul_ps(m, _mm_set1_ps(0.5f))), _mm_andnot_ps(high, m));
    exponent = _mm_sub_epi32(exponent, _mm_castps_si128(high)); // high lanes are -1
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 t = _mm_div_ps(_mm_sub_ps(m, one), _mm_add_ps(m, one));
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 series = _mm_add_ps(_mm_set1_ps(1.0f / 7.0f), _mm_mul_ps(t2, _mm_set1_ps(1.0f / 9.0f)));
    series = _mm_add_ps(_mm_set1_ps(1.0f / 5.0f), _mm_mul_ps(t2, series));
    series = _mm_add_ps(_mm_set1_ps(1.0f / 3.0f), _mm_mul_ps(t2, series));
    series = _mm_add_ps(one, _mm_mul_ps(t2, series));
    const __m128 log2_m = _mm_mul_ps(_mm_mul_ps(t, series), _mm_set1_ps(2.0f / 0.69314718056f));
    return _mm_add_ps(_mm_cvtepi32_ps(exponent), log2_m);
}

// 2^y for y clamped to [-126, 127]: 2^round(y) by its bits times a series for the rest in [-0.5, 0.5].
inline __m128 exp2_clamped(__m128 y)
{
    // The clamp keeps whole + 127 within 1 to 254, the exponents of normal floats; beyond that the
    // shift below would build infinities or wrong bits. Results too large or too small therefore
    // stop near 2^127 and 2^-126.
    y = _mm_min_ps(_mm_max_ps(y, _mm_set1_ps(-126.0f)), _mm_set1_ps(127.0f));
    const __m128i whole = _mm_cvtps_epi32(y); // rounds to nearest
    // Multiplying by ln 2 turns the rest into a power of e, whose series runs up to f^6 / 720. For
    // y = 1.585, whole is 2 and f about -0.288, so p is about 0.75 and the result 0.75 * 4 = 3.
    const __m128 f = _mm_mul_ps(_mm_sub_ps(y, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.69314718056f));
    __m128 p = _mm_set1_ps(1.0f / 720.0f);
    p = _mm_add_ps(_mm_set1_ps(1.0f / 120.0f), _mm_mul_ps(f, p));
    p = _mm_add_ps(_mm_set1_ps(1.0f / 24.0f), _mm_mul_ps(f, p));
    p = _mm_add_ps(_mm_set1_ps(1.0f / 6.0f), _mm_mul_ps(f, p));
    p = _mm_add_ps(_mm_set1_ps(0.5f), _mm_mul_ps(f, p));
    p = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(f, p));
    p = _mm_add_ps(_mm_set1_ps(1.0f), _mm_mul_ps(f, p));
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(whole, _mm_set1_epi32(127)), 23));
    return _mm_mul_ps(p, scale);
}

// Computes x^gamma as 2^(gamma * log2 x) on all four lanes. log2_positive gives meaningless values
// for zero, negative, infinite and NaN lanes, so the masks below replace these instead of
// branching.
inline __m128 power4(__m128 x, float gamma)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 result = exp2_clamped(_mm_mul_ps(log2_positive(x), _mm_set1_ps(gamma)));
    const __m128 positive = _mm_cmpgt_ps(x, zero);
    const __m128 infinite = _mm_cmpeq_ps(x, _mm_set1_ps(INFINITY));
    const __m128 nan = _mm_cmpunord_ps(x, x);
    // positive finite lanes take the power; +inf stays; NaN stays NaN; the rest (<= 0) is 0
    __m128 out = _mm_and_ps(_mm_andnot_ps(infinite, positive), result);
    out = _mm_or_ps(out, _mm_and_ps(infinite, x));
    return _mm_or_ps(out, _mm_and_ps(nan, x));
}

inline __m128 u8_scale(__m128 x)
{
    // min first, so that NaN becomes 1
    return _mm_mul_ps(_mm_max_ps(_mm_min_ps(x, _mm_set1_ps(1.0f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
}

inline std::uint32_t pack_u8(__m128 x)
{
    // Truncates instead of rounding: 0.5 becomes 127.5 and then 127. The two packing steps narrow
    // the lanes to bytes, with the first lane in the lowest byte.
    const __m128i ints = _mm_cvttps_epi32(u8_scale(x));
    const __m128i shorts = _mm_packs_epi32(ints, ints);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(shorts, shorts)));
}

// One pixel's four floats after the power on the colour channels of a colour source; alpha kept.
template <bool Power>
inline __m128 colour_of(const float* pixel, float gamma)
{
    const __m128 v = _mm_loadu_ps(pixel);
    if (!Power)
        return v;
    const __m128 powered = power4(v, gamma);
    // _mm_set_epi32 lists the highest lane first, so this mask selects the fourth float, the
    // alpha.
    const __m128 alpha_lane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    return _mm_or_ps(_mm_andnot_ps(alpha_lane, powered), _mm_and_ps(alpha_lane, v));
}

// Source, layout, channel and power are template arguments, so the tests on them inside the pixel
// loop are constant for each instance. Scratch rows count from the tile's first row, but the
// output is addressed by region coordinates: with 3-byte pixels and a row stride of 300, pixel
// (10, 2) goes to byte 2 * 300 + 10 * 3 = 630.
template <std::int32_t Source, std::int32_t Layout, std::int32_t Channel, bool Power>
void convert_rows(const float* scratch, std::int32_t scratch_stride, const pixel_request_t& request,
                  const sml::int2& first, const sml::int2& last)
{
    constexpr int channels = Layout == api::layout_gray ? 1 : (Layout == api::layout_rgb ? 3 : 4);
    constexpr int channel_bytes = Channel == api::channel_float32 ? 4 : 1;
    constexpr int pixel_bytes = channels * channel_bytes;
    // Colour sources take 4 floats per pixel even for RGB. This must agree with
    // scratch_pixel_floats, from which the scratch stride is computed.
    constexpr int source_floats = Source == api::layout_gray ? 1 : 4;
    const float gamma = request.gamma;
    for (std::int32_t y = first[1]; y <= last[1]; ++y) {
        const float* in = reinterpret_cast<const float*>(reinterpret_cast<const char*>(scratch) +
                                                         std::ptrdiff_t{y - first[1]} * scratch_stride);
        unsigned char* out = static_cast<unsigned char*>(request.buffer) + std::ptrdiff_t{y} * request.row_stride +
                             std::ptrdiff_t{first[0]} * pixel_bytes;
        for (std::int32_t x = first[0]; x <= last[0]; ++x, in += source_floats, out += pixel_bytes) {
            if (Layout == api::layout_gray) {
                const float v = Source == api::layout_gray ? in[0] : luminance(in[0], in[1], in[2]);
                if (Channel == api::channel_float32)
                    std::memcpy(out, &v, 4);
                else
                    out[0] = to_u8(v);
                continue;
            }
            // colour layouts: (R, G, B, A) with A 1 for sources without alpha
            __m128 pixel;
            if (Source == api::layout_gray) {
                pixel = _mm_set_ps(1.0f, in[0], in[0], in[0]);
            } else {
                pixel = colour_of<Power>(in, gamma);
                // The fourth scratch float of an RGB source is no alpha value, so it is masked out
                // and replaced by 1.
                if (Source == api::layout_rgb)
                    pixel = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)), pixel),
                                      _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f));
            }
            if (Channel == api::channel_float32) {
                alignas(16) float values[4];
                _mm_store_ps(values, pixel);
                std::memcpy(out, values, channels * 4);
            } else {
                const std::uint32_t bytes = pack_u8(pixel);
                // Copies just the pixel's own bytes; for RGB, writing all 4 would run into the
                // next pixel, which may belong to another task's tile.
                std::memcpy(out, &bytes, channels);
            }
        }
    }
}

template <std::int32_t Source, std::int32_t Layout, std::int32_t Channel>
void convert_with_power(const float* scratch, std::int32_t scratch_stride, const pixel_request_t& request,
                        const sml::int2& first, const sml::int2& last)
{
    // The power applies only from colour to colour; a gray source or a gray target ignores gamma.
    if (request.gamma == 1.0f || Source == api::layout_gray || Layout == api::layout_gray)
        convert_rows<Source, Layout, Channel, false>(scratch, scratch_stride, request, first, last);
    else
        convert_rows<Source, Layout, Channel, true>(scratch, scratch_stride, request, first, last);
}

template <std::int32_t Source>
void convert_from(const float* scratch, std::int32_t scratch_stride, const pixel_request_t& request,
                  const sml::int2& first, const sml::int2& last)
{
    // Every channel type other than uint8 is treated as float32 here, which relies on convert_tile
    // having turned away unsupported requests.
    const bool u8 = request.channel_type == api::channel_uint8;
    switch (request.pixel_layout) {
    case api::layout_gray:
        return u8 ? convert_with_power<Source, api::layout_gray, api::channel_uint8>(scratch, scratch_stride, request, first, last)
                  : convert_with_power<Source, api::layout_gray, api::channel_float32>(scratch, scratch_stride, request, first, last);
    case api::layout_rgb:
        return u8 ? convert_with_power<Source, api::layout_rgb, api::channel_uint8>(scratch, scratch_stride, request, first, last)
                  : convert_with_power<Source, api::layout_rgb, api::channel_float32>(scratch, scratch_stride, request, first, last);
    case api::layout_rgba:
        return u8 ? convert_with_power<Source, api::layout_rgba, api::channel_uint8>(scratch, scratch_stride, request, first, last)
                  : convert_with_power<Source, api::layout_rgba, api::channel_float32>(scratch, scratch_stride, request, first, last);
    default:
        return;
    }
}

} // namespace

void gamma_power4(const float in[4], float gamma, float out[4])
{
    // A gamma of 1 copies the values unchanged, negative ones included: -0.5 stays -0.5, while
    // with any other gamma it becomes 0.
    if (gamma == 1.0f) {
        std::memcpy(out, in, 16);
        return;
    }
    _mm_storeu_ps(out, power4(_mm_loadu_ps(in), gamma));
}

// Goes through the four-lane code rather than std::pow, so a single value gets the same result as
// a pixel in a tile.
float gamma_power(float x, float gamma)
{
    const float in[4] = {x, x, x, x};
    float out[4];
    gamma_power4(in, gamma, out);
    return out[0];
}

void convert_tile(const float* scratch, std::int32_t scratch_stride, std::int32_t source_layout,
                  const pixel_request_t& request, const sml::int2& first, const sml::int2& last)
{
    if (!request.supported())
        return;
    switch (source_layout) {
    case api::layout_gray:
        return convert_from<api::layout_gray>(scratch, scratch_stride, request, first, last);
    case api::layout_rgb:
        return convert_from<api::layout_rgb>(scratch, scratch_stride, request, first, last);
    case api::layout_rgba:
        return convert_from<api::layout_rgba>(scratch, scratch_stride, request, first, last);
    default:
        return;
    }
}

// ---- the region base ---------------------------------------------------------------------------------------

image_region_base_t::image_region_base_t(iface::iptr<iface::i_unknown_t> owner, const sml::int2& origin,
                                         const sml::int2& image_size, const sml::int2& size)
    : origin_(origin), image_size_(image_size), grid_((check_region_rectangle(origin, image_size, size), size)),
      owner_(std::move(owner))
{
}

bool image_region_base_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    void* found = nullptr;
    // The base interface and the public region interface yield the same pointer, so an object
    // keeps one identity; the internal interface may sit at another address and needs its own
    // cast.
    if (iid == iface::i_unknown_t::iid || iid == api::i_output_image_region_t::iid)
        found = static_cast<api::i_output_image_region_t*>(this);
    else if (iid == quorvel::i_output_image_region_t::iid)
        found = static_cast<quorvel::i_output_image_region_t*>(this);
    if (!found)
        return false;
    *static_cast<void**>(out) = found;
    // The pointer just handed out carries a reference that the caller has to release.
    add_ref();
    return true;
}

std::int32_t image_region_base_t::release()
{
    // the count this call left: once fetch_sub has given the reference up, another thread may free the object
    const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

std::int32_t image_region_base_t::owner_layout() const
{
    const auto image = iface::query<api::i_output_image_t>(owner_);
    return image ? image->get_pixel_layout() : api::layout_none;
}

void image_region_base_t::get_pixels(std::int32_t channel_type, std::int32_t pixel_layout, std::int32_t row_stride,
                                     void* buffer, float gamma)
{
    // The layout comes from the owner node, not from the region; it decides which read method
    // fills the scratch tiles.
    const std::int32_t source_layout = owner_layout();
    const pixel_request_t request{channel_type, pixel_layout, row_stride, buffer, gamma};
    const std::uint64_t tasks = fill_task_count();
    quorvel::i_output_image_region_t& reads = *this;
    const region_fill_t fill(reads, tasks, region_tile_size);
    // after begin, which may hand out tiles through the same counter
    next_tile_.store(0);
    // For an unsupported request or an unknown source layout the buffer is left unwritten, with no
    // error raised.
    if (!request.supported() || source_layout < 0 || source_layout > 2)
        return;
    fill_request_tiles(grid_, next_tile_, tasks, source_layout, request,
                       [&](std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                           float* scratch) { read_tile(reads, source_layout, task, first, last, stride, scratch); });
}

void fill_request_tiles(
    const region_tile_grid_t& grid, std::atomic<std::int64_t>& next, std::uint64_t task_count,
    std::int32_t source_layout, const pixel_request_t& request,
    const std::function<void(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                             float* scratch)>& read)
{
    const std::int32_t floats = scratch_pixel_floats(source_layout);
    // The stride is always that of a full tile, in bytes, even for the narrower tiles at the right
    // edge, so one buffer and one stride serve every tile of a task.
    const std::int32_t scratch_stride = region_tile_side * floats * 4;
    std::vector<aligned_buffer_t> scratch(task_count);
    run_tile_tasks(grid, next, task_count, [&](std::uint64_t task, const sml::int2& first, const sml::int2& last) {
        // Allocated when a task gets its first tile, so tasks that find no work cost no buffer.
        // Each slot is touched only by the task with that number, hence no lock.
        if (!scratch[task])
            scratch[task] = allocate_floats(std::size_t(region_tile_side) * region_tile_side * floats);
        read(task, first, last, scratch_stride, scratch[task].get());
        convert_tile(scratch[task].get(), scratch_stride, source_layout, request, first, last);
    });
}

} // namespace quorvel
