// Flush-to-zero and denormals-are-zero for the calling thread: the render thread sets them before every
// pass and each worker task at its start, as workers are the task scheduler's threads.
#pragma once

#include <pmmintrin.h>

namespace quorvel {

inline void set_flush_to_zero()
{
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
}

} // namespace quorvel
