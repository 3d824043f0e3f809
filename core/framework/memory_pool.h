// The per-thread memory pool of render-time records (scattering functions, emission records, light
// samples): bump allocation at 32-byte alignment inside blocks of a fixed size, kept for reuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/framework/allocation.h"

namespace quorvel::sys {

// Objects placed here are never destroyed one by one: everything cut from the pool dies when its owner
// resets it, so only trivially destructible records (or records whose destructors do nothing) belong here.
template <std::size_t block_size>
class memory_pool {
public:
    static constexpr std::size_t piece_alignment = 32;
    static_assert(block_size % piece_alignment == 0, "blocks hold whole 32-byte units");

    memory_pool() = default;
    memory_pool(const memory_pool&) = delete;
    memory_pool& operator=(const memory_pool&) = delete;
    ~memory_pool()
    {
        for (void* block : owned_)
            aligned_free(block);
    }

    // `size` bytes at 32-byte alignment, never spanning two blocks. Null when `size` exceeds a block or
    // no memory can be had: callers treat null as "no record", never as a crash.
    void* allocate(std::size_t size)
    {
        const std::size_t rounded = (used_ + piece_alignment - 1) / piece_alignment * piece_alignment;
        if (current_ && size <= block_size && rounded + size <= capacity_) {
            used_ = rounded + size;
            return current_ + rounded;
        }
        return allocate_in_next_block(size);
    }

    // The blocks taken so far, none of them ever released before the pool goes.
    std::size_t block_count() const { return owned_.size(); }

    // Every block becomes free again; none is released.
    void reset()
    {
        used_ = 0;
        if (owned_.empty()) {
            current_ = nullptr;
            capacity_ = 0;
            next_free_ = 0;
            return;
        }
        // the first block stays current, so that the next piece is cut without a block change
        current_ = static_cast<char*>(owned_.front());
        capacity_ = block_size;
        next_free_ = 1;
    }

private:
    // The rare path, kept out of line so that the cut above stays small where it is inlined.
    [[gnu::noinline, gnu::cold]] void* allocate_in_next_block(std::size_t size)
    {
        if (size > block_size)
            return nullptr;
        char* block = next_block();
        if (!block)
            return nullptr;
        current_ = block;
        capacity_ = block_size;
        used_ = size;
        return current_;
    }

    // The next owned block not in use since the last reset, or a new one (64-byte aligned) added to the
    // owned list.
    char* next_block()
    {
        if (next_free_ < owned_.size())
            return static_cast<char*>(owned_[next_free_++]);
        try {
            owned_.reserve(owned_.size() + 1);
            void* block = aligned_allocate(block_size);
            owned_.push_back(block);
            next_free_ = owned_.size();
            return static_cast<char*>(block);
        } catch (const std::bad_alloc&) {
            return nullptr;
        } catch (const memory_allocation_failed&) {
            return nullptr;
        }
    }

    char* current_ = nullptr;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    // owned_[0, next_free_) are in use since the last reset, the rest are free
    line_vector<void*> owned_;
    std::size_t next_free_ = 0;
};

// Where each thread's pool starts: a page, so that no two threads' pools share a page, nor a cache line.
constexpr std::size_t thread_pool_alignment = 4096;

// One pool for each of `count` threads, each on an allocation of its own that starts a page and fills
// whole lines: a pool's head changes with every piece it cuts, and every sample of its thread resets it.
template <class Pool>
std::vector<std::shared_ptr<Pool>> make_thread_pools(std::size_t count)
{
    std::vector<std::shared_ptr<Pool>> pools;
    pools.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        pools.push_back(make_line_shared_aligned<Pool>(thread_pool_alignment));
    return pools;
}

} // namespace quorvel::sys
