// VDBVec3fGrid: class data and registration.
#include "core/volumes/vdb_grid.h"

namespace quorvel {

// Builds the Vec3f grid's class description once, on the first call, and registers the node class
// under it.
template <>
const node_class_data_t& vdb_grid<openvdb::Vec3SGrid>::class_data()
{
    static const node_class_data_t data(describe_vdb_grid_class(api::clsids::VDBVec3fGrid, api::iids::i_vdb_grid_vec3f_t));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<vdb_grid_vec3f_t>());

} // namespace quorvel
