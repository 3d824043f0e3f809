// A serializable object that keeps other objects under text keys.
#pragma once

#include <string>
#include <unordered_map>

#include "object_model/object.h"

namespace iface {

class basic_unknown_map_imp_t : public inner_t<i_unknown_map_t, i_serializable_t> {
public:
    static constexpr guid_t clsid_value = "{AD409247-FD65-4d5a-BC6B-90A224C55AEE}"_guid;

    using inner_t::inner_t;

    void set(const std::string& key, const iptr<i_unknown_t>& value) override { entries_[key] = value; }
    iptr<i_unknown_t> get(const std::string& key) override;

    guid_t clsid() override { return clsid_value; }
    void write_parts(const iptr<i_serializer_t>&) override {}
    void serialize(const iptr<i_serializer_t>& serializer) override;
    void deserialize(const iptr<i_serializer_t>& serializer) override;

private:
    std::unordered_map<std::string, iptr<i_unknown_t>> entries_;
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
