// A lock that its holder may take again, and that it can let go of whole and take back to the same depth.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/framework/lock_order.h"

namespace quorvel {

// What std::recursive_mutex does, and what it cannot: a thread that waits for another while it holds the lock
// at any depth (a removal inside a set-up inside an edit, waiting for the process's end) lets go of it
// whole for the wait, so that the other thread can take it. Meets BasicLockable for std::lock_guard and
// std::unique_lock.
class reentrant_lock_t {
public:
    explicit reentrant_lock_t(lock_order::rank_t rank) : rank_(rank) {}

    // told before the wait, so that a take out of order is reported rather than only hanging
    void lock()
    {
        lock_order::taken(rank_, this);
        const std::thread::id self = std::this_thread::get_id();
        {
            std::unique_lock<std::mutex> hold(state_);
            if (depth_ > 0 && owner_ == self) {
                ++depth_;
            } else {
                free_.wait(hold, [this] { return depth_ == 0; });
                owner_ = self;
                depth_ = 1;
            }
        }
    }

    void unlock()
    {
        lock_order::released(rank_, this);
        {
            const std::lock_guard<std::mutex> hold(state_);
            if (--depth_ > 0)
                return;
            owner_ = std::thread::id();
        }
        free_.notify_one();
    }

    // Lets go of every level the calling thread holds and returns their count (0 when it holds none).
    std::int64_t release_all()
    {
        std::int64_t depth = 0;
        {
            const std::lock_guard<std::mutex> hold(state_);
            if (depth_ == 0 || owner_ != std::this_thread::get_id())
                return 0;
            depth = depth_;
            depth_ = 0;
            owner_ = std::thread::id();
        }
        for (std::int64_t level = 0; level < depth; ++level)
            lock_order::released(rank_, this);
        free_.notify_one();
        return depth;
    }

    // Takes the lock back to `depth` levels after release_all; told before the wait, as lock() is.
    void restore(std::int64_t depth)
    {
        if (depth <= 0)
            return;
        for (std::int64_t level = 0; level < depth; ++level)
            lock_order::taken(rank_, this);
        std::unique_lock<std::mutex> hold(state_);
        free_.wait(hold, [this] { return depth_ == 0; });
        owner_ = std::this_thread::get_id();
        depth_ = depth;
    }

    bool held_by_this_thread()
    {
        const std::lock_guard<std::mutex> hold(state_);
        return depth_ > 0 && owner_ == std::this_thread::get_id();
    }

private:
    std::mutex state_;
    std::condition_variable free_;
    std::thread::id owner_;
    std::int64_t depth_ = 0;
    const lock_order::rank_t rank_;
};

} // namespace quorvel
