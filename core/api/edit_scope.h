// The engines' edit bracket as a guard: opened on construction and closed however the caller leaves.
#pragma once

#include <utility>

#include "core/api/quorvel.h"

namespace quorvel::api {

// Opens the bracket of `root` (none for a null root) and closes it when it goes.
struct edit_scope_t {
    explicit edit_scope_t(iface::iptr<i_quorvel_t> engine_root) : root(std::move(engine_root))
    {
        if (root)
            root->begin_edit();
    }
    ~edit_scope_t()
    {
        if (root)
            root->end_edit();
    }
    edit_scope_t(const edit_scope_t&) = delete;
    edit_scope_t& operator=(const edit_scope_t&) = delete;
    iface::iptr<i_quorvel_t> root;
};

} // namespace quorvel::api
