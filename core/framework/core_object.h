// The outer object of every render-core class: the object model's outer object, 64-byte aligned.
#pragma once

#include "core/framework/allocation.h"
#include "object_model/object.h"

namespace quorvel {

template <class Imp>
class core_object_t : public iface::outer_t<Imp>, public aligned_object_t {
public:
    using iface::outer_t<Imp>::outer_t;
    using aligned_object_t::operator new;
    using aligned_object_t::operator delete;
};

} // namespace quorvel
