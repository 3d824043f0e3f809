// A thread that several parties may join: the process's end, its owner's destruction and the thread itself
// (an end that runs on it, from a callback of its own).
#include "core/framework/joined_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <new>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "core/framework/testing/watchdog.h"

using namespace quorvel;

namespace {

void pause_for(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

} // namespace

TEST(JoinedThread, EveryPartyReturnsOnceTheThreadHasEndedAndTheThreadItselfAtOnce)
{
    struct case_t {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<case_t> cases = {
        {"the thread joins itself while its owner joins it",
         [] {
             joined_thread_t thread;
             std::atomic<bool> owner_joins{false}, own_join_returned{false};
             ASSERT_TRUE(thread.start_if([] { return true; },
                                         [&] {
                                             while (!owner_joins.load())
                                                 pause_for(1);
                                             // the owner is inside its join by now
                                             pause_for(50);
                                             thread.join();
                                             own_join_returned.store(true);
                                         }));
             owner_joins.store(true);
             thread.join();
             EXPECT_TRUE(own_join_returned.load()) << "the owner's join returned before the thread ended";
         }},
        {"a join that comes between the registration and the start",
         [] {
             joined_thread_t thread;
             std::atomic<bool> ran{false}, ran_at_return{false};
             std::thread other;
             ASSERT_TRUE(thread.start_if(
                 [&] {
                     other = std::thread([&] {
                         thread.join();
                         ran_at_return.store(ran.load());
                     });
                     // the other party is in its join before the thread starts
                     pause_for(100);
                     return true;
                 },
                 [&] {
                     pause_for(20);
                     ran.store(true);
                 }));
             other.join();
             EXPECT_TRUE(ran_at_return.load()) << "the join returned before the thread it came for had run";
             thread.join();
         }},
        {"two parties join at once",
         [] {
             joined_thread_t thread;
             std::atomic<bool> ran{false};
             std::atomic<int> returned_early{0};
             ASSERT_TRUE(thread.start_if([] { return true; }, [&] {
                 pause_for(100);
                 ran.store(true);
             }));
             std::vector<std::thread> parties;
             for (int party = 0; party < 2; ++party)
                 parties.emplace_back([&] {
                     thread.join();
                     returned_early.fetch_add(ran.load() ? 0 : 1);
                 });
             for (std::thread& party : parties)
                 party.join();
             EXPECT_EQ(returned_early.load(), 0) << "a party returned from its join before the thread had ended";
         }},
        {"a registration that refuses",
         [] {
             joined_thread_t thread;
             const int unjoined = unjoined_core_threads().load();
             bool ran = false;
             EXPECT_FALSE(thread.start_if([] { return false; }, [&] { ran = true; }));
             thread.join();
             EXPECT_FALSE(ran);
             EXPECT_EQ(unjoined_core_threads().load(), unjoined);
         }},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // a join that waits for a lock its own thread's join holds never returns
        const quorvel::testing::progress_watchdog_t watchdog(std::chrono::seconds(10), std::string("the joins of '") + c.name +
                                                                                 "' did not return");
        c.run();
    }
}

// A party may free the object as soon as its own call has returned, when it is the last: no other party touches
// it once it has let its lock go. Each round makes the object in storage that the freeing party scribbles over
// once it is destroyed, so that a notification made after the lock was let go reads garbage, and the thread
// checker reports every round in which the freeing party came after that let-go without waiting. Two ways: a
// join that frees while the start_if that started the thread returns, and a second join that frees while the
// first, which joined the thread, returns.
TEST(JoinedThread, APartyMayFreeTheObjectOnceTheOthersHaveLetGoOfItsLock)
{
    const quorvel::testing::progress_watchdog_t watchdog(std::chrono::seconds(60), "the rounds did not end");
    std::minstd_rand random(7);
    for (const bool joins_twice : {false, true}) {
        SCOPED_TRACE(joins_twice ? "the second of two joins frees" : "a join frees while start_if returns");
        for (int round = 0; round < 500; ++round) {
            alignas(joined_thread_t) unsigned char storage[sizeof(joined_thread_t)];
            auto* thread = new (storage) joined_thread_t;
            std::atomic<bool> ran{false}, first_joins{false};
            std::thread other([&] {
                thread->start_if([] { return true; }, [&] {
                    ran.store(true);
                    // the first join is under way before the second comes
                    if (joins_twice)
                        pause_for(1);
                });
                if (joins_twice) {
                    first_joins.store(true);
                    thread->join();
                }
            });
            while (!(joins_twice ? first_joins.load() : ran.load()))
                std::this_thread::yield();
            // at times before the other party's last change, at times after it
            std::this_thread::sleep_for(std::chrono::microseconds(random() % (joins_twice ? 1500 : 60)));
            thread->join();
            thread->~joined_thread_t();
            std::memset(storage, 0xa5, sizeof storage);
            other.join();
        }
    }
}
