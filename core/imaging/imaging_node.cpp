// The imaging node base's class information.
#include "core/imaging/imaging_node.h"

namespace quorvel {

iface::guid_set imaging_interfaces()
{
    return iface::guid_set{api::iids::i_node1_t,        iface::i_serializable_t::iid, api::i_output_t::iid,
                           quorvel::i_output_t::iid,              api::i_output_image_t::iid,  api::i_output_list_t::iid,
                           api::iids::i_imaging_t};
}

} // namespace quorvel
