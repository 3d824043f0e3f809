// The application's interface to a Text node: the byte string it holds, which the core never interprets.
#pragma once

#include <string>

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_string_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_string_t;
    // Brackets itself in an edit and invalidates the node and everything downstream, even when the text
    // does not change.
    virtual void set_value(const std::string& text) = 0;
    // Replaces whatever `out` held with the stored text.
    virtual void get_value(std::string& out) const = 0;
};

} // namespace quorvel::api
