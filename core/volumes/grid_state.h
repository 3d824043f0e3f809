// What a volume-grid node samples: the shared grid, the master ray intersector over its topology, and one
// record per render thread (a value accessor and an intersector copy, whose caches belong to one thread).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <openvdb/openvdb.h>
#include <openvdb/tools/RayIntersector.h>
#include <tbb/info.h>

namespace quorvel {

template <class Grid>
class grid_state_t {
public:
    using grid_ptr = typename Grid::Ptr;
    using accessor_t = typename Grid::ConstAccessor;
    using intersector_t = openvdb::tools::VolumeRayIntersector<Grid>;

    struct alignas(64) thread_record_t {
        thread_record_t(const Grid& grid, const intersector_t& master) : accessor(grid.getConstAccessor()), intersector(master)
        {
        }
        std::atomic<bool> busy{false};
        accessor_t accessor;
        // shares the master's topology tree, with an accessor and a ray of its own
        intersector_t intersector;
    };

    // One record per thread the task scheduler runs by default: render pools are sized by it.
    static std::size_t default_record_count() { return static_cast<std::size_t>(std::max(1, tbb::info::default_concurrency())); }

    // Everything is built before anything is kept: an empty grid and one whose voxels are not cubes are
    // refused (openvdb::RuntimeError), and the caller's state stays as it was.
    grid_state_t(grid_ptr shared_grid, std::size_t record_count)
        : grid_(std::move(shared_grid)), master_(std::make_unique<intersector_t>(intersectable(*grid_), 0)),
          spare_(std::make_unique<thread_record_t>(*grid_, *master_))
    {
        records_.reserve(record_count);
        for (std::size_t i = 0; i < record_count; ++i)
            records_.push_back(std::make_unique<thread_record_t>(*grid_, *master_));
    }
    // Records go first, then the master whose topology they share, and the grid (whose tree the accessors
    // are registered with) last: the members are declared in that order.
    ~grid_state_t() = default;
    grid_state_t(const grid_state_t&) = delete;
    grid_state_t& operator=(const grid_state_t&) = delete;

    const grid_ptr& grid() const { return grid_; }
    std::size_t record_count() const { return records_.size(); }

    // The record of one call, held until the lease goes. Pools number their threads from 0, so two threads
    // of different pools (a render worker and a preview worker, or a single call) may bring one index: a
    // record is taken by an atomic flag, and a caller that finds its own taken (or brings an index beyond
    // the table) takes any free one, or as a last resort waits for the spare record.
    class lease_t {
    public:
        thread_record_t& operator*() const { return *record_; }
        thread_record_t* operator->() const { return record_; }
        lease_t(lease_t&& other) noexcept : record_(std::exchange(other.record_, nullptr)), spare_lock_(other.spare_lock_) {}
        lease_t(const lease_t&) = delete;
        lease_t& operator=(const lease_t&) = delete;
        lease_t& operator=(lease_t&&) = delete;
        ~lease_t()
        {
            if (!record_)
                return;
            if (spare_lock_)
                spare_lock_->unlock();
            else
                record_->busy.store(false, std::memory_order_release);
        }

    private:
        friend class grid_state_t;
        lease_t(thread_record_t* record, std::mutex* spare_lock) : record_(record), spare_lock_(spare_lock) {}
        thread_record_t* record_;
        std::mutex* spare_lock_;
    };

    lease_t lease(std::uint64_t thread_index) const
    {
        if (thread_index < records_.size()) {
            thread_record_t* own = records_[static_cast<std::size_t>(thread_index)].get();
            if (!own->busy.exchange(true, std::memory_order_acquire))
                return lease_t(own, nullptr);
        }
        for (const auto& record : records_)
            if (!record->busy.exchange(true, std::memory_order_acquire))
                return lease_t(record.get(), nullptr);
        spare_mutex_.lock();
        return lease_t(spare_.get(), &spare_mutex_);
    }

private:
    // The intersector throws these refusals itself only after it has allocated its topology tree, which is
    // then lost; they are checked here first.
    static const Grid& intersectable(const Grid& grid)
    {
        if (!grid.hasUniformVoxels())
            OPENVDB_THROW(openvdb::RuntimeError, "a volume grid's voxels must be cubes");
        if (grid.empty())
            OPENVDB_THROW(openvdb::RuntimeError, "a volume grid must hold active values");
        return grid;
    }

    grid_ptr grid_;
    std::unique_ptr<intersector_t> master_;
    std::unique_ptr<thread_record_t> spare_;
    std::vector<std::unique_ptr<thread_record_t>> records_;
    mutable std::mutex spare_mutex_;
};

} // namespace quorvel
