// Whether heap blocks lie on cache lines of their own: what the render threads write during a pass, and
// what every sample reads, so that no thread's write lands on a line that another thread uses.
#pragma once

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/framework/allocation.h"

namespace quorvel::testing {

// A heap block as the allocator handed it out: its start and the bytes its owner uses.
struct line_block_t {
    std::string what;
    const void* block;
    std::size_t bytes;
};

// The room the heap gave each of `blocks`, in order, as far as it could tell. The heap reads a block's room
// from the words before its start, and for an address that does not start a block of its own (an object
// that make_shared put beside its count, say) those words are anything and the answer may be a crash: so
// it is asked in a child process, which hands the rooms back one by one. Fewer rooms than blocks come back
// when it crashed at the first block missing.
inline std::vector<std::size_t> heap_rooms(const std::vector<line_block_t>& blocks)
{
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe to a child process: errno " << errno;
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        for (const line_block_t& b : blocks) {
            const std::size_t room = malloc_usable_size(const_cast<void*>(b.block));
            if (write(ends[1], &room, sizeof room) != static_cast<ssize_t>(sizeof room))
                _exit(1);
        }
        _exit(0);
    }
    close(ends[1]);
    std::vector<std::size_t> rooms;
    if (child < 0) {
        ADD_FAILURE() << "no child process: errno " << errno;
        close(ends[0]);
        return rooms;
    }
    std::size_t room = 0;
    while (rooms.size() < blocks.size() && read(ends[0], &room, sizeof room) == static_cast<ssize_t>(sizeof room))
        rooms.push_back(room);
    close(ends[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return rooms;
}

// Each block starts on a cache line, and the heap gave it every line its bytes touch: room for them
// rounded up to whole lines, so that no other block begins before its last line ends.
inline void expect_own_lines(const std::vector<line_block_t>& blocks)
{
    for (const line_block_t& b : blocks) {
        const auto at = reinterpret_cast<std::uintptr_t>(b.block);
        if (!b.block || at % cache_line_size != 0)
            ADD_FAILURE() << b.what << " (" << b.bytes << " bytes at " << b.block << ") starts "
                          << at % cache_line_size << " bytes into a cache line";
    }
    const std::vector<std::size_t> rooms = heap_rooms(blocks);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const line_block_t& b = blocks[i];
        if (i == rooms.size()) {
            ADD_FAILURE() << b.what << " (" << b.bytes << " bytes at " << b.block
                          << ") does not start a heap block: asked for its room, the heap crashed";
            return;
        }
        EXPECT_GE(rooms[i], whole_lines(b.bytes))
            << b.what << " (" << b.bytes << " bytes at " << b.block << ") has room for " << rooms[i]
            << " bytes: the heap may hand the rest of its last cache line to another block";
    }
}

// Each member starts a cache line and fills whole lines, wherever its object lies (its type is aligned to a
// line at least): no other member of its object shares one of its lines.
inline void expect_members_on_own_lines(const std::vector<member_place_t>& places)
{
    for (const member_place_t& place : places) {
        const std::size_t into_line = reinterpret_cast<std::uintptr_t>(place.at) % cache_line_size;
        if (into_line != 0 || place.bytes % cache_line_size != 0 || place.alignment < cache_line_size)
            ADD_FAILURE() << place.what << " (" << place.bytes << " bytes aligned to " << place.alignment << ", "
                          << into_line << " bytes into a cache line) shares its cache lines with the members "
                          << "beside it";
    }
}

// A vector's elements as a block; none while it holds no storage.
template <class Vector>
void add_elements(std::vector<line_block_t>& blocks, const std::string& what, const Vector& elements)
{
    if (elements.capacity() > 0)
        blocks.push_back({what, elements.data(), elements.capacity() * sizeof(typename Vector::value_type)});
}

} // namespace quorvel::testing
