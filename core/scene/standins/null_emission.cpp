// Class data of the null emission stand-in: the real class's id, names and listed interfaces, no plugs.
#include "core/scene/standins/null_emission.h"

#include "core/framework/class_table.h"

namespace quorvel::standins {

const node_class_data_t& null_emission_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::NullEmission, node_class_info(clsids::NullEmission, answered_interfaces()), "No emission."});
    return data;
}

bool make_null_emission_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<null_emission_t>(outer, iid, out);
}

} // namespace quorvel::standins
