// The engine core's one preview manager: it keeps one entry per node and thumbnail size, queues one task
// per entry that needs rendering, runs the tasks pass by pass on a thread of its own and hands the pixels
// to the requesters' callbacks. It is an engine: paused for the outermost edit, and at the resume it
// renders again the thumbnails that are asked for of every node that changed meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/framework/engine.h"
#include "core/renderer/preview_task.h"

namespace quorvel {

struct preview_manager_options_t {
    // Work items a pass gets once the last request or change is 5 s old; clamped to [1, 100].
    std::uint64_t idle_thread_budget = 1;
    // Work items a pass gets while requests are recent; 0 for the task scheduler's default thread count.
    std::uint64_t busy_thread_count = 0;
    // Microseconds on any fixed origin; empty for the wall clock. Tests pass their own to age requests.
    std::function<std::int64_t()> clock;
    // Makes the task for a new or changed entry; empty for the standard choice (a texture's flat
    // thumbnail, else a material's preview render, else none). May return null for no task.
    std::function<std::shared_ptr<preview_task_t>(iface::i_unknown_t* node, std::int32_t width, std::int32_t height,
                                                  std::shared_ptr<float> image, const preview_pause_flag_t* pause_flag)>
        make_task;
    // Called on the manager's thread once a pass's picture is stored, so that a request that joins from then on
    // is handed it at once, and before it is handed to the callbacks that were waiting for it; empty for none.
    // Tests widen that moment with it.
    std::function<void()> before_delivery;
};

// Registers the manager with the engine core as an engine until it is destroyed.
iface::iptr<i_preview_manager_t> make_preview_manager(preview_manager_options_t options);

// The standard task for a node: a flat thumbnail when it answers the 2D colour interface, a preview render
// when it answers the material interface, else null. Runs the node's update first.
std::shared_ptr<preview_task_t> make_standard_preview_task(iface::i_unknown_t* node, std::int32_t width,
                                                           std::int32_t height, std::shared_ptr<float> image,
                                                           const preview_pause_flag_t* pause_flag);

} // namespace quorvel
