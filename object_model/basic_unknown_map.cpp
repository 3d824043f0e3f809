// The object map's body: version 1.0.0, a count, then key and object reference per entry.
#include "object_model/basic_unknown_map.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "object_model/basic_string.h"

namespace iface {

namespace {
constexpr std::int32_t body_version = 0x00010000;
}

namespace {
std::size_t key_hash(const std::string& key) { return std::hash<std::string>()(key); }
std::uint32_t key_tag(std::size_t hash) { return static_cast<std::uint32_t>(hash >> 32 ^ hash); }
} // namespace

std::size_t basic_unknown_map_imp_t::slot_of(const std::string& key, std::size_t hash) const
{
    const std::size_t mask = index_.size() - 1;
    const std::uint32_t tag = key_tag(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const index_slot_t& slot = index_[i];
        if (slot.position == 0 || (slot.hash == tag && entries_[slot.position - 1].first == key))
            return i;
    }
}

void basic_unknown_map_imp_t::rebuild_index(std::size_t capacity)
{
    std::size_t size = 16;
    while (size < 2 * capacity)
        size *= 2;
    index_.assign(size, index_slot_t{0, 0});
    const std::size_t mask = size - 1;
    constexpr std::size_t ahead = 8;
    std::vector<std::size_t> hashes(entries_.size());
    for (std::size_t position = 0; position < entries_.size(); ++position)
        hashes[position] = key_hash(entries_[position].first);
    // A later entry with the key of an earlier one replaces the earlier one's value and is dropped.
    std::size_t kept = 0;
    for (std::size_t position = 0; position < entries_.size(); ++position) {
        if (position + ahead < entries_.size())
            __builtin_prefetch(&index_[hashes[position + ahead] & mask]);
        const std::size_t slot = slot_of(entries_[position].first, hashes[position]);
        if (index_[slot].position != 0) {
            entries_[index_[slot].position - 1].second = std::move(entries_[position].second);
            continue;
        }
        if (kept != position)
            entries_[kept] = std::move(entries_[position]);
        index_[slot] = index_slot_t{static_cast<std::uint32_t>(++kept), key_tag(hashes[position])};
    }
    entries_.resize(kept);
}

void basic_unknown_map_imp_t::assign(std::string&& key, iptr<i_unknown_t>&& value)
{
    if (2 * (entries_.size() + 1) > index_.size())
        rebuild_index(entries_.size() + 1);
    const std::size_t hash = key_hash(key);
    const std::size_t slot = slot_of(key, hash);
    if (index_[slot].position != 0) {
        // the old value is released here, after the new one is in place
        iptr<i_unknown_t> old = std::move(entries_[index_[slot].position - 1].second);
        entries_[index_[slot].position - 1].second = std::move(value);
        return;
    }
    if (entries_.size() >= UINT32_MAX)
        throw std::length_error("too many entries in an object map");
    entries_.emplace_back(std::move(key), std::move(value));
    index_[slot] = index_slot_t{static_cast<std::uint32_t>(entries_.size()), key_tag(hash)};
}

void basic_unknown_map_imp_t::clear()
{
    std::vector<entry_t> old;
    old.swap(entries_);
    index_.clear();
}

void basic_unknown_map_imp_t::set(const std::string& key, const iptr<i_unknown_t>& value)
{
    assign(std::string(key), iptr<i_unknown_t>(value));
}

iptr<i_unknown_t> basic_unknown_map_imp_t::get(const std::string& key)
{
    if (index_.empty())
        return {};
    const std::uint32_t position = index_[slot_of(key, key_hash(key))].position;
    return position ? entries_[position - 1].second : iptr<i_unknown_t>();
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
    clear();
    // sized from the stored count, within a bound, so that a forged count cannot reserve much
    entries_.reserve(std::min<std::uint32_t>(count, 1u << 20));
    iptr<i_serializable_t> value;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        serializer->read_string(key);
        serializer->read_object(value);
        entries_.emplace_back(std::move(key), query<i_unknown_t>(value));
    }
    // indexed once at the end: a key that came twice keeps the later value
    rebuild_index(entries_.size());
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
