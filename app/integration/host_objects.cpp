// The content order of host objects.
#include "app/integration/host_objects.h"

namespace dorevezuvi {

bool host_object_less(const iface::iptr<iface::i_unknown_t>& a, const iface::iptr<iface::i_unknown_t>& b)
{
    auto left = iface::query<QuorvelIntegration::i_comparable_t>(a);
    auto right = iface::query<QuorvelIntegration::i_comparable_t>(b);
    if (left && right)
        return left->less(right);
    // std::less orders pointers to unrelated objects consistently, which a plain < does not
    // promise and a map keyed with this order needs.
    return std::less<iface::i_unknown_t*>()(a.get(), b.get());
}

} // namespace dorevezuvi
