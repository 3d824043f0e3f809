// Writing and reading the triangle mesh body, chunk by chunk, in every stored layout.
#include "core/scene/mesh_stream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/scene/legacy_acceleration.h"

namespace quorvel::mesh_stream {

namespace {

using api::invalid_mesh;
using iface::i_serializer_t;
using iface::iptr;

// Records moved per read or write: arrays of any size go through a buffer of bounded size, and a forged
// count costs at most one chunk beyond the bytes the stream really holds.
constexpr std::size_t chunk_records = 1 << 14;

// Writes a 32-bit count and then the records, Record bytes each, as encode lays them out. An empty
// array is just the count 0, since the loop never runs. With 20000 items of 12 bytes the buffer
// takes 196608 bytes, and two writes move 16384 and then 3616 records.
template <std::size_t Record, class T, class Encode>
void write_array(const iptr<i_serializer_t>& serializer, const std::vector<T>& items, Encode encode)
{
    // The count is stored in 32 bits, so a longer array is refused before anything is written
    // rather than stored with a wrapped count.
    if (items.size() > UINT32_MAX)
        throw std::length_error("mesh array too long for the stream format");
    iface::write_value(serializer, static_cast<std::uint32_t>(items.size()));
    std::vector<unsigned char> staging(std::min(items.size(), chunk_records) * Record);
    for (std::size_t done = 0; done < items.size();) {
        const std::size_t n = std::min(chunk_records, items.size() - done);
        for (std::size_t i = 0; i < n; ++i)
            encode(items[done + i], staging.data() + i * Record);
        serializer->write(staging.data(), n * Record);
        done += n;
    }
}

// The count comes from the caller and not from the stream, because the face-group boxes are stored
// without one. The caller must have checked it against its limit.
template <std::size_t Record, class T, class Decode>
std::vector<T> read_array(const iptr<i_serializer_t>& serializer, std::uint64_t count, Decode decode)
{
    std::vector<T> items;
    std::vector<unsigned char> staging(static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk_records)) * Record);
    for (std::uint64_t done = 0; done < count;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_records, count - done));
        serializer->read(staging.data(), n * Record);
        // Grows only after the read above has delivered the chunk, so a count of 2147483647 over a
        // short stream throws from read while items is still small.
        items.resize(static_cast<std::size_t>(done) + n);
        for (std::size_t i = 0; i < n; ++i)
            items[static_cast<std::size_t>(done) + i] = decode(staging.data() + i * Record);
        done += n;
    }
    return items;
}

// Stores x, y and z as 12 bytes and drops the fourth component, which decode_vector sets to 0.
void encode_vector(const vector4_t& v, unsigned char* out)
{
    const float xyz[3] = {v.x, v.y, v.z};
    std::memcpy(out, xyz, sizeof xyz);
}

vector4_t decode_vector(const unsigned char* in)
{
    float xyz[3];
    std::memcpy(xyz, in, sizeof xyz);
    return vector4_t{xyz[0], xyz[1], xyz[2], 0.0f};
}

// Copies the object's own bytes, so the Record given to write_array must equal sizeof(T): 8 for
// float2, 12 for mesh_triangle_t, 4 for int32.
template <class T>
void encode_raw(const T& value, unsigned char* out)
{
    std::memcpy(out, &value, sizeof value);
}

