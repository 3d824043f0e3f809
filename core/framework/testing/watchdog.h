// A hang told apart from a slow run: a case whose work stops making progress for a whole `limit` fails with
// every thread's stack, however long its work takes in all on a busy machine or under a sanitizer, and ends
// the program there, since threads that wait for each other cannot be joined.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/framework/testing/thread_stacks.h"

namespace quorvel::testing {

class progress_watchdog_t {
public:
    // `what` names the work in the failure: "the renderer announced no pass", say.
    progress_watchdog_t(std::chrono::seconds limit, std::string what)
        : limit_(limit), what_(std::move(what)), last_(clock::now()), thread_([this] { watch(); })
    {
    }
    ~progress_watchdog_t()
    {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    progress_watchdog_t(const progress_watchdog_t&) = delete;
    progress_watchdog_t& operator=(const progress_watchdog_t&) = delete;

    void progressed()
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        last_ = clock::now();
    }

private:
    using clock = std::chrono::steady_clock;

    void watch()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!done_) {
            if (clock::now() - last_ > limit_) {
                ADD_FAILURE() << what_ << " for " << limit_.count() << " s: it hangs";
                hold.unlock();
                print_thread_stacks();
                std::_Exit(1);
            }
            changed_.wait_for(hold, std::chrono::milliseconds(100));
        }
    }

    const std::chrono::seconds limit_;
    const std::string what_;
    std::mutex mutex_;
    std::condition_variable changed_;
    clock::time_point last_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace quorvel::testing
