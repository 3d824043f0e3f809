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
    virtual void begin_edit() = 0;
    virtual void end_edit() = 0;
    virtual void stop_engines() = 0;
};

} // namespace quorvel::api

// The render core's only export.
extern "C" void quorvel_create(iface::iptr<quorvel::api::i_quorvel_t>* out);
