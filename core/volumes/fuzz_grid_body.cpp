// Feeds arbitrary bytes to the volume-grid reader, as the contents of the body's grid record or as a whole
// body after a fixed node body, for either grid class: every outcome must be a node or an exception. A node
// that was read answers lookups and sums, and writes and reads back to the same voxels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/framework/object_factory.h"
#include "core/volumes/vdb_grid.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"

namespace {

using namespace quorvel;

constexpr std::int32_t stream_version = 0x10204;

// The node body of a node without plugs: version 1.0.2, no plugs, no dependents, dirty.
const std::string node_body("\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00", 20);

iface::iptr<iface::i_object_factory_t> registry()
{
    static const iface::iptr<iface::i_object_factory_t> factory = [] {
        openvdb::initialize();
        auto made = iface::make_basic_factory();
        register_node_classes(*made, node_classes());
        return made;
    }();
    return factory;
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

template <class Grid>
void check_node(const iface::iptr<iface::i_serializable_t>& read)
{
    auto node = iface::query<api::i_node1_t>(read);
    check(bool(node));
    auto& inner = dynamic_cast<vdb_grid<Grid>&>(*node);
    const typename Grid::Ptr grid = inner.grid();
    check(grid && !grid->empty());

    render_context_t context(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    const openvdb::CoordBBox box = grid->evalActiveVoxelBoundingBox();
    const openvdb::Vec3d centre = box.getCenter();
    const point_3d_t middle{{float(centre.x()), float(centre.y()), float(centre.z())}};
    inner.value(middle, context);
    const vector4_t origin{float(box.min().x()) - 1.0f, float(centre.y()), float(centre.z()), 1.0f};
    const ray_t ray = make_ray(origin, {1, 0.25f, 0.125f, 0}, 0.0f, INFINITY);
    float partial = 0, start = 0, end = 0;
    inner.integrate(ray, INFINITY, context);
    inner.integrate_to(ray, 3.0f, partial, start, end, context);

    auto bytes = std::make_shared<std::stringstream>();
    iface::make_writer(bytes, stream_version)->write_object(read);
    iface::iptr<iface::i_serializable_t> again;
    iface::make_reader(bytes, registry(), stream_version)->read_object(again);
    const typename Grid::Ptr copy = dynamic_cast<vdb_grid<Grid>&>(*iface::query<api::i_node1_t>(again)).grid();
    check(copy->activeVoxelCount() == grid->activeVoxelCount());
    auto accessor = copy->getConstAccessor();
    for (auto voxel = grid->cbeginValueOn(); voxel; ++voxel)
        if (voxel.isVoxelValue())
            check(accessor.isValueOn(voxel.getCoord()) && accessor.getValue(voxel.getCoord()) == *voxel);
}

} // namespace

// The first byte: bit 0 picks the class (float, vector), bit 1 whether the rest is the grid record's contents
// (clear) or the whole body after the fixed node body (set).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool vector = data[0] & 1;
    const iface::guid_t& clsid = vector ? api::clsids::VDBVec3fGrid : api::clsids::VDBFloatGrid;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // a new object of index 0 and the class id, then the node body
    std::string bytes("\x02\x00\x00\x00\x00\x00\x00\x00", 8);
    bytes.append(reinterpret_cast<const char*>(clsid.data), 16);
    bytes += node_body;
    if (data[0] & 2) {
        bytes += rest;
    } else {
        const auto length = static_cast<std::uint32_t>(rest.size());
        bytes.append(reinterpret_cast<const char*>(&length), 4);
        bytes += rest;
    }
    iface::iptr<iface::i_serializable_t> read;
    try {
        iface::make_reader(std::make_shared<std::stringstream>(bytes), registry(), stream_version)->read_object(read);
    } catch (const std::exception&) {
        return 0;
    }
    if (vector)
        check_node<openvdb::Vec3SGrid>(read);
    else
        check_node<openvdb::FloatGrid>(read);
    return 0;
}
