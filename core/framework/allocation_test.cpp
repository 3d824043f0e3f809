// The core's aligned blocks: every way it makes one gives the block cache lines of its own, and a member
// kept on lines of its own shares none with the members beside it.
#include "core/framework/allocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/framework/testing/cache_lines.h"
#include "core/framework/testing/heap_calls.h"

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

// Runs `body` on a thread of its own, whose spare blocks start empty.
template <class Body>
void on_a_new_thread(Body&& body)
{
    std::thread(std::forward<Body>(body)).join();
}

TEST(SpareBlocks, ABlockGivenBackServesItsThreadsNextRequestOfItsRoomWithoutTheHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every block goes back to the heap";
#endif
    const struct {
        const char* what;
        std::size_t given_bytes, given_alignment;
        std::size_t asked_bytes, asked_alignment;
        // whether the block given back serves the request (for a wider alignment, where its address has it)
        bool served;
    } cases[] = {
        {"the same size", 56, 64, 56, 64, true},
        {"no bytes, then one", 0, 64, 1, 64, true},
        {"a smaller size in the same lines", 128, 64, 65, 64, true},
        {"a memory pool's block", 65536, 64, 65536, 64, true},
        {"a pool aligned to its page, then a line", 100, 4096, 100, 64, true},
        {"a line's alignment, then a page's", 100, 64, 100, 4096, true},
        {"a line more than the block has", 64, 64, 65, 64, false},
        {"a line less than the block has", 128, 64, 64, 64, false},
        {"a block larger than any kept", 200 * 1024, 64, 200 * 1024, 64, false},
    };
    for (const auto& c : cases)
        on_a_new_thread([&] {
            SCOPED_TRACE(c.what);
            void* given = aligned_allocate(c.given_bytes, c.given_alignment);
            aligned_free(given);
            const std::int64_t before = testing::aligned_heap_calls_on_this_thread();
            void* asked = aligned_allocate(c.asked_bytes, c.asked_alignment);
            const bool from_heap = testing::aligned_heap_calls_on_this_thread() != before;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(asked) % c.asked_alignment, 0u);
            if (c.served && reinterpret_cast<std::uintptr_t>(given) % c.asked_alignment == 0) {
                EXPECT_FALSE(from_heap) << "the heap was asked for a block this thread gave back";
                EXPECT_EQ(asked, given);
            } else {
                EXPECT_TRUE(from_heap) << "a block given back served a request it does not fit";
            }
            // a block handed out again owns every line it is asked for, as a new one does
            testing::expect_own_lines({{c.what, asked, c.asked_bytes}});
            aligned_free(asked);
        });
}

TEST(SpareBlocks, EachThreadKeepsItsOwnAndAtMostAMebibyte)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every block goes back to the heap";
#endif
    // a block that another thread gave back is that thread's to use again, not this one's
    on_a_new_thread([] {
        void* given = nullptr;
        on_a_new_thread([&] {
            given = aligned_allocate(3 * 64);
            aligned_free(given);
        });
        const std::int64_t before = testing::aligned_heap_calls_on_this_thread();
        void* asked = aligned_allocate(3 * 64);
        EXPECT_EQ(testing::aligned_heap_calls_on_this_thread() - before, 1)
            << "a block given back on another thread served this one";
        aligned_free(asked);
    });

    // twenty pool blocks given back, and as many asked for again: the thread kept those that fit in a
    // mebibyte (sixteen), and the heap made the rest
    on_a_new_thread([] {
        constexpr std::size_t block = 65536;
        constexpr std::int64_t count = 20;
        std::vector<void*> blocks;
        for (std::int64_t i = 0; i < count; ++i)
            blocks.push_back(aligned_allocate(block));
        for (void* b : blocks)
            aligned_free(b);
        blocks.clear();
        const std::int64_t before = testing::aligned_heap_calls_on_this_thread();
        for (std::int64_t i = 0; i < count; ++i)
            blocks.push_back(aligned_allocate(block));
        EXPECT_EQ(testing::aligned_heap_calls_on_this_thread() - before, count - (1 << 20) / block);
        for (void* b : blocks)
            aligned_free(b);
    });
}

} // namespace
} // namespace quorvel
