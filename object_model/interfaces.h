// The object model's interfaces: object map, text, byte streams, serialization and class registry.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "object_model/any_map.h"
#include "object_model/unknown.h"

namespace iface {

struct i_unknown_map_t : i_unknown_t {
    static constexpr guid_t iid = "{1B0392AD-BC33-4b95-8094-D69C6B48BD46}"_guid;
    virtual void set(const std::string& key, const iptr<i_unknown_t>& value) = 0;
    virtual iptr<i_unknown_t> get(const std::string& key) = 0;
};

struct i_string_t : i_unknown_t {
    static constexpr guid_t iid = "{7DBD8CA5-357A-4c94-ACB8-EFDC52A200F9}"_guid;
    virtual std::string& str() = 0;
    virtual const std::string& str() const = 0;
};

struct i_ostream_t : i_unknown_t {
    static constexpr guid_t iid = "{F78DE13D-0868-457b-852D-1C518A4BD020}"_guid;
    virtual void write(const void* data, std::size_t n) = 0;
};

struct i_istream_t : i_unknown_t {
    static constexpr guid_t iid = "{BD70DD7C-A817-4dc7-BBD9-F1B4FBCC302D}"_guid;
    virtual void read(void* data, std::size_t n) = 0;
};

struct i_serializer_t;

struct i_serializable_t : i_unknown_t {
    static constexpr guid_t iid = "{E74D82CA-AEC9-456e-839F-04083BE78184}"_guid;
    virtual guid_t clsid() = 0;
    virtual void write_parts(const iptr<i_serializer_t>& serializer) = 0;
    virtual void serialize(const iptr<i_serializer_t>& serializer) = 0;
    virtual void deserialize(const iptr<i_serializer_t>& serializer) = 0;
};

struct i_serializer_t : i_unknown_t {
    static constexpr guid_t iid = "{F8FCB0EC-8623-47ff-9A87-44F6E0EB7678}"_guid;
    virtual std::int32_t version() = 0;
    virtual any_map& params() = 0;
    virtual const any_map& params() const = 0;
    virtual void write_object(const iptr<i_serializable_t>& object) = 0;
    virtual void write_string(const std::string& text) = 0;
    virtual void write(const void* data, std::size_t n) = 0;
    virtual bool read_object(iptr<i_serializable_t>& out) = 0;
    virtual void read_string(std::string& text) = 0;
    virtual void read(void* data, std::size_t n) = 0;
    virtual void write_header(const iptr<i_unknown_t>& object) = 0;
    virtual bool read_header(const iptr<i_unknown_t>& outer, iptr<i_unknown_t>& out) = 0;
};

using create_function = std::function<bool(const iptr<i_unknown_t>& outer, const iptr<i_unknown_map_t>& args,
                                           const guid_t& iid, void* out)>;
using deserialize_function = std::function<bool(const iptr<i_unknown_t>& outer,
                                                const iptr<i_serializer_t>& serializer, iptr<i_unknown_t>& out)>;
using init_function = std::function<void()>;

using guid_set = std::set<guid_t>;

struct i_object_factory_t : i_unknown_t {
    static constexpr guid_t iid = "{C6291C66-D18B-4277-99D2-9D678A8B1F80}"_guid;

    struct class_not_registered : std::runtime_error {
        class_not_registered() : std::runtime_error("object not registered in this factory") {}
    };
    struct class_already_registered : std::runtime_error {
        class_already_registered() : std::runtime_error("object already registered in this factory") {}
    };

    virtual void register_class(const any_map& info) = 0;
    virtual void register_class(const guid_t& clsid, const create_function& create, const any_map& info,
                                const deserialize_function& deserialize, const init_function& init) = 0;
    virtual bool create(const guid_t& clsid, const iptr<i_unknown_t>& outer, const iptr<i_unknown_map_t>& args,
                        const guid_t& iid, void* out) = 0;
    virtual bool deserialize(const guid_t& clsid, const iptr<i_unknown_t>& outer,
                             const iptr<i_serializer_t>& serializer, iptr<i_unknown_t>& out) = 0;
    virtual const guid_set& classes() const = 0;
    virtual const any_map& class_info(const guid_t& clsid) const = 0;
};

// Reads a fixed-size value written with `write` (little-endian, as the machine keeps it).
template <class T>
T read_value(const iptr<i_serializer_t>& serializer)
{
    static_assert(std::is_trivially_copyable<T>::value, "raw reads need a trivially copyable type");
    T value{};
    serializer->read(&value, sizeof value);
    return value;
}

template <class T>
void write_value(const iptr<i_serializer_t>& serializer, const T& value)
{
    static_assert(std::is_trivially_copyable<T>::value, "raw writes need a trivially copyable type");
    serializer->write(&value, sizeof value);
}

} // namespace iface
