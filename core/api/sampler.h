// The application's view of a sampler node: a marker that files a class under the samplers; the render
// core reaches samplers through its own interface.
#pragma once

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_sampler_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_sampler_t;
};

} // namespace quorvel::api
