// How the application hands a grid it has read to a volume-grid node. Both sides link the same OpenVDB and
// share the grid by its reference count: the node keeps a reference, never a copy.
#pragma once

#include <openvdb/openvdb.h>

#include "core/api/ids.h"
#include "object_model/unknown.h"

namespace quorvel::api {

// VDBFloatGrid. A null or empty grid changes nothing. A grid the node cannot sample (voxels that are not
// cubes) throws openvdb::RuntimeError and leaves the node as it was. Call inside an edit bracket.
struct i_vdb_grid_float_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_vdb_grid_float_t;
    virtual void set_grid(const openvdb::FloatGrid::Ptr& grid) = 0;
};

// VDBVec3fGrid, the same for grids of three-float vectors.
struct i_vdb_grid_vec3f_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_vdb_grid_vec3f_t;
    virtual void set_grid(const openvdb::Vec3SGrid::Ptr& grid) = 0;
};

} // namespace quorvel::api
