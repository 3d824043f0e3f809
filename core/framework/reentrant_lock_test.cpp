// The engines' lock: taken again by its holder, and let go whole for a wait at any depth, so that the thread
// waited for can take it (a removal inside a set-up inside an edit, waiting for the process's end).
#include "core/framework/reentrant_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quorvel;

TEST(ReentrantLock, AHolderAtAnyDepthLetsGoWholeForAWaitAndTakesBackItsDepth)
{
    reentrant_lock_t lock(lock_order::engines);
    std::atomic<int> other_held{0};
    const auto other_takes = [&] {
        lock.lock();
        other_held.fetch_add(1);
        lock.unlock();
    };

    lock.lock();
    lock.lock();
    lock.lock();
    lock.unlock();
    // still held at depth 2: the other thread waits
    std::thread waiting(other_takes);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(other_held.load(), 0) << "taken by another thread while held at depth 2";

    // let go whole: the other thread takes it and lets it go
    EXPECT_EQ(lock.release_all(), 2);
    EXPECT_FALSE(lock.held_by_this_thread());
    waiting.join();
    EXPECT_EQ(other_held.load(), 1);

    // back at depth 2: two unlocks let it go, not one
    lock.restore(2);
    EXPECT_TRUE(lock.held_by_this_thread());
    lock.unlock();
    std::thread again(other_takes);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(other_held.load(), 1) << "taken by another thread after one unlock of two";
    lock.unlock();
    again.join();
    EXPECT_EQ(other_held.load(), 2);

    // a thread that holds nothing lets go of nothing
    EXPECT_EQ(lock.release_all(), 0);
    lock.restore(0);
    EXPECT_FALSE(lock.held_by_this_thread());
}
