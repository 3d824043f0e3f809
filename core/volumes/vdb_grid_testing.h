// Test helpers for the volume grids: nodes of either class, their inner objects, small grids of known
// voxels, and rays.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/framework/testing/node_body.h"
#include "core/volumes/vdb_grid.h"

namespace vdb_grid_testing {

using namespace quorvel;
using iface::iptr;

// The two classes side by side, for tables that run over both.
template <class Grid>
struct grid_class;
template <>
struct grid_class<openvdb::FloatGrid> {
    using outer_t = vdb_grid_float_t;
    using public_t = api::i_vdb_grid_float_t;
    static constexpr const char* name = "VDBFloatGrid";
    static iface::guid_t clsid() { return api::clsids::VDBFloatGrid; }
    static float voxel(float v) { return v; }
};
template <>
struct grid_class<openvdb::Vec3SGrid> {
    using outer_t = vdb_grid_vec3f_t;
    using public_t = api::i_vdb_grid_vec3f_t;
    static constexpr const char* name = "VDBVec3fGrid";
    static iface::guid_t clsid() { return api::clsids::VDBVec3fGrid; }
    static openvdb::Vec3s voxel(float v) { return openvdb::Vec3s(v, v, v); }
};

template <class Grid>
vdb_grid<Grid>& imp(const iptr<api::i_node1_t>& node)
{
    return dynamic_cast<vdb_grid<Grid>&>(*node);
}

// A grid of voxel size 1 with `value` active at each of `voxels`; the rest background 0.
template <class Grid>
typename Grid::Ptr grid_with(std::initializer_list<openvdb::Coord> voxels, typename Grid::ValueType value)
{
    auto grid = Grid::create(typename Grid::ValueType(0.0f));
    grid->setTransform(openvdb::math::Transform::createLinearTransform(1.0));
    auto accessor = grid->getAccessor();
    for (const openvdb::Coord& at : voxels)
        accessor.setValueOn(at, value);
    return grid;
}

// A float grid whose leaf at the origin, voxels (0..7)^3, is filled with `value`.
inline openvdb::FloatGrid::Ptr filled_leaf(float value)
{
    auto grid = openvdb::FloatGrid::create(0.0f);
    grid->setTransform(openvdb::math::Transform::createLinearTransform(1.0));
    grid->tree().fill(openvdb::CoordBBox(openvdb::Coord(0), openvdb::Coord(7)), value, true);
    grid->tree().voxelizeActiveTiles();
    return grid;
}

} // namespace vdb_grid_testing
