// The application's view of the image film: a marker listed by the film class (never answered), and the
// frame-buffer debug interface that a renderer forwards to its film.
#pragma once

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_film_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_film_t;
};

// Two slots kept for the interface's layout; the image film answers the interface and does nothing in
// either.
struct i_framebuffer_debug_info_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_framebuffer_debug_info_t;
    virtual void debug_slot_0() = 0;
    virtual void debug_slot_1() = 0;
};

} // namespace quorvel::api
