// Aligned allocation with the render core's error text.
#include "core/framework/allocation.h"

#include <cstdlib>

namespace quorvel {

void* aligned_allocate(std::size_t size, std::size_t alignment)
{
    if (alignment < cache_line_size)
        alignment = cache_line_size;
    if (size > std::numeric_limits<std::size_t>::max() - cache_line_size)
        throw memory_allocation_failed();
    // the rest of the last line too: the heap would otherwise hand it to the next block
    const std::size_t lines = size ? whole_lines(size) : cache_line_size;
    void* p = nullptr;
    if (posix_memalign(&p, alignment, lines) != 0 || !p)
        throw memory_allocation_failed();
    return p;
}

void aligned_free(void* p) noexcept { std::free(p); }

} // namespace quorvel
