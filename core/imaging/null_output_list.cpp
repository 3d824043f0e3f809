// NullOutputList: class data.
#include "core/imaging/null_output_list.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

// Describes a node class by its id, interfaces and a text, with no plug entries; the record is a
// function static, built at the first call and shared by later ones.
const node_class_data_t& null_output_list_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::NullOutputList,
        node_class_info(clsids::NullOutputList,
                        {api::iids::i_node1_t, iface::i_serializable_t::iid, api::i_output_list_t::iid}),
        "Imaging node with an empty list of outputs. "});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<null_output_list_t>());

} // namespace quorvel
