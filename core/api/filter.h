// The application's view of a reconstruction filter node: a marker that files a class under "Filters";
// no filter answers it, the render core reaches filters through its own interface.
#pragma once

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_filter_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_filter_t;
};

} // namespace quorvel::api
