// A serializable object that keeps other objects under text keys.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "object_model/object.h"

namespace iface {

class basic_unknown_map_imp_t : public inner_t<i_unknown_map_t, i_serializable_t> {
public:
    static constexpr guid_t clsid_value = "{AD409247-FD65-4d5a-BC6B-90A224C55AEE}"_guid;

    using inner_t::inner_t;

    void set(const std::string& key, const iptr<i_unknown_t>& value) override;
    iptr<i_unknown_t> get(const std::string& key) override;

    guid_t clsid() override { return clsid_value; }
    void write_parts(const iptr<i_serializer_t>&) override {}
    void serialize(const iptr<i_serializer_t>& serializer) override;
    void deserialize(const iptr<i_serializer_t>& serializer) override;

private:
    using entry_t = std::pair<std::string, iptr<i_unknown_t>>;
    // Position of `key` in the index, found or free.
    std::size_t slot_of(const std::string& key, std::size_t hash) const;
    void rebuild_index(std::size_t capacity);
    void assign(std::string&& key, iptr<i_unknown_t>&& value);
    void clear();

    // Entries in the order they were first set (the body's order), with an open-addressing index of
    // positions into them: walking the map walks memory in order.
    std::vector<entry_t> entries_;
    struct index_slot_t {
        std::uint32_t position; // entry position + 1, or 0 for a free slot
        std::uint32_t hash;     // the key's hash, checked before the key itself is read
    };
    std::vector<index_slot_t> index_;
};

class basic_unknown_map_t final : public outer_t<basic_unknown_map_imp_t> {
public:
    using basic_unknown_map_imp_t = iface::basic_unknown_map_imp_t;
    using outer_t::outer_t;

    static constexpr guid_t class_id = basic_unknown_map_imp_t::clsid_value;
    static const any_map& class_info();

    static bool create(const iptr<i_unknown_t>& outer, const guid_t& iid, void* out)
    {
        return create_object<basic_unknown_map_t>(outer, iid, out);
    }
};

// Stores a new text object holding `text` under `key`.
void set_string_value(const iptr<i_unknown_map_t>& map, const std::string& key, const std::string& text);

// The text stored under `key`; throws std::runtime_error when the key is absent or holds no text.
const std::string& get_string_value(const iptr<i_unknown_map_t>& map, const std::string& key);

} // namespace iface
