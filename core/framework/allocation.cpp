// Aligned allocation with the render core's error text.
#include "core/framework/allocation.h"

#include <cstdlib>

namespace quorvel {

void* aligned_allocate(std::size_t size, std::size_t alignment)
{
    void* p = nullptr;
    if (posix_memalign(&p, alignment, size ? size : alignment) != 0 || !p)
        throw memory_allocation_failed();
    return p;
}

void aligned_free(void* p) noexcept { std::free(p); }

} // namespace quorvel