// Goes through memcpy because a record inside the staging buffer need not be aligned for T.
template <class T>
T decode_raw(const unsigned char* in)
{
    T value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// A box takes 24 bytes: the minimum at offset 0, the maximum at offset 12.
void encode_box(const bounding_box_t& box, unsigned char* out)
{
    encode_vector(box.minimum, out);
    encode_vector(box.maximum, out + 12);
}

bounding_box_t decode_box(const unsigned char* in)
{
    bounding_box_t box;
    box.minimum = decode_vector(in);
    box.maximum = decode_vector(in + 12);
    return box;
}

bool option_set(const iptr<i_serializer_t>& serializer)
{
    const iface::any_map& options = serializer->params();
    const auto it = options.find(no_geometry_option);
    // only a boolean counts; an entry of another type is as good as absent
    return it != options.end() && it->second.type() == typeid(bool) && boost::any_cast<bool>(it->second);
}

// Must run before read_array is given the count, since read_array sets no limit of its own.
void check_count(std::uint64_t count, std::uint64_t limit, const char* what)
{
    if (count > limit)
        throw invalid_mesh("stored " + std::string(what) + " count " + std::to_string(count) +
                           " exceeds the limit of " + std::to_string(limit));
}

// A count of 0 means that the mesh has no such array and passes. Otherwise there must be one entry
// per vertex: 2 normals for 3 vertices throw.
void check_per_vertex(std::uint32_t count, std::uint32_t vertex_count, const char* what)
{
    if (count != 0 && count != vertex_count)
        throw invalid_mesh("stored " + std::to_string(count) + " " + what + " for " + std::to_string(vertex_count) +
                           " vertices");
}

// Before 0.8.1: 32 bytes, seven int32, then int32 A and B and that many bytes each (none when not
// positive).
void skip_oldest_block(const deserializer_t& reader)
{
    reader.skip(1, 32 + 7 * 4);
    const auto a = reader.read_value<std::int32_t>();
    const auto b = reader.read_value<std::int32_t>();
    // Clamped while still signed: -1 converted directly to 64 unsigned bits would ask for a skip
    // of 18446744073709551615 bytes. With A = 3 and B = 2 the whole block is 60 + 8 + 5 = 73
    // bytes.
    reader.skip(static_cast<std::uint64_t>(std::max(a, 0)), 1);
    reader.skip(static_cast<std::uint64_t>(std::max(b, 0)), 1);
}

} // namespace

// The order of the writes is the format: read_body takes the fields in the same order, and nothing
// in the stream names them, so a change here needs the same change there under a version check.
void write_body(const iptr<i_serializer_t>& serializer, const triangle_mesh_data_t& mesh, std::int32_t flags)
{
    const std::int32_t version = serializer->version();
    const bool has_flag_words = version >= flag_words_version;
    // Layouts without flag words always carry the geometry.
    const bool geometry_stored =
        !has_flag_words || !((flags & api::i_triangle_mesh_t::external_geometry) && option_set(serializer));
    if (has_flag_words) {
        iface::write_value<std::int32_t>(serializer, geometry_stored ? 1 : 0);
        iface::write_value<std::int32_t>(serializer, 0); // no acceleration data
    }
    // Written even without geometry, because the reader sizes the material slots by it.
    iface::write_value<std::int32_t>(serializer, mesh.face_group_count);
    if (!geometry_stored)
        return;

    write_array<12>(serializer, mesh.positions, encode_vector);
    write_array<12>(serializer, mesh.normals, encode_vector);
    write_array<8>(serializer, mesh.texcoords, encode_raw<sml::float2>);
    write_array<12>(serializer, mesh.triangles, encode_raw<mesh_triangle_t>);
    write_array<4>(serializer, mesh.face_groups, encode_raw<std::int32_t>);
    // No count precedes the boxes. The reader takes face_group_count of them, so face_group_boxes
    // must hold exactly that many or everything after it is read from the wrong place.
    if (version >= face_group_boxes_version)
        for (const bounding_box_t& box : mesh.face_group_boxes) {
            unsigned char stored[24];
            encode_box(box, stored);
            serializer->write(stored, sizeof stored);
        }

    // The older layouts end with acceleration data, which their readers expect: the bounds and an
    // "empty" legacy block, or an oldest block that holds nothing.
    if (has_flag_words)
        return;
    if (version >= legacy_block_version) {
        unsigned char bounds[24];
        encode_box(mesh.bounds, bounds);
        serializer->write(bounds, sizeof bounds);
        // The variable's type sets the stored width: the length takes eight bytes, and the five
        // letters follow without a terminator.
        const std::uint64_t length = 5;
        iface::write_value(serializer, length);
        serializer->write("empty", 5);
    } else {
        // 68 zero bytes. The last eight are the two payload sizes, both 0, so skip_oldest_block
        // finds nothing more to skip.
        const unsigned char oldest[32 + 7 * 4 + 4 + 4] = {};
        serializer->write(oldest, sizeof oldest);
    }
}

