// The engine core's one preview manager: it queues thumbnail renders per node and size, runs them pass by
// pass on a thread of its own and hands the pixels to the requesters' callbacks.
#pragma once

#include <cstdint>

#include "core/framework/engine.h"

namespace quorvel {

// `thread_budget` is the idle budget, clamped to [1, 100].
iface::iptr<i_preview_manager_t> make_preview_manager(std::uint64_t thread_budget);

} // namespace quorvel
