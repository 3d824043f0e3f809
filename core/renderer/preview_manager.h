// The preview manager as the engine core sees it: an engine that renders node thumbnails. Until the
// thumbnail renderer exists it holds no work: it registers as an engine and answers the core's calls.
#pragma once

#include <cstdint>

#include "core/framework/engine.h"

namespace quorvel {

iface::iptr<i_preview_manager_t> make_preview_manager(std::int64_t thread_budget);

} // namespace quorvel
