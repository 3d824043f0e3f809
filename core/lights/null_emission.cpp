// NullEmission: class data and its maker.
#include "core/lights/null_emission.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

// Supplies the class description of an area emission that gives no light and registers the class,
// while the maker builds a node directly through create_node; the zero answers themselves are
// inline in the header.
const node_class_data_t& null_emission_imp_t::class_data()
{
    // Built on the first call; later calls return a reference to the same object.
    static const node_class_data_t data(node_class_description_t{
        clsids::NullEmission, node_class_info(clsids::NullEmission, answered_interfaces()),
        "Null area emission, which doesn't emit any light. Used to make non-emissive materials."});
    return data;
}

bool make_null_emission_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<null_emission_t>(outer, iid, out);
}

QUORVEL_NODE_CLASS(node_class_of<null_emission_t>());

} // namespace quorvel
