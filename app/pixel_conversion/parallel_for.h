// The application's fork-join loop over image rows: one contiguous band per worker thread, started for
// one call and joined before it returns.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace qtbb {

template <typename Value>
class blocked_range {
public:
    blocked_range(Value begin, Value end, std::uint64_t grain_size = 1)
        : end_(end), begin_(begin), grain_size_(grain_size)
    {
    }
    Value begin() const { return begin_; }
    Value end() const { return end_; }
    Value size() const { return end_ - begin_; }
    std::uint64_t grainsize() const { return grain_size_; }

private:
    Value end_;
    Value begin_;
    std::uint64_t grain_size_;
};

namespace detail {

// The processors this process may run on (a process held to a few runs as many workers), never 0: a
// platform that cannot tell still gets its rows processed.
inline std::uint64_t processor_count()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return std::uint64_t(CPU_COUNT(&allowed));
    const unsigned reported = std::thread::hardware_concurrency();
    return reported == 0 ? 1 : reported;
}

// Joins every started worker, also when a later worker could not be started: the workers hold
// references into the caller's frame, so none may outlive the call.
class worker_list {
public:
    ~worker_list() { join(); }
    void reserve(std::size_t count) { threads_.reserve(count); }
    template <typename Call>
    void start(Call&& call) { threads_.emplace_back(std::forward<Call>(call)); }
    void join()
    {
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
    }

private:
    std::vector<std::thread> threads_;
};

}  // namespace detail

// Runs body(band) for contiguous bands covering [begin, end), one per worker; the caller only starts
// and joins. Bands 0..n-2 get rows/n rows each, the last one the remainder.
template <typename Body>
void parallel_for(const blocked_range<int>& range, const Body& body, std::uint64_t processors)
{
    const std::int64_t rows = std::int64_t(range.end()) - std::int64_t(range.begin());
    if (rows <= 0)
        return;
    const std::uint64_t workers = std::min<std::uint64_t>(std::max<std::uint64_t>(processors, 1),
                                                          static_cast<std::uint64_t>(rows));
    const std::int64_t chunk = rows / static_cast<std::int64_t>(workers);
    detail::worker_list list;
    list.reserve(workers);
    for (std::uint64_t k = 0; k < workers; ++k) {
        const std::int64_t first = range.begin() + std::int64_t(k) * chunk;
        const std::int64_t last = k + 1 == workers ? range.end() : first + chunk;
        const blocked_range<int> band(static_cast<int>(first), static_cast<int>(last), 1);
        list.start([body, band] { body(band); });
    }
    list.join();
}

template <typename Body>
void parallel_for(const blocked_range<int>& range, const Body& body)
{
    parallel_for(range, body, detail::processor_count());
}

}  // namespace qtbb
