// The stored forms of the containers, strings and wide integers that kx values hold, for boost.serialization
// binary archives. Collections keep boost.serialization's layout (count, item version, items; arithmetic
// items as one block) but read defensively: no count allocates more than the data left can hold, and items
// are read piece by piece. Wide strings are stored as a count of UTF-16 units and the units; "long" values
// as 32-bit integers (a value outside that range fails the save).
//
// kx owns the forms of std::vector, std::map and std::pair: do not include boost's own headers for them in
// a file that also includes this one.
#pragma once

#include "widgets/kx/vec.h"

#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace boost {
class any;
}

namespace kx {
namespace archive {

// Bytes that the archive being read still holds, when its source is known (see archive_io.h); the largest
// size_t otherwise, and then collections simply grow while their items are read.
std::size_t bytes_left();

} // namespace archive

// A read-only stream buffer over bytes in memory; what it has left is known to the count checks.
class memory_source : public std::streambuf {
public:
    memory_source(const char* data, std::size_t size);
    std::size_t remaining() const { return std::size_t(egptr() - gptr()); }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override;
};

namespace archive {

// Registers the in-memory source of the archive read on this thread, for bytes_left.
class input_scope {
public:
    explicit input_scope(const memory_source* source);
    ~input_scope();
    input_scope(const input_scope&) = delete;
    input_scope& operator=(const input_scope&) = delete;

private:
    const memory_source* previous_;
};

// Throws std::runtime_error when `count` items of at least `item_bytes` bytes each cannot fit in what is left.
void check_count(std::uint64_t count, std::size_t item_bytes);

// The fewest bytes an item of a type takes in an archive, for the count checks.
template <class T, class = void>
struct min_stored_size : std::integral_constant<std::size_t, 1> {};
template <class T>
struct min_stored_size<T, std::enable_if_t<std::is_arithmetic<T>::value || std::is_enum<T>::value>>
    : std::integral_constant<std::size_t, (sizeof(T) > 4 && std::is_same<T, long>::value) ? 4 : sizeof(T)> {};
template <class C, class Tr, class A>
struct min_stored_size<std::basic_string<C, Tr, A>> : std::integral_constant<std::size_t, sizeof(std::size_t)> {};
template <class T, class A>
struct min_stored_size<std::vector<T, A>> : std::integral_constant<std::size_t, 8> {};
template <class K, class V, class C, class A>
struct min_stored_size<std::map<K, V, C, A>> : std::integral_constant<std::size_t, 8> {};
template <class F, class S>
struct min_stored_size<std::pair<F, S>>
    : std::integral_constant<std::size_t, min_stored_size<std::remove_const_t<F>>::value + min_stored_size<S>::value> {};
template <class T>
struct min_stored_size<math::vec2<T>> : std::integral_constant<std::size_t, 2 * min_stored_size<T>::value> {};
template <class T>
struct min_stored_size<math::vec3<T>> : std::integral_constant<std::size_t, 3 * min_stored_size<T>::value> {};
template <class T>
struct min_stored_size<math::vec4<T>> : std::integral_constant<std::size_t, 4 * min_stored_size<T>::value> {};
template <>
struct min_stored_size<boost::any> : std::integral_constant<std::size_t, sizeof(std::size_t)> {};

constexpr std::size_t read_chunk_bytes = 1 << 16;

// Narrow strings: boost.serialization's form (size_t length, bytes).
template <class Archive>
void save_string(Archive& archive, const std::string& text)
{
    const std::size_t length = text.size();
    archive << length;
    if (length)
        archive.save_binary(text.data(), length);
}

template <class Archive>
void load_string(Archive& archive, std::string& text)
{
    std::size_t length = 0;
    archive >> length;
    check_count(length, 1);
    std::string result;
    while (result.size() < length) {
        const std::size_t old = result.size();
        const std::size_t chunk = std::min(length - old, read_chunk_bytes);
        result.resize(old + chunk);
        archive.load_binary(&result[old], chunk);
    }
    text.swap(result);
}

// Wide strings: the one helper for every wide text (size_t count of UTF-16 units, the units).
std::u16string wide_to_stored(const std::wstring& text);
std::wstring stored_to_wide(const std::u16string& units);

template <class Archive>
void save_wide_string(Archive& archive, const std::wstring& text)
{
    const std::u16string units = wide_to_stored(text);
    const std::size_t count = units.size();
    archive << count;
    if (count)
        archive.save_binary(units.data(), count * sizeof(char16_t));
}

template <class Archive>
void load_wide_string(Archive& archive, std::wstring& text)
{
    std::size_t count = 0;
    archive >> count;
    check_count(count, sizeof(char16_t));
    std::u16string units;
    while (units.size() < count) {
        const std::size_t old = units.size();
        const std::size_t chunk = std::min(count - old, read_chunk_bytes / sizeof(char16_t));
        units.resize(old + chunk);
        archive.load_binary(&units[old], chunk * sizeof(char16_t));
    }
    text = stored_to_wide(units);
}

std::int32_t narrow_long(long value);

// One item of a container or record, in either direction.
template <class Archive>
void item(Archive& archive, std::string& text)
{
    if constexpr (Archive::is_saving::value)
        save_string(archive, text);
    else
        load_string(archive, text);
}

template <class Archive>
void item(Archive& archive, std::wstring& text)
{
    if constexpr (Archive::is_saving::value)
        save_wide_string(archive, text);
    else
        load_wide_string(archive, text);
}

template <class Archive>
void item(Archive& archive, long& value)
{
    std::int32_t stored = 0;
    if constexpr (Archive::is_saving::value) {
        stored = narrow_long(value);
        archive << stored;
    } else {
        archive >> stored;
        value = stored;
    }
}

// A bool is one byte; any byte but 0 reads as true (a raw load of another byte would be no valid bool).
template <class Archive>
void item(Archive& archive, bool& value)
{
    unsigned char stored = value ? 1 : 0;
    if constexpr (Archive::is_saving::value) {
        archive << stored;
    } else {
        archive >> stored;
        value = stored != 0;
    }
}

template <class Archive, class T>
void item(Archive& archive, T& value)
{
    archive & value;
}

template <class T>
constexpr bool stored_as_block = std::is_arithmetic<T>::value && !std::is_same<T, long>::value &&
                                 !std::is_same<T, unsigned long>::value;

template <class Archive, class T, class A>
void save_vector(Archive& archive, const std::vector<T, A>& values)
{
    const boost::serialization::collection_size_type count(values.size());
    archive << count;
    if constexpr (stored_as_block<T>) {
        if (!values.empty())
            archive.save_binary(values.data(), values.size() * sizeof(T));
    } else {
        const boost::serialization::item_version_type item_version(boost::serialization::version<T>::value);
        archive << item_version;
        for (const T& value : values)
            item(archive, const_cast<T&>(value));
    }
}

template <class Archive>
void load_item_version(Archive& archive)
{
    if (boost::serialization::library_version_type(3) < archive.get_library_version()) {
        boost::serialization::item_version_type item_version(0);
        archive >> item_version;
    }
}

template <class Archive, class T, class A>
void load_vector(Archive& archive, std::vector<T, A>& values)
{
    boost::serialization::collection_size_type count(0);
    archive >> count;
    std::vector<T, A> result;
    if constexpr (stored_as_block<T>) {
        check_count(std::size_t(count), sizeof(T));
        const std::size_t per_chunk = read_chunk_bytes / sizeof(T);
        while (result.size() < count) {
            const std::size_t old = result.size();
            const std::size_t chunk = std::min<std::size_t>(std::size_t(count) - old, per_chunk);
            result.resize(old + chunk);
            archive.load_binary(result.data() + old, chunk * sizeof(T));
        }
    } else {
        load_item_version(archive);
        check_count(std::size_t(count), min_stored_size<T>::value);
        result.reserve(std::min<std::size_t>(count, 1024));
        for (std::size_t i = 0; i < count; ++i) {
            T value{};
            item(archive, value);
            result.push_back(std::move(value));
        }
    }
    values.swap(result);
}

template <class Archive, class K, class V, class C, class A>
void save_map(Archive& archive, const std::map<K, V, C, A>& values)
{
    const boost::serialization::collection_size_type count(values.size());
    archive << count;
    const boost::serialization::item_version_type item_version(
        boost::serialization::version<std::pair<const K, V>>::value);
    archive << item_version;
    for (const auto& entry : values)
        archive << entry;
}

template <class Archive, class K, class V, class C, class A>
void load_map(Archive& archive, std::map<K, V, C, A>& values)
{
    boost::serialization::collection_size_type count(0);
    archive >> count;
    load_item_version(archive);
    check_count(std::size_t(count), min_stored_size<std::pair<K, V>>::value);
    std::map<K, V, C, A> result;
    for (std::size_t i = 0; i < count; ++i) {
        std::pair<K, V> entry;
        archive >> entry;
        result.emplace_hint(result.end(), std::move(entry));
    }
    values.swap(result);
}

} // namespace archive
} // namespace kx

