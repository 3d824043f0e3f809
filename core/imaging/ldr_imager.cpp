// LDRImager: class data.
#include "core/imaging/ldr_imager.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

// Builds the class record of a node that declares no plugs: the static is made at the first call,
// and later calls return the same object.
const node_class_data_t& ldr_imager_imp_t::class_data()
{
    static const node_class_data_t data(quorvel::node_class_description_t{
        clsids::LDRImager,
        node_class_info(clsids::LDRImager,
                        {api::iids::i_node1_t, api::iids::i_imager_t, iids::i_imager_t, iface::i_serializable_t::iid})});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<ldr_imager_t>());

} // namespace quorvel
