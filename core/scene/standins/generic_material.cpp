// Class data of the generic material stand-in: the real class's id, names and listed interfaces, no plugs.
#include "core/scene/standins/generic_material.h"

#include "core/framework/class_table.h"

namespace quorvel::standins {

const node_class_data_t& generic_material_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::GenericMaterial,
        node_class_info(api::clsids::GenericMaterial,
                        {api::i_node1_t::iid, api::i_material_t::iid, quorvel::i_material_t::iid, api::iids::i_image_preview_t,
                         iface::i_serializable_t::iid}),
        "Implements a generic, highly customizable material."});
    return data;
}

} // namespace quorvel::standins
