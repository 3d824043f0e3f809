// The render core's own output interfaces: the update notification passed down imaging chains and the
// tile-by-tile reads of a region; the update callback table that outputs share.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "core/api/output.h"
#include "core/framework/ids.h"
#include "core/framework/lock_order.h"

namespace quorvel {

struct i_output_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_output_t;
    virtual void update(api::i_output_t::UpdateType kind, const boost::posix_time::ptime& time) = 0;
};

// Reads of a region's tiles as floats. `begin` prepares `task_count` readers; the reads take a task index
// below it, the first and last pixel of a rectangle (both included, in the region's own positions), a row
// stride in bytes and the destination: four floats per pixel for RGBA and RGB, one for gray. `end` gives
// back what `begin` took and follows every `begin`.
struct i_output_image_region_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_output_image_region_t;
    virtual void begin(std::uint64_t task_count, const sml::int2& tile_size) = 0;
    virtual void read_rgba(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t row_stride,
                           float* destination) = 0;
    virtual void read_rgb(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t row_stride,
                          float* destination) = 0;
    virtual void read_gray(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t row_stride,
                           float* destination) = 0;
    virtual void end() = 0;
};

// Update callbacks by id, iterated in increasing id order. One thread delivers at a time, from a copy of the
// table, and calls the callbacks with the table's lock let go: what a callback locks (the application posts
// an event to its toolkit's queue) is never taken inside that lock, which the threads that change the table
// take under locks of their own. A removal on another thread than the delivering one waits for the delivery
// to end, so that the callback is never called once the removal returned; on the delivering thread a
// callback may add or remove callbacks, itself included, and deliver again.
class update_callback_table_t {
public:
    std::int32_t add(api::i_output_t::update_callback_t callback);
    void remove(std::int32_t id);
    // Calls every callback; an empty one throws boost::bad_function_call and ends the delivery.
    void deliver(api::i_output_t::UpdateType kind, const boost::posix_time::ptime& time);
    std::size_t size() const;

private:
    mutable lock_order::ranked_mutex_t mutex_{lock_order::output_callbacks};
    std::condition_variable_any delivery_ended_;
    std::map<std::int32_t, api::i_output_t::update_callback_t> callbacks_;
    // the thread that delivers now (none: no delivery), how deep its deliveries nest, and how many began
    std::thread::id delivering_;
    int depth_ = 0;
    std::uint64_t deliveries_ = 0;
};

// The largest image a region may cover: a side and a pixel count, so that per-region buffers stay bounded.
constexpr std::int32_t max_region_side = 65536;
constexpr std::int64_t max_region_pixels = std::int64_t{1} << 28;

// Throws std::invalid_argument unless 0 <= origin, 0 <= size, origin + size <= image size and the image
// size is within the limits.
void check_region_rectangle(const sml::int2& origin, const sml::int2& image_size, const sml::int2& size);

// Relative luminance of linear Rec. 709 RGB, summed in this order in single precision.
inline float luminance(float r, float g, float b)
{
    return (0.212671f * r + 0.71516f * g) + 0.072169f * b;
}

} // namespace quorvel
