// Thumbnails of materials and textures for the application's node browser: a request names a size and a
// callback that receives the pixels later, on the preview manager's thread, until the request is withdrawn.
#pragma once

#include <cstdint>
#include <functional>

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel {

// Called with the thumbnail's (width, height) and its width x height RGB float triples, rows bottom to top,
// values display-encoded (linear ^ 1/2.2). Both pointers are valid only during the call: copy the pixels.
//
// A delivery runs on the preview manager's thread, or, for a request's first picture, on the asking thread
// inside the request, holding none of the manager's locks; another thread's request or withdrawal waits for it
// to end, holding the engine root's edit gate. So a delivery may: read the pixels; ask a renderer for a pick, a
// selection mask or a camera ray (renderer.h), which then wait for no other thread and find nothing (no object,
// a mask of zeros, a zero ray) while another thread holds the edit gate; ask whether a thumbnail is finished
// (i_preview_finished_t); and end the process (std::exit). It must not ask for or withdraw a thumbnail, open an
// edit bracket (a value's setter opens one), pause, resume or cap a renderer, nor wait for another thread that
// calls the core: each may wait for what waits for this delivery.
using preview_callback_t = std::function<void(const std::int32_t* size, const float* pixels)>;

namespace api {

// Both calls may come from any thread. Each waits until no other thread holds an edit bracket open
// (api::i_quorvel_t::begin_edit), since a request updates the node and builds its preview scene from the
// graph, and a withdrawal may release the last reference on a node: neither runs beside another thread's
// edit; inside the calling thread's own bracket they go on at once. Neither may be called from a callback.
struct i_image_preview_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_image_preview_t;
    // `size` points to (width, height). The id stays live until `cancel_preview`.
    virtual std::uint32_t request_preview(const std::int32_t* size, const preview_callback_t& callback) = 0;
    // An id that is not live is ignored.
    virtual void cancel_preview(const std::uint32_t& id) = 0;
};

// Offered beside i_image_preview_t by the nodes whose thumbnails the engine core's preview manager renders:
// an interface of its own, so that i_image_preview_t keeps its two operations under its id.
struct i_preview_finished_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_preview_finished_t;
    // Whether the thumbnail of `size` (width, height) has had its last pass: its last delivery has been made,
    // and none follows until the node changes. Asked once a delivery has returned, it answers for the pass
    // that delivery ended, for a requester that wants the finished picture rather than each pass.
    virtual bool preview_finished(const std::int32_t* size) = 0;
};

} // namespace api
} // namespace quorvel
