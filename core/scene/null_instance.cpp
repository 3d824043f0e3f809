// The null instance and the process-wide one that keys the scene's medium.
#include "core/scene/null_instance.h"

namespace quorvel {

bool null_instance_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    if (iid != iface::i_unknown_t::iid && iid != i_instance_t::iid)
        return false;
    *static_cast<i_instance_t**>(out) = this;
    add_ref();
    return true;
}

std::int32_t null_instance_t::release()
{
    const std::int32_t count = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

namespace {

struct shared_null_instance_holder_t {
    iface::iptr<i_instance_t> instance{new null_instance_t};
};

shared_null_instance_holder_t& shared_holder()
{
    static shared_null_instance_holder_t holder;
    return holder;
}

// Made while the library loads rather than at first use, so that no render thread races to make it.
[[maybe_unused]] const i_instance_t* const made_at_load = shared_holder().instance.get();

} // namespace

i_instance_t* shared_null_instance() { return shared_holder().instance.get(); }

} // namespace quorvel
