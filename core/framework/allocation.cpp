// Aligned allocation with the render core's error text, and each thread's spare blocks.
#include "core/framework/allocation.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>

namespace quorvel {

namespace {

// The blocks a thread gave back, kept for its next requests of the same room. Every pass, each render
// worker makes the same few dozen blocks and drops them at its end (its sampler and their arrays, its
// camera and integrator instances with their sets and pools, its context's medium stack). The C library
// serves no aligned request from its per-thread cache: each one takes the lock of the thread's arena,
// and so does each give-back once that cache is full of blocks no aligned request takes. With an arena
// for every thread those locks are taken without a wait; with one arena for the whole process (or once
// there are more threads than arenas) every worker queues on one lock, and writes the arena's bins and
// heads, at every pass's start and end. Kept here, a worker's blocks of one pass are those of the next,
// still in its own caches, and the heap is not asked.
//
// A block is kept by the room the heap gave it (what malloc_usable_size tells, in whole lines) and
// serves a request of as many lines; a request aligned wider than a line takes a kept block only where
// it starts at that alignment. Nothing is kept under AddressSanitizer, which must see every block freed.
class spare_blocks_t {
public:
    // rooms of up to a memory pool's block and a little more (the largest block a worker makes per pass)
    static constexpr std::size_t largest_kept = 128 * 1024;
    // how much one thread keeps at most: a worker's pass takes about 100 KB of blocks
    static constexpr std::size_t most_kept = 1024 * 1024;
    static constexpr std::size_t rooms = 16;
    static constexpr std::size_t per_room = 64;

    spare_blocks_t() = default;
    spare_blocks_t(const spare_blocks_t&) = delete;
    spare_blocks_t& operator=(const spare_blocks_t&) = delete;
    ~spare_blocks_t()
    {
        for (room_t& room : rooms_)
            for (std::uint32_t i = 0; i < room.count; ++i)
                std::free(room.blocks[i]);
    }

    // A kept block of `lines` lines that starts at a multiple of `alignment`, or null.
    void* take(std::size_t lines, std::size_t alignment)
    {
        for (room_t& room : rooms_) {
            if (room.lines != lines || room.count == 0)
                continue;
            // the block given back last first: its lines are the likeliest still in this core's caches
            for (std::uint32_t i = room.count; i-- > 0;) {
                void* block = room.blocks[i];
                if (reinterpret_cast<std::uintptr_t>(block) % alignment != 0)
                    continue;
                room.blocks[i] = room.blocks[--room.count];
                kept_bytes_ -= lines * cache_line_size;
                return block;
            }
            return nullptr;
        }
        return nullptr;
    }

    // Keeps `block`, whose room is `lines` lines; false when this thread keeps no more.
    bool keep(void* block, std::size_t lines)
    {
        const std::size_t bytes = lines * cache_line_size;
        if (lines == 0 || bytes > largest_kept || kept_bytes_ + bytes > most_kept)
            return false;
        room_t* free_room = nullptr;
        for (room_t& room : rooms_) {
            if (room.lines == lines) {
                if (room.count == per_room)
                    return false;
                free_room = &room;
                break;
            }
            if (!free_room && room.count == 0)
                free_room = &room;
        }
        if (!free_room)
            return false;
        free_room->lines = lines;
        free_room->blocks[free_room->count++] = block;
        kept_bytes_ += bytes;
        return true;
    }

private:
    struct room_t {
        std::size_t lines = 0;
        std::uint32_t count = 0;
        void* blocks[per_room];
    };
    room_t rooms_[rooms];
    std::size_t kept_bytes_ = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool keep_spares = false;
#else
constexpr bool keep_spares = true;
#endif

// Whether this thread's spares are gone (its thread-local objects are being destroyed): blocks given
// back from then on, by later destructors, go to the heap.
thread_local bool spares_gone = false;

struct spares_holder_t {
    spare_blocks_t blocks;
    ~spares_holder_t() { spares_gone = true; }
};

spare_blocks_t* this_threads_spares()
{
    if (!keep_spares || spares_gone)
        return nullptr;
    thread_local spares_holder_t holder;
    return &holder.blocks;
}

} // namespace

void* aligned_allocate(std::size_t size, std::size_t alignment)
{
    if (alignment < cache_line_size)
        alignment = cache_line_size;
    if (size > std::numeric_limits<std::size_t>::max() - cache_line_size)
        throw memory_allocation_failed();
    // the rest of the last line too: the heap would otherwise hand it to the next block
    const std::size_t lines = size ? whole_lines(size) : cache_line_size;
    if (spare_blocks_t* spares = this_threads_spares())
        if (void* block = spares->take(lines / cache_line_size, alignment))
            return block;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, lines) != 0 || !p)
        throw memory_allocation_failed();
    return p;
}

void aligned_free(void* p) noexcept
{
    if (!p)
        return;
    if (spare_blocks_t* spares = this_threads_spares())
        if (spares->keep(p, malloc_usable_size(p) / cache_line_size))
            return;
    std::free(p);
}

} // namespace quorvel
