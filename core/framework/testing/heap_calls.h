// How often the calling thread has asked the C library's heap for an aligned block (posix_memalign), as
// counted by the core tests' program, which puts its own counting posix_memalign in front of the library's.
#pragma once

#include <cstdint>

namespace quorvel::testing {

std::int64_t aligned_heap_calls_on_this_thread();

} // namespace quorvel::testing
