// The hand-over of converted frames from a render thread to the thread that paints: the render thread fills
// a spare buffer of its own and publishes it, the painter takes the newest one. Only buffers are swapped,
// under a lock held for a few instructions; a frame that nobody took yet is replaced by a newer one.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace dorevezuvi {

class frame_exchange_t {
public:
    using buffer_t = std::vector<std::uint32_t>;

    // Render thread: makes `spare` the newest frame (width x height pixels) and hands back an older buffer
    // to fill next time. True when the painter must be told (no repaint is pending yet); the caller asks
    // for one and the painter calls `repaint_started` when it begins.
    bool publish(buffer_t& spare, int width, int height)
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            latest_.swap(spare);
            width_ = width;
            height_ = height;
            fresh_ = true;
        }
        return !repaint_pending_.exchange(true);
    }

    // Painter: clears the pending mark, so the next publish asks for a repaint again.
    void repaint_started() { repaint_pending_.store(false); }

    // Painter: swaps the newest frame into `out` when one arrived since the last take.
    bool take(buffer_t& out, int& width, int& height)
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!fresh_)
            return false;
        out.swap(latest_);
        width = width_;
        height = height_;
        fresh_ = false;
        return true;
    }

    bool repaint_pending() const { return repaint_pending_.load(); }

private:
    std::mutex lock_;
    buffer_t latest_;
    int width_ = 0, height_ = 0;
    bool fresh_ = false;
    std::atomic<bool> repaint_pending_{false};
};

} // namespace dorevezuvi
