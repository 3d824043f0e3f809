// A thread that more than one party may join: the process's end and its owner's destruction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "core/framework/lock_order.h"

namespace quorvel {

// The threads that joined_thread_t started and that nobody has joined yet: the process's end tells of any
// left after it, but the one it runs on. (A thread that was told to stop and not joined may still run, into
// the statics' destruction.)
inline std::atomic<int>& unjoined_core_threads()
{
    static std::atomic<int> unjoined{0};
    return unjoined;
}
// Whether the calling thread is one of them.
inline bool& on_core_thread()
{
    thread_local bool on = false;
    return on;
}

// Joined once, by whichever party comes first, the others returning once it has ended; never by the thread
// itself (a process that ends on it, from a callback it runs), which then stays unjoined: the process ends
// with it. A join that comes between the registration of a thread started under `start_if` and its start
// waits for the start, and joins it. No lock is held while a party waits: what the joined thread does at its
// end (the process's end, from a callback of its own) may join it too, and its registration may take the
// locks of the one who joins.
class joined_thread_t {
public:
    joined_thread_t() = default;
    joined_thread_t(const joined_thread_t&) = delete;
    joined_thread_t& operator=(const joined_thread_t&) = delete;
    // the owner joins before its members go; a thread left unjoined here ends the process
    ~joined_thread_t() = default;

    // Starts `body` on the thread when `registered()` answers true; returns that.
    template <class Registered, class Body>
    bool start_if(Registered registered, Body body)
    {
        {
            const std::lock_guard<lock_order::ranked_mutex_t> hold(lock_);
            starting_ = true;
        }
        struct started_t {
            joined_thread_t& thread;
            ~started_t()
            {
                // notified under the lock: a party that returns once it sees the change may free the object
                const std::lock_guard<lock_order::ranked_mutex_t> hold(thread.lock_);
                thread.starting_ = false;
                thread.changed_.notify_all();
            }
        } started{*this};
        if (!registered())
            return false;
        const std::lock_guard<lock_order::ranked_mutex_t> hold(lock_);
        unjoined_core_threads().fetch_add(1);
        try {
            thread_ = std::thread([this, body = std::move(body)]() mutable {
                id_.store(std::this_thread::get_id());
                on_core_thread() = true;
                body();
            });
        } catch (...) {
            unjoined_core_threads().fetch_sub(1);
            throw;
        }
        id_.store(thread_.get_id());
        return true;
    }

    // Returns once the thread has ended, at once on the thread itself or when none was started.
    void join()
    {
        // before anything another party holds: that party may be joining this very thread
        if (is_current())
            return;
        std::unique_lock<lock_order::ranked_mutex_t> hold(lock_);
        if (starting_ || joining_) {
            lock_order::joining(&lock_);
            changed_.wait(hold, [this] { return !starting_ && !joining_; });
        }
        if (!thread_.joinable())
            return;
        joining_ = true;
        hold.unlock();
        lock_order::joining();
        thread_.join();
        unjoined_core_threads().fetch_sub(1);
        hold.lock();
        joining_ = false;
        // under the lock, as above: once it is let go, nothing of the object is touched
        changed_.notify_all();
    }

    // Whether the calling thread is this one.
    bool is_current() const { return id_.load() == std::this_thread::get_id(); }

private:
    lock_order::ranked_mutex_t lock_{lock_order::thread_join};
    std::condition_variable_any changed_;
    // a start_if between its registration and its start, and a party that joins now (under lock_)
    bool starting_ = false;
    bool joining_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> id_{};
};

} // namespace quorvel
