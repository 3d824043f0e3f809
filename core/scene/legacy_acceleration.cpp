// The legacy acceleration block: a type name, then for "bvh4" a header, a vertex array and node records
// whose sizes follow from their ids' low three bits and the triangle block format.
#include "core/scene/legacy_acceleration.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/framework/legacy_block_pool.h"
#include "object_model/streams.h"

namespace quorvel {

namespace {

// In the order the older kernels compared them.
constexpr std::array<std::pair<const char*, std::uint64_t>, 6> triangle_types{{
    {"triangle1", 64},
    {"triangle1i", 20},
    {"triangle4", 224},
    {"triangle4i", 80},
    {"triangle4v", 176},
    {"triangle8", 448},
}};

// No name the block may hold is longer; a longer one cannot match and is refused without reading it.
constexpr std::uint64_t longest_name = 10;

// The block's strings: a uint64 byte count, then the bytes. Empty when the name is too long to be one
// of the known names: the caller refuses it.
std::string read_name(const deserializer_t& reader, bool& too_long)
{
    const auto length = reader.read_value<std::uint64_t>();
    too_long = length > longest_name;
    std::string name;
    if (too_long)
        return name;
    name.resize(static_cast<std::size_t>(length));
    if (length)
        reader.read(&name[0], name.size());
    return name;
}

constexpr std::uint64_t inner_node_bytes = 6 * 16 + 4 * 8;

} // namespace

deserializer_t::deserializer_t(const iface::iptr<iface::i_serializer_t>& serializer)
    : read_([serializer](void* data, std::size_t n) { serializer->read(data, n); })
{
}

void deserializer_t::skip(std::uint64_t count, std::uint64_t size) const
{
    if (count == 0 || size == 0)
        return;
    if (count > UINT64_MAX / size)
        throw iface::end_of_stream();
    std::uint64_t remaining = count * size;
    // ids and header words need no pooled block
    if (remaining <= 256) {
        unsigned char small[256];
        read_(small, static_cast<std::size_t>(remaining));
        return;
    }
    const legacy_block_pool::block_t block = legacy_block_pool::take();
    while (remaining > 0) {
        const std::uint64_t n = std::min<std::uint64_t>(remaining, legacy_block_pool::block_size);
        read_(block.get(), static_cast<std::size_t>(n));
        remaining -= n;
    }
}

std::uint64_t legacy_triangle_block_size(const std::string& triangle_type)
{
    for (const auto& [name, size] : triangle_types)
        if (triangle_type == name)
            return size;
    return 0;
}

void read_legacy_acceleration(const deserializer_t& reader)
{
    bool too_long = false;
    const std::string accel_type = read_name(reader, too_long);
    if (!too_long && accel_type == "empty")
        return;
    if (too_long || accel_type != "bvh4")
        throw std::runtime_error("serialization of this accel type not supported");

    const std::string triangle_type = read_name(reader, too_long);
    if (too_long)
        throw std::runtime_error("serialization of this triangle type not supported");
    reader.skip(1, 8); // root id
    const auto vertex_count = reader.read_value<std::uint64_t>();
    reader.skip(vertex_count, 16);
    reader.skip(1, 8 + 4 + 6 * 8);
    const std::uint64_t block_size = legacy_triangle_block_size(triangle_type);
    if (block_size == 0)
        throw std::runtime_error("serialization of this triangle type not supported");

    // Every record takes at least its 8-byte id, so a forged count ends at the end of the stream.
    for (auto records = reader.read_value<std::uint64_t>(); records > 0; --records) {
        const auto id = reader.read_value<std::uint64_t>();
        const unsigned kind = static_cast<unsigned>(id & 7u);
        if (kind == 0)
            reader.skip(1, inner_node_bytes);
        else
            reader.skip(kind - 1, block_size);
    }
}

} // namespace quorvel