void read_body(const iptr<i_serializer_t>& serializer, triangle_mesh_data_t& mesh, std::int32_t& flags)
{
    const std::int32_t version = serializer->version();
    // Streams older than the flag words hold both parts, so these defaults stand for them.
    bool geometry_stored = true, accel_stored = true;
    if (version >= flag_words_version) {
        geometry_stored = iface::read_value<std::int32_t>(serializer) != 0;
        accel_stored = iface::read_value<std::int32_t>(serializer) != 0;
    }

    // Everything is read into this local and swapped in at the end, so an exception at any step
    // leaves the caller's mesh and flags as they were.
    triangle_mesh_data_t read;
    read.face_group_count = iface::read_value<std::int32_t>(serializer);
    // Checked before use: the count later becomes an unsigned number of boxes to read, where a
    // negative value would turn into a huge one.
    if (read.face_group_count < 0 || read.face_group_count > max_mesh_face_group_count)
        throw invalid_mesh("stored face-group count " + std::to_string(read.face_group_count) + " outside [0, " +
                           std::to_string(max_mesh_face_group_count) + "]");

    if (geometry_stored) {
        const auto vertex_count = iface::read_value<std::uint32_t>(serializer);
        check_count(vertex_count, max_mesh_vertex_count, "vertex");
        read.positions = read_array<12, vector4_t>(serializer, vertex_count, decode_vector);
        const auto normal_count = iface::read_value<std::uint32_t>(serializer);
        check_per_vertex(normal_count, vertex_count, "normals");
        read.normals = read_array<12, vector4_t>(serializer, normal_count, decode_vector);
        const auto texcoord_count = iface::read_value<std::uint32_t>(serializer);
        check_per_vertex(texcoord_count, vertex_count, "texture coordinates");
        read.texcoords = read_array<8, sml::float2>(serializer, texcoord_count, decode_raw<sml::float2>);
        const auto triangle_count = iface::read_value<std::uint32_t>(serializer);
        check_count(triangle_count, max_mesh_triangle_count, "triangle");
        read.triangles = read_array<12, mesh_triangle_t>(serializer, triangle_count, decode_raw<mesh_triangle_t>);
        const auto face_group_entries = iface::read_value<std::uint32_t>(serializer);
        // Unlike normals and texture coordinates, this array may not be left out: 0 entries are
        // accepted only for 0 triangles.
        if (face_group_entries != triangle_count)
            throw invalid_mesh("stored " + std::to_string(face_group_entries) + " face-group entries for " +
                               std::to_string(triangle_count) + " triangles");
        read.face_groups = read_array<4, std::int32_t>(serializer, face_group_entries, decode_raw<std::int32_t>);
        read.validate();
        // From 1.0.5 the stored boxes are kept as they are; older streams have them computed.
        if (version >= face_group_boxes_version)
            read.face_group_boxes = read_array<24, bounding_box_t>(
                serializer, static_cast<std::uint64_t>(read.face_group_count), decode_box);
    }
    // Without geometry the count still names the material slots, each with an empty box, so that a later
    // write with geometry stores as many boxes as the count announces.
    const bool compute_boxes = !geometry_stored || version < face_group_boxes_version;

    const deserializer_t reader(serializer);
    if (version < legacy_block_version) {
        skip_oldest_block(reader);
    } else if (accel_stored) {
        // The bounds stand before the block and must be passed over first, or the block's length
        // would be read from their bytes.
        reader.skip(1, 24); // bounds, recomputed below
        read_legacy_acceleration(reader);
    }

    // Runs after the last read, so a stream cut short in its acceleration data fails before
    // anything is built.
    read.build(compute_boxes);
    std::swap(mesh, read);
    // The flag word itself is not stored. A mesh flagged external but written with its geometry
    // comes back with flags 0, and other flag bits are lost as well.
    flags = geometry_stored ? 0 : api::i_triangle_mesh_t::external_geometry;
}

} // namespace quorvel::mesh_stream

namespace quorvel {

void triangle_mesh_imp_t::write_fields(const iface::iptr<iface::i_serializer_t>& serializer)
{
    mesh_stream::write_body(serializer, data_, flags_);
}

// The layout follows the serializer's version, and the second argument is ignored.
void triangle_mesh_imp_t::read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t)
{
    mesh_stream::read_body(serializer, data_, flags_);
}

} // namespace quorvel
