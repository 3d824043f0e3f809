// The property-map byte layout, shared by the standard-stream and the serializer codecs.
#include "object_model/any_map_codec.h"

#include <cstdint>

#include "object_model/read_text.h"
#include "object_model/sml.h"
#include "object_model/streams.h"

namespace iface {

namespace {

// Tags 3 to 13 and their types; a payload is the value's bytes as they lie in memory.
template <class... T>
struct type_list {};
using fixed_types = type_list<std::int32_t, float, sml::float2, sml::float3, sml::float4, sml::float3x3,
                              sml::float3x4, sml::float4x4, sml::int2, sml::int3, sml::int4>;
constexpr std::int32_t tag_string = 1;
constexpr std::int32_t tag_bool = 2;
// A type's tag is this number plus its place in fixed_types, so float3x4, seventh in the list, has
// tag 9. Reordering or inserting types changes the byte layout; a new type can only go at the end.
constexpr std::int32_t first_fixed_tag = 3;

// Walks the type list with a tag counter in step and writes tag and payload for the one exact
// match. Returns false with nothing written when no type fits.
template <class Write, class... T>
bool write_fixed(Write& write, const boost::any& value, type_list<T...>)
{
    std::int32_t tag = first_fixed_tag;
    bool written = false;
    auto try_one = [&](auto* type) {
        using value_t = std::remove_pointer_t<decltype(type)>;
        if (!written) {
            // The pointer form of any_cast gives null on a mismatch instead of throwing, and it
            // converts nothing: a double does not match float.
            if (auto* v = boost::any_cast<value_t>(&value)) {
                write(&tag, sizeof tag);
                write(v, sizeof *v);
                written = true;
            }
        }
        ++tag;
    };
    (try_one(static_cast<T*>(nullptr)), ...);
    return written;
}

// The mirror of write_fixed: counts up to the wanted tag and reads a value of the type at that
// place. A tag outside 3 to 13 returns false without reading further.
template <class Read, class... T>
bool read_fixed(Read& read, std::int32_t tag, boost::any& value, type_list<T...>)
{
    std::int32_t candidate = first_fixed_tag;
    bool found = false;
    auto try_one = [&](auto* type) {
        using value_t = std::remove_pointer_t<decltype(type)>;
        if (!found && candidate == tag) {
            value_t v{};
            read(&v, sizeof v);
            value = v;
            found = true;
        }
        // Counts for each type, matched or not, which keeps candidate tied to the list position.
        ++candidate;
    };
    (try_one(static_cast<T*>(nullptr)), ...);
    return found;
}

// Hands every piece to the write callable, which must throw on failure because no result is
// checked here. Keys go out in the map's ascending order, so equal maps give equal bytes.
template <class Write>
void write_map(Write&& write, const any_map& map)
{
    const auto count = static_cast<std::uint32_t>(map.size());
    write(&count, sizeof count);
    for (auto& entry : map) {
        const auto key_length = static_cast<std::uint32_t>(entry.first.size());
        write(&key_length, sizeof key_length);
        if (key_length)
            write(entry.first.data(), key_length);
        const boost::any& value = entry.second;
        if (auto* text = boost::any_cast<std::string>(&value)) {
            write(&tag_string, sizeof tag_string);
            const auto length = static_cast<std::uint32_t>(text->size());
            write(&length, sizeof length);
            if (length)
                write(text->data(), length);
        } else if (auto* flag = boost::any_cast<bool>(&value)) {
            // A bool takes four bytes in the layout, as 0 or 1, whatever its size in memory.
            const std::int32_t payload = *flag ? 1 : 0;
            write(&tag_bool, sizeof tag_bool);
            write(&payload, sizeof payload);
        } else if (!write_fixed(write, value, fixed_types())) {
            // By now the count, the earlier entries and this entry's key are already written, so
            // the output is left incomplete.
            throw unknown_type();
        }
    }
}

// Adds entries to the map as they are read; when a read or a tag fails, those stored before it
// stay in the map.
template <class Read>
void read_map(Read&& read, any_map& map)
{
    std::uint32_t count = 0;
    read(&count, sizeof count);
    std::string key;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t key_length = 0;
        read(&key_length, sizeof key_length);
        read_text(read, key_length, key);
        std::int32_t tag = 0;
        read(&tag, sizeof tag);
        boost::any value;
        if (tag == tag_string) {
            std::uint32_t length = 0;
            read(&length, sizeof length);
            std::string text;
            read_text(read, length, text);
            value = std::move(text);
        } else if (tag == tag_bool) {
            std::int32_t payload = 0;
            read(&payload, sizeof payload);
            value = payload != 0;
        } else if (!read_fixed(read, tag, value, fixed_types())) {
            throw unknown_type();
        }
        // Replaces the value of a key already present, so of duplicate keys in the input the last
        // one wins.
        map[key] = std::move(value);
    }
}

} // namespace

void write_any_map(std::ostream& stream, const any_map& map)
{
    write_map(
        [&](const void* data, std::size_t n) {
            stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
            // A standard stream by default only sets a state flag on failure, so the check turns
            // it into the exception write_map relies on.
            if (!stream)
                throw write_failed();
        },
        map);
}

void read_any_map(std::istream& stream, any_map& map)
{
    read_map(
        [&](void* data, std::size_t n) {
            stream.read(static_cast<char*>(data), static_cast<std::streamsize>(n));
            // A short read leaves the rest of the target unfilled; throwing here stops read_map
            // from using it.
            if (static_cast<std::size_t>(stream.gcount()) != n)
                throw end_of_stream();
        },
        map);
}

void serialize_any_map(const iptr<i_serializer_t>& serializer, const any_map& map)
{
    write_map([&](const void* data, std::size_t n) { serializer->write(data, n); }, map);
}

void deserialize_any_map(const iptr<i_serializer_t>& serializer, any_map& map)
{
    read_map([&](void* data, std::size_t n) { serializer->read(data, n); }, map);
}

} // namespace iface
