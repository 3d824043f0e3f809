// Class data and registration of Mapping3D.
#include "core/values/mapping_3d.h"

#include "core/framework/node_class.h"

namespace quorvel {

// Builds the class description once, on the first call, through the describe function shared by
// the matrix mappings, then registers creation, deserialization and class information under the
// Mapping3D id.
const node_class_data_t& mapping_3d_imp_t::class_data()
{
    static const node_class_data_t data(describe(
        api::clsids::Mapping3D,
        "This node is used to map points in 3d space to points on the surface, using the provided transformation. ",
        {}, "Mapping 3D"));
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::Mapping3D, mapping_3d_t::create_registered, mapping_3d_t::deserialize,
                   &mapping_3d_t::class_info);

} // namespace quorvel