namespace boost {
namespace serialization {

template <class Archive, class T, class A>
void save(Archive& archive, const std::vector<T, A>& values, const unsigned int)
{
    kx::archive::save_vector(archive, values);
}
template <class Archive, class T, class A>
void load(Archive& archive, std::vector<T, A>& values, const unsigned int)
{
    kx::archive::load_vector(archive, values);
}
template <class Archive, class T, class A>
void serialize(Archive& archive, std::vector<T, A>& values, const unsigned int version)
{
    split_free(archive, values, version);
}

template <class Archive, class K, class V, class C, class A>
void save(Archive& archive, const std::map<K, V, C, A>& values, const unsigned int)
{
    kx::archive::save_map(archive, values);
}
template <class Archive, class K, class V, class C, class A>
void load(Archive& archive, std::map<K, V, C, A>& values, const unsigned int)
{
    kx::archive::load_map(archive, values);
}
template <class Archive, class K, class V, class C, class A>
void serialize(Archive& archive, std::map<K, V, C, A>& values, const unsigned int version)
{
    split_free(archive, values, version);
}

template <class Archive, class F, class S>
void serialize(Archive& archive, std::pair<F, S>& pair, const unsigned int)
{
    kx::archive::item(archive, const_cast<std::remove_const_t<F>&>(pair.first));
    kx::archive::item(archive, pair.second);
}

} // namespace serialization
} // namespace boost
