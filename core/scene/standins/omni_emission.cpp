// Class data of the omni emission stand-in: the real class's id, names and listed interfaces, no plugs.
#include "core/scene/standins/omni_emission.h"

#include "core/framework/class_table.h"

namespace quorvel::standins {

const node_class_data_t& omni_emission_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::OmniEmission, node_class_info(clsids::OmniEmission, answered_interfaces()),
        "Emits light equally in every direction."});
    return data;
}

bool make_omni_emission_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<omni_emission_t>(outer, iid, out);
}

} // namespace quorvel::standins
