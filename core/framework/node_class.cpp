// The list of node classes that announced themselves while the library loaded.
#include "core/framework/node_class.h"

#include <stdexcept>

namespace quorvel {

namespace {
std::map<iface::guid_t, node_class_t>& announced()
{
    static std::map<iface::guid_t, node_class_t> classes;
    return classes;
}
} // namespace

const std::map<iface::guid_t, node_class_t>& node_classes() { return announced(); }

node_class_announcement_t::node_class_announcement_t(const node_class_t& node_class)
{
    if (!announced().emplace(node_class.clsid, node_class).second)
        throw std::logic_error("two node classes announce one class id");
}

} // namespace quorvel
