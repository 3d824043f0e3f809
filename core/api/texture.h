// The application's marker of texture nodes: a node that answers it is offered where textures are.
#pragma once

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_texture_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_texture_t;
};

} // namespace quorvel::api
