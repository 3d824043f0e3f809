// The core tests' posix_memalign: counts each thread's calls and hands them on to the C library's (or to
// a sanitizer's, which stands in front of it), so that a test sees which of its steps asked the heap.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>

#include "core/framework/testing/heap_calls.h"

namespace {

thread_local std::int64_t calls_on_this_thread = 0;

} // namespace

extern "C" int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    using posix_memalign_t = int (*)(void**, std::size_t, std::size_t);
    static const auto next = reinterpret_cast<posix_memalign_t>(dlsym(RTLD_NEXT, "posix_memalign"));
    ++calls_on_this_thread;
    return next(block, alignment, size);
}

namespace quorvel::testing {

std::int64_t aligned_heap_calls_on_this_thread() { return calls_on_this_thread; }

} // namespace quorvel::testing
