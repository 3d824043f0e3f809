// The scratch-block pool: a free list threaded through the pooled blocks themselves, so that handing a
// block back needs no memory of its own.
#include "core/framework/legacy_block_pool.h"

#include <cstring>
#include <mutex>

namespace quorvel {

namespace {

std::mutex pool_mutex;
unsigned char* first_free = nullptr;
std::size_t free_count = 0;

unsigned char* next_of(unsigned char* block)
{
    unsigned char* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

} // namespace

void legacy_block_pool::return_block::operator()(unsigned char* block) const noexcept
{
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(pool_mutex);
    std::memcpy(block, &first_free, sizeof first_free);
    first_free = block;
    ++free_count;
}

legacy_block_pool::block_t legacy_block_pool::take()
{
    {
        std::lock_guard<std::mutex> lock(pool_mutex);
        if (unsigned char* block = first_free) {
            first_free = next_of(block);
            --free_count;
            return block_t(block);
        }
    }
    return block_t(new unsigned char[block_size]);
}

void legacy_block_pool::clear()
{
    std::lock_guard<std::mutex> lock(pool_mutex);
    while (unsigned char* block = first_free) {
        first_free = next_of(block);
        delete[] block;
    }
    free_count = 0;
}

std::size_t legacy_block_pool::pooled()
{
    std::lock_guard<std::mutex> lock(pool_mutex);
    return free_count;
}

} // namespace quorvel
