// The application's interface to a ColorSpace node: a marker, with no operations; its record is read
// inside the render core.
#pragma once

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_color_space_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_color_space_t;
};

} // namespace quorvel::api
