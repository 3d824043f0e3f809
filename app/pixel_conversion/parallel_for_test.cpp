/*
 * Checks how the row loop splits a range, which threads run the bands, how many workers it picks
 * by default and what happens when a worker cannot be started. Bodies are copied into the workers,
 * so the test bodies record through pointers or references to shared state. The tests read those
 * records after parallel_for has returned and joined its workers.
 */
#include "app/pixel_conversion/parallel_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace {

using bands = std::vector<std::pair<int, int>>;

// Records the bands it is called with and the threads that ran them.
struct recording_body {
    std::mutex* lock;
    bands* seen;
    std::set<std::thread::id>* threads;
    void operator()(const qtbb::blocked_range<int>& range) const
    {
        // Workers call this at the same time, and the one lock guards both containers.
        std::lock_guard<std::mutex> hold(*lock);
        seen->emplace_back(range.begin(), range.end());
        threads->insert(std::this_thread::get_id());
    }
};

std::pair<bands, std::set<std::thread::id>> run(int begin, int end, std::uint64_t processors)
{
    std::mutex lock;
    bands seen;
    std::set<std::thread::id> threads;
    qtbb::parallel_for(qtbb::blocked_range<int>(begin, end), recording_body{&lock, &seen, &threads}, processors);
    // Workers finish in no fixed order, so the bands are sorted before they are compared.
    std::sort(seen.begin(), seen.end());
    return {seen, threads};
}

TEST(ParallelFor, BandsAreContiguousWithTheRemainderLast)
{
    // Ten rows on 4 workers give 10 / 4 = 2 rows per band, and the last band takes the remaining
    // 4. Three rows on 8 processors start only 3 workers, so no band is empty.
    const struct {
        int begin, end;
        std::uint64_t processors;
        bands expected;
    } cases[] = {
        {0, 10, 4, {{0, 2}, {2, 4}, {4, 6}, {6, 10}}},
        {0, 3, 8, {{0, 1}, {1, 2}, {2, 3}}},
        {0, 5, 1, {{0, 5}}},
        {100, 110, 4, {{100, 102}, {102, 104}, {104, 106}, {106, 110}}},
        {7, 7, 4, {}},
        {0, 4, 0, {{0, 4}}},  // a processor count of 0 still processes every row
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.begin, c.end, c.processors).first, c.expected) << c.begin << ' ' << c.end << ' ' << c.processors;

    // 1080 / 16 = 67, so band 14 starts at 14 * 67 = 938 and the last one runs from 1005 with 75
    // rows.
    const bands sixteen = run(0, 1080, 16).first;
    ASSERT_EQ(sixteen.size(), 16u);
    EXPECT_EQ(sixteen[14], std::make_pair(938, 1005));
    EXPECT_EQ(sixteen[15], std::make_pair(1005, 1080));
}

TEST(ParallelFor, WorkersRunOffTheCallersThread)
{
    const auto [seen, threads] = run(0, 64, 4);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // A single band also goes to a worker and is not run inline.
    EXPECT_EQ(run(0, 5, 1).second.count(std::this_thread::get_id()), 0u);
}

TEST(ParallelFor, WorkersAreAsManyAsTheProcessorsTheCallerMayRunOn)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    // Processor 0 may be outside the allowed set, so the first permitted one is looked up.
    while (!CPU_ISSET(first, &allowed))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::uint64_t held = qtbb::detail::processor_count();
    // The old mask is restored before the expectations, so the process is not left on one
    // processor.
    sched_setaffinity(0, sizeof allowed, &allowed);
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(qtbb::detail::processor_count(), std::uint64_t(CPU_COUNT(&allowed)));
}

TEST(ParallelFor, EveryRowIsWrittenOnceAndVisibleAfterTheCall)
{
    std::vector<int> rows(1000, 0);
    // Adding instead of assigning exposes a row that is run twice: row 5 would hold 10.
    qtbb::parallel_for(qtbb::blocked_range<int>(0, 1000), [&rows](const qtbb::blocked_range<int>& range) {
        for (int y = range.begin(); y < range.end(); ++y)
            rows[y] += y;
    });
    for (int y = 0; y < 1000; ++y)
        ASSERT_EQ(rows[y], y);
}

}  // namespace

namespace {

// A body whose copy fails once enough workers hold one, as a worker that cannot be started does.
struct failing_copy_body {
    std::atomic<int>* copies;
    std::atomic<int>* finished;
    int fail_at;
    failing_copy_body(std::atomic<int>* c, std::atomic<int>* f, int at) : copies(c), finished(f), fail_at(at) {}
    failing_copy_body(const failing_copy_body& other)
        : copies(other.copies), finished(other.finished), fail_at(other.fail_at)
    {
        // Counts across all copies through the shared counter and throws on the copy numbered
        // fail_at.
        if (copies->fetch_add(1) + 1 == fail_at)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    void operator()(const qtbb::blocked_range<int>&) const
    {
        // The delay keeps workers busy while a later start fails, so a missing join would show.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished->fetch_add(1);
    }
};

TEST(ParallelFor, AFailedStartJoinsTheWorkersAlreadyRunning)
{
    std::atomic<int> copies{0}, finished{0};
    // The body has no move constructor, so capturing it and then handing the closure to the thread
    // copies it at least twice per worker. The fifth copy therefore comes before the fifth worker,
    // and the test asks only that some worker had finished.
    const failing_copy_body body(&copies, &finished, 5);
    EXPECT_THROW(qtbb::parallel_for(qtbb::blocked_range<int>(0, 8), body, 8), std::system_error);
    // every worker that started had finished before the exception left the call
    const int started = finished.load();
    EXPECT_GT(started, 0);
    // Longer than a worker's 20 ms, so one that was left running would raise the count by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(finished.load(), started);
}

}  // namespace
