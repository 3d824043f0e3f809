#include "core/framework/memory_pool.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/testing/cache_lines.h"

namespace quorvel::sys {
namespace {

using small_pool_t = memory_pool<256>;

std::vector<void*> cut(small_pool_t& pool, const std::vector<std::size_t>& sizes)
{
    std::vector<void*> pieces;
    for (std::size_t size : sizes)
        pieces.push_back(pool.allocate(size));
    return pieces;
}

TEST(MemoryPoolTest, PiecesAreAlignedAndNeverSpanTwoBlocks)
{
    small_pool_t pool;
    const std::vector<void*> pieces = cut(pool, {1, 40, 200, 100, 256, 3});
    for (void* piece : pieces) {
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % small_pool_t::piece_alignment, 0u);
    }
    // 1 and 40 share the first block (40 starts at 32); 200 no longer fits and opens the second
    EXPECT_EQ(static_cast<char*>(pieces[1]) - static_cast<char*>(pieces[0]), 32);
    EXPECT_NE(static_cast<char*>(pieces[2]) - static_cast<char*>(pieces[0]), 64);
    EXPECT_EQ(pool.allocate(257), nullptr);
}

TEST(MemoryPoolTest, ResetHandsOutTheSameBlocksInTheSameOrder)
{
    small_pool_t pool;
    const std::vector<std::size_t> sizes{64, 200, 256, 8, 120, 130};
    const std::vector<void*> first = cut(pool, sizes);
    for (int round = 0; round < 3; ++round) {
        pool.reset();
        EXPECT_EQ(cut(pool, sizes), first) << "round " << round;
    }
    // a shorter run after a reset starts at the same first piece, and a longer one grows past the kept blocks
    pool.reset();
    EXPECT_EQ(pool.allocate(16), first[0]);
    pool.reset();
    std::vector<std::size_t> longer = sizes;
    longer.insert(longer.end(), {256, 256});
    const std::vector<void*> grown = cut(pool, longer);
    EXPECT_EQ(std::vector<void*>(grown.begin(), grown.begin() + 6), first);
    EXPECT_NE(grown[6], nullptr);
    EXPECT_NE(grown[7], nullptr);
    EXPECT_NE(grown[6], grown[7]);
}

TEST(MemoryPoolTest, ResetOfAnUnusedPoolIsHarmless)
{
    small_pool_t pool;
    pool.reset();
    void* piece = pool.allocate(32);
    ASSERT_NE(piece, nullptr);
    pool.reset();
    EXPECT_EQ(pool.allocate(32), piece);
}

TEST(MemoryPoolTest, EachThreadsPoolAndItsBlocksLieOnLinesOfTheirOwn)
{
    // a pool's head changes with every piece and every reset: on a line beside another thread's pool or
    // the scene, it would make every sample of the other threads miss
    const auto pools = make_thread_pools<small_pool_t>(4);
    ASSERT_EQ(pools.size(), 4u);
    std::vector<testing::line_block_t> blocks;
    for (std::size_t i = 0; i < pools.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pools[i].get()) % thread_pool_alignment, 0u)
            << "pool " << i << " does not start a page";
        blocks.push_back({"pool " + std::to_string(i), pools[i].get(), sizeof(small_pool_t)});
        // the first piece of a fresh pool starts its first block
        blocks.push_back({"the first block of pool " + std::to_string(i), pools[i]->allocate(8), 256});
        // a second block comes from the same allocator
        blocks.push_back({"the second block of pool " + std::to_string(i), pools[i]->allocate(256), 256});
    }
    testing::expect_own_lines(blocks);
}

} // namespace
} // namespace quorvel::sys
