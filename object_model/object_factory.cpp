// The basic class registry and the registry that chains several.
#include "object_model/object_factory.h"

#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"

namespace iface {

basic_object_factory_imp_t::basic_object_factory_imp_t(i_unknown_t* controller) : inner_t(controller)
{
    register_class(basic_string_t::class_id, create_default<basic_string_t>, basic_string_t::class_info(),
                   deserialize_object<basic_string_t>, init_function());
    register_class(basic_unknown_map_t::class_id, create_default<basic_unknown_map_t>,
                   basic_unknown_map_t::class_info(), deserialize_object<basic_unknown_map_t>, init_function());
}

namespace {

struct registration_t {
    guid_t clsid;
    create_function create;
    deserialize_function deserialize;
    init_function init;
};

registration_t read_registration(const any_map& info)
{
    registration_t r;
    r.clsid = any_map_get<guid_t>(info, "clsid");
    r.create = any_map_get<const create_function&>(info, "create_function");
    r.deserialize = any_map_get<const deserialize_function&>(info, "deserialize_function");
    auto init = info.find("init_function");
    if (init != info.end())
        if (auto* f = boost::any_cast<init_function>(&init->second))
            r.init = *f;
    return r;
}

} // namespace

void basic_object_factory_imp_t::register_class(const any_map& info)
{
    const registration_t r = read_registration(info);
    register_class(r.clsid, r.create, info, r.deserialize, r.init);
}

void basic_object_factory_imp_t::register_class(const guid_t& clsid, const create_function& create,
                                                const any_map& info, const deserialize_function& deserialize,
                                                const init_function& init)
{
    if (table_.count(clsid))
        throw class_already_registered();
    classes_.insert(clsid);
    table_.emplace(clsid, class_entry_t{create, info, deserialize});
    if (init)
        init();
}

const basic_object_factory_imp_t::class_entry_t& basic_object_factory_imp_t::entry(const guid_t& clsid) const
{
    auto it = table_.find(clsid);
    if (it == table_.end())
        throw class_not_registered();
    return it->second;
}

bool basic_object_factory_imp_t::create(const guid_t& clsid, const iptr<i_unknown_t>& outer,
                                        const iptr<i_unknown_map_t>& args, const guid_t& iid, void* out)
{
    return entry(clsid).create(outer, args, iid, out);
}

bool basic_object_factory_imp_t::deserialize(const guid_t& clsid, const iptr<i_unknown_t>& outer,
                                             const iptr<i_serializer_t>& serializer, iptr<i_unknown_t>& out)
{
    return entry(clsid).deserialize(outer, serializer, out);
}

const any_map& basic_object_factory_imp_t::class_info(const guid_t& clsid) const { return entry(clsid).info; }

iptr<i_object_factory_t> make_basic_factory()
{
    iptr<i_object_factory_t> factory;
    basic_object_factory_t::create(nullptr, i_object_factory_t::iid, factory.slot());
    return factory;
}

multi_object_factory_imp_t::multi_object_factory_imp_t(i_unknown_t* controller, const factory_set& factories)
    : inner_t(controller), own_(make_basic_factory()), chain_(factories)
{
    for (auto& factory : chain_)
        for (auto& clsid : factory->classes()) {
            owners_[clsid] = factory.get();
            classes_.insert(clsid);
        }
}

void multi_object_factory_imp_t::register_class(const any_map& info)
{
    const auto clsid = any_map_get<guid_t>(info, "clsid");
    own_->register_class(info);
    // listed only once registered, so `classes` never names a class that cannot be made
    classes_.insert(clsid);
    owners_[clsid] = own_.get();
}

void multi_object_factory_imp_t::register_class(const guid_t& clsid, const create_function& create,
                                                const any_map& info, const deserialize_function& deserialize,
                                                const init_function& init)
{
    own_->register_class(clsid, create, info, deserialize, init);
    classes_.insert(clsid);
    owners_[clsid] = own_.get();
}

i_object_factory_t* multi_object_factory_imp_t::owner(const guid_t& clsid) const
{
    auto it = owners_.find(clsid);
    if (it == owners_.end())
        throw class_not_registered();
    return it->second;
}

bool multi_object_factory_imp_t::create(const guid_t& clsid, const iptr<i_unknown_t>& outer,
                                        const iptr<i_unknown_map_t>& args, const guid_t& iid, void* out)
{
    return owner(clsid)->create(clsid, outer, args, iid, out);
}

bool multi_object_factory_imp_t::deserialize(const guid_t& clsid, const iptr<i_unknown_t>& outer,
                                             const iptr<i_serializer_t>& serializer, iptr<i_unknown_t>& out)
{
    return owner(clsid)->deserialize(clsid, outer, serializer, out);
}

const any_map& multi_object_factory_imp_t::class_info(const guid_t& clsid) const
{
    return owner(clsid)->class_info(clsid);
}

} // namespace iface
