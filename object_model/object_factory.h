// Class registries: a basic one that holds classes itself, and one that answers for several.
#pragma once

#include <map>
#include <set>
#include <unordered_map>

#include "object_model/object.h"

namespace iface {

class basic_object_factory_imp_t : public inner_t<i_object_factory_t> {
public:
    explicit basic_object_factory_imp_t(i_unknown_t* controller);

    void register_class(const any_map& info) override;
    void register_class(const guid_t& clsid, const create_function& create, const any_map& info,
                        const deserialize_function& deserialize, const init_function& init) override;
    bool create(const guid_t& clsid, const iptr<i_unknown_t>& outer, const iptr<i_unknown_map_t>& args,
                const guid_t& iid, void* out) override;
    bool deserialize(const guid_t& clsid, const iptr<i_unknown_t>& outer, const iptr<i_serializer_t>& serializer,
                     iptr<i_unknown_t>& out) override;
    const guid_set& classes() const override { return classes_; }
    const any_map& class_info(const guid_t& clsid) const override;

private:
    struct class_entry_t {
        create_function create;
        any_map info;
        deserialize_function deserialize;
    };
    const class_entry_t& entry(const guid_t& clsid) const;

    guid_set classes_;
    std::unordered_map<guid_t, class_entry_t, guid_hash> table_;
};

class basic_object_factory_t final : public outer_t<basic_object_factory_imp_t> {
public:
    using basic_object_factory_imp_t = iface::basic_object_factory_imp_t;
    using outer_t::outer_t;
    static const any_map& class_info();
    static bool create(const iptr<i_unknown_t>& outer, const guid_t& iid, void* out)
    {
        return create_object<basic_object_factory_t>(outer, iid, out);
    }
};

using factory_set = std::set<iptr<i_object_factory_t>>;

class multi_object_factory_imp_t : public inner_t<i_object_factory_t> {
public:
    multi_object_factory_imp_t(i_unknown_t* controller, const factory_set& factories);

    void register_class(const any_map& info) override;
    void register_class(const guid_t& clsid, const create_function& create, const any_map& info,
                        const deserialize_function& deserialize, const init_function& init) override;
    bool create(const guid_t& clsid, const iptr<i_unknown_t>& outer, const iptr<i_unknown_map_t>& args,
                const guid_t& iid, void* out) override;
    bool deserialize(const guid_t& clsid, const iptr<i_unknown_t>& outer, const iptr<i_serializer_t>& serializer,
                     iptr<i_unknown_t>& out) override;
    const guid_set& classes() const override { return classes_; }
    const any_map& class_info(const guid_t& clsid) const override;

private:
    i_object_factory_t* owner(const guid_t& clsid) const;

    iptr<i_object_factory_t> own_;
    factory_set chain_;
    std::map<guid_t, i_object_factory_t*> owners_;
    guid_set classes_;
};

class multi_object_factory_t final : public outer_t<multi_object_factory_imp_t> {
public:
    using multi_object_factory_imp_t = iface::multi_object_factory_imp_t;
    using outer_t::outer_t;
    static constexpr guid_t class_id = "{5107CBDF-4A51-41a4-B489-78E62F7BD2DC}"_guid;
    static const any_map& class_info();
    static bool create(const iptr<i_unknown_t>& outer, const factory_set& factories, const guid_t& iid, void* out)
    {
        return create_object<multi_object_factory_t>(outer, iid, out, factories);
    }
};

iptr<i_object_factory_t> make_basic_factory();

} // namespace iface
