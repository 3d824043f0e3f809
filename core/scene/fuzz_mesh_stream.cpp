// Feeds arbitrary bytes to the triangle mesh reader, as a mesh body of any stored version or as a whole
// object stream: every outcome must be a mesh that keeps its invariants, or an exception. A mesh that
// was read must write and read back to the same arrays.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/framework/embree_device.h"
#include "core/framework/object_factory.h"
#include "core/scene/mesh_stream.h"
#include "object_model/basic_serializer.h"
#include "object_model/object_factory.h"

namespace {

using namespace quorvel;

// The stream versions at which the layout changes, and one on each side.
constexpr std::int32_t versions[] = {0x800, 0x801, 0x10004, 0x10005, 0x10103, 0x10104, 0x10204};
constexpr std::size_t version_count = sizeof versions / sizeof versions[0];

// The node body of a mesh that never had plugs: version 1.0.2, no plugs, no dependents, dirty.
const std::string node_body("\x02\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00", 20);

iface::iptr<iface::i_object_factory_t> registry()
{
    static const iface::iptr<iface::i_object_factory_t> factory = [] {
        embree::init_device();
        auto made = iface::make_basic_factory();
        register_node_classes(*made, node_classes());
        return made;
    }();
    return factory;
}

const triangle_mesh_data_t& data_of(const iface::iptr<iface::i_serializable_t>& mesh)
{
    return static_cast<const triangle_mesh_imp_t&>(*iface::query<api::i_triangle_mesh_t>(mesh)).data();
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void check_mesh(const iface::iptr<iface::i_serializable_t>& mesh, std::int32_t version)
{
    const triangle_mesh_data_t& data = data_of(mesh);
    try {
        data.validate();
    } catch (const std::exception&) {
        std::abort();
    }
    check(data.face_group_boxes.size() == static_cast<std::size_t>(data.face_group_count));
    check(data.scene.has_value());

    auto bytes = std::make_shared<std::stringstream>();
    iface::make_writer(bytes, version)->write_object(mesh);
    iface::iptr<iface::i_serializable_t> again;
    iface::make_reader(bytes, registry(), version)->read_object(again);
    const triangle_mesh_data_t& copy = data_of(again);
    const auto same_vectors = [](const std::vector<vector4_t>& a, const std::vector<vector4_t>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::memcmp(&a[i], &b[i], 12) != 0)
                return false;
        return true;
    };
    check(same_vectors(copy.positions, data.positions) && same_vectors(copy.normals, data.normals));
    check(copy.triangles == data.triangles && copy.face_groups == data.face_groups);
    check(copy.face_group_count == data.face_group_count);
    check(copy.texcoords.size() == data.texcoords.size());
}

} // namespace

// The first byte picks the version (its low bits) and whether the rest is a mesh body after a fixed
// node body (bit 7 clear) or a whole object stream with its own headers (bit 7 set).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::int32_t version = versions[(data[0] & 0x7F) % version_count];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string bytes;
    if (data[0] & 0x80) {
        // only streams that start with a mesh: other classes have targets of their own
        if (rest.size() < 24 || std::memcmp(rest.data() + 8, api::clsids::TriangleMeshSurface.data, 16) != 0)
            return 0;
        bytes = rest;
    } else {
        // a new object of index 0 and the mesh's class id, then the node body
        bytes = std::string("\x02\x00\x00\x00\x00\x00\x00\x00", 8);
        bytes.append(reinterpret_cast<const char*>(api::clsids::TriangleMeshSurface.data), 16);
        bytes += node_body + rest;
    }
    iface::iptr<iface::i_serializable_t> read;
    try {
        iface::make_reader(std::make_shared<std::stringstream>(bytes), registry(), version)->read_object(read);
    } catch (const std::exception&) {
        return 0;
    }
    if (iface::query<api::i_triangle_mesh_t>(read))
        check_mesh(read, version);
    return 0;
}
