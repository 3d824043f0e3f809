// The object map's body: version 1.0.0, a count, then key and object reference per entry.
#include "object_model/basic_unknown_map.h"

#include <algorithm>

#include "object_model/basic_string.h"

namespace iface {

namespace {
constexpr std::int32_t body_version = 0x00010000;
}

iptr<i_unknown_t> basic_unknown_map_imp_t::get(const std::string& key)
{
    auto it = entries_.find(key);
    return it == entries_.end() ? iptr<i_unknown_t>() : it->second;
}

void basic_unknown_map_imp_t::serialize(const iptr<i_serializer_t>& serializer)
{
    write_value(serializer, body_version);
    write_value(serializer, static_cast<std::uint32_t>(entries_.size()));
    for (auto& entry : entries_) {
        serializer->write_string(entry.first);
        // An empty value has no form in the body; it goes out as "no object" and reads back as empty.
        auto serializable = query<i_serializable_t>(entry.second);
        if (entry.second && !serializable)
            throw std::runtime_error("object is not serializable");
        serializer->write_object(serializable);
    }
}

void basic_unknown_map_imp_t::deserialize(const iptr<i_serializer_t>& serializer)
{
    read_value<std::int32_t>(serializer);
    const auto count = read_value<std::uint32_t>(serializer);
    entries_.clear();
    // sized from the stored count, within a bound, so that a forged count cannot reserve much
    entries_.reserve(std::min<std::uint32_t>(count, 1u << 20));
    std::string key;
    iptr<i_serializable_t> value;
    for (std::uint32_t i = 0; i < count; ++i) {
        serializer->read_string(key);
        serializer->read_object(value);
        entries_.insert_or_assign(std::move(key), query<i_unknown_t>(value));
        key.clear();
    }
}

void set_string_value(const iptr<i_unknown_map_t>& map, const std::string& key, const std::string& text)
{
    iptr<i_unknown_t> value;
    basic_string_t::create(nullptr, text, i_unknown_t::iid, value.slot());
    map->set(key, value);
}

const std::string& get_string_value(const iptr<i_unknown_map_t>& map, const std::string& key)
{
    auto text = query<i_string_t>(map->get(key));
    if (!text)
        throw std::runtime_error("no text stored under the key: " + key);
    // the map keeps the text object alive, so the reference stays valid while the entry does
    return static_cast<const i_string_t&>(*text).str();
}

} // namespace iface
