// What the holder of the lock word writes, the next holder reads: built with ThreadSanitizer, which sees the
// word's ordering only where the compiler is told of it, and reports the plain accesses below as a race
// when taking and giving back order nothing.
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "integration/link_protocol.h"

namespace QuorvelIntegration {
namespace {

// Guarded by the word, as a transfer's bytes are on the link: plain fields, no atomics.
struct guarded_t {
    long count = 0;
    long first = 0;
    long second = 0;   // always equal to first outside the word
};

TEST(LockWordOrder, HoldersSeeTheWritesOfTheHolderBefore)
{
    constexpr int threads = 4;
    constexpr int rounds = 2000;
    volatile std::uint32_t word = 0;
    guarded_t guarded;
    std::vector<int> torn(threads, 0);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                // half the threads wait in slices, half spin on single tries: both ways of taking it
                if (t % 2 == 0) {
                    if (take_lock_word(&word, {}) != link_wait_result_t::done)
                        return;
                } else {
                    while (!try_take_lock_word(&word))
                        std::this_thread::yield();
                }
                if (guarded.first != guarded.second)
                    ++torn[std::size_t(t)];
                guarded.first = guarded.count;
                ++guarded.count;
                guarded.second = guarded.first;
                give_back_lock_word(&word);
            }
        });
    for (auto& thread : running)
        thread.join();
    EXPECT_EQ(long(threads) * rounds, guarded.count);
    EXPECT_EQ(std::vector<int>(threads, 0), torn);
    EXPECT_EQ(0u, word);
}

} // namespace
} // namespace QuorvelIntegration
