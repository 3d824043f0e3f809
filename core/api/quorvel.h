// The engine root that the application receives from `quorvel_create`.
#pragma once

#include "core/api/ids.h"
#include "object_model/interfaces.h"

namespace quorvel::api {

struct i_quorvel_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_quorvel_t;
    // The core's class registry, with one reference for the caller.
    virtual iface::iptr<iface::i_object_factory_t> object_factory() = 0;
    // Every change of the node graph is bracketed by these; the outermost pair pauses and resumes the engines.
    // begin_edit returns once every engine's running pass has ended (a pass is cut short between tiles) and
    // throws nothing. end_edit runs each renderer's set-up: a set-up that fails is written to the core log
    // and leaves that renderer paused (it throws nothing for it); it passes on what the preview manager's
    // rebuilding of its preview scenes throws (std::exception), after every engine has resumed.
    virtual void begin_edit() = 0;
    virtual void end_edit() = 0;
    // Stops every engine for good; returns once their running passes have ended. Throws nothing.
    virtual void stop_engines() = 0;
};

} // namespace quorvel::api

// The render core's only export.
extern "C" void quorvel_create(iface::iptr<quorvel::api::i_quorvel_t>* out);
