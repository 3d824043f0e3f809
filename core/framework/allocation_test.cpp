// The core's aligned blocks: every way it makes one gives the block cache lines of its own, and a member
// kept on lines of its own shares none with the members beside it.
#include "core/framework/allocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/framework/testing/cache_lines.h"

namespace quorvel {
namespace {

using testing::add_elements;
using testing::expect_own_lines;
using testing::line_block_t;

// as large as a memory pool's head, which shared a line with a face group
struct record_t {
    char bytes[56];
};
struct small_object_t : aligned_object_t {
    char bytes[56];
};
struct alignas(128) wide_object_t : aligned_object_t {
    char bytes[136];
};

TEST(CacheLines, EveryWayOfMakingABlockGivesItLinesOfItsOwn)
{
    // every block stays alive until the heap has been asked about all of them
    std::vector<std::shared_ptr<void>> held;
    std::vector<line_block_t> blocks;
    const struct {
        std::size_t bytes;
        std::size_t alignment;
    } sizes[] = {{0, 64}, {1, 64}, {56, 64}, {64, 64}, {65, 64}, {368, 64}, {40, 16}, {100, 4096}, {65536, 64}};
    for (const auto& c : sizes) {
        void* block = aligned_allocate(c.bytes, c.alignment);
        held.emplace_back(block, aligned_free);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u) << c.bytes << " bytes";
        blocks.push_back({"aligned_allocate(" + std::to_string(c.bytes) + ", " + std::to_string(c.alignment) + ")",
                          block, c.bytes});
    }

    std::shared_ptr<small_object_t> small(new small_object_t);
    blocks.push_back({"an aligned object of 56 bytes", small.get(), sizeof(small_object_t)});
    std::shared_ptr<wide_object_t> wide(new wide_object_t);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % alignof(wide_object_t), 0u);
    blocks.push_back({"an aligned object aligned wider than a line", wide.get(), sizeof(wide_object_t)});

    const line_unique_ptr<record_t> unique = make_line_unique<record_t>();
    blocks.push_back({"make_line_unique", unique.get(), sizeof(record_t)});
    const std::shared_ptr<record_t> shared = make_line_shared<record_t>();
    blocks.push_back({"make_line_shared", shared.get(), sizeof(record_t)});

    line_vector<float> three(3, 1.0f);
    add_elements(blocks, "a vector of three floats", three);
    line_vector<record_t> grown;
    for (int i = 0; i < 11; ++i)
        grown.push_back(record_t{});
    add_elements(blocks, "a vector grown one record at a time", grown);
    expect_own_lines(blocks);
}

TEST(CacheLines, AMemberOnLinesOfItsOwnSharesNoneWithItsNeighbours)
{
    struct counted_t : aligned_object_t {
        std::int32_t before = 1;
        own_lines_t<std::atomic<std::int64_t>> counter{7};
        std::int32_t after = 2;
    };
    const std::unique_ptr<counted_t> object(new counted_t);
    const auto line_of = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) / cache_line_size; };
    EXPECT_NE(line_of(&object->before), line_of(object->counter.get()));
    EXPECT_NE(line_of(&object->after), line_of(object->counter.get()));
    EXPECT_EQ(object->counter->load(), 7);
    expect_own_lines({{"an object holding a member on lines of its own", object.get(), sizeof(counted_t)}});
}

} // namespace
} // namespace quorvel
