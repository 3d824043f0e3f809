// The scene-description family, written once: a class derives from its interfaces and states its ids, its
// name, the interfaces it answers and its fields; these templates give it its reference count, its
// `query_interface`, its create and deserialize functions, its class information and its content order.
#pragma once

#include <atomic>
#include <cstring>
#include <string>

#include "integration/body_fields.h"
#include "integration/interfaces.h"
#include "object_model/object.h"

namespace QuorvelIntegration {

// The interfaces a class answers besides i_unknown_t; the first is its main interface, whose pointer is the
// object's identity.
template <class Main, class... Others>
struct answer_list {
    using main_interface = Main;

    template <class Class>
    static void* find(Class* self, const guid_t& iid)
    {
        if (iid == iface::i_unknown_t::iid)
            return static_cast<iface::i_unknown_t*>(static_cast<Main*>(self));
        void* found = iid == Main::iid ? static_cast<Main*>(self) : nullptr;
        ((found == nullptr && iid == Others::iid ? (found = static_cast<Others*>(self)) : nullptr), ...);
        return found;
    }
    static iface::guid_set ids() { return iface::guid_set{Main::iid, Others::iid...}; }
};

// A field and its accessor pair, in a class that implements the interface declaring them.
#define QVI_FIELD(Field, name, ...)                                                                                  \
private:                                                                                                             \
    Field name##_{__VA_ARGS__};                                                                                      \
                                                                                                                     \
public:                                                                                                              \
    Field& name() override { return name##_; }                                                                       \
    ::QuorvelIntegration::read_only_t<Field> name() const override { return name##_; }

// The one object a class becomes: its own atomic count, the class's answer list, its class id.
template <class Class>
class object_t final : public Class {
public:
    bool query_interface(const guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        void* found = Class::answers::find(static_cast<Class*>(this), iid);
        if (!found)
            return false;
        *static_cast<void**>(out) = found;
        add_ref();
        return true;
    }
    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::int32_t release() override
    {
        const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    guid_t clsid() override { return Class::class_guid; }
    void write_parts(const serializer_ptr&) override {}

private:
    std::atomic<std::int32_t> count_{0};
};

// The create function: no outer object, whatever the id; a new object with its defaults, asked for `iid`.
template <class Class>
bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>&, const guid_t& iid,
            void* out)
{
    if (outer)
        return false;
    using main_interface = typename Class::answers::main_interface;
    const iface::iptr<iface::i_unknown_t> object(static_cast<main_interface*>(new object_t<Class>));
    // a refused id drops the only reference, and the object goes again
    return object->query_interface(iid, out);
}

// The deserialize function: an object with its defaults; its body is read afterwards through `deserialize`.
template <class Class>
bool deserialize(const iface::iptr<iface::i_unknown_t>& outer, const serializer_ptr&,
                 iface::iptr<iface::i_unknown_t>& out)
{
    if (outer)
        return false;
    iface::iptr<iface::i_unknown_t> made;
    create<Class>(nullptr, nullptr, iface::i_unknown_t::iid, made.slot());
    out = made;
    return true;
}

// A new object of the class, held as `Interface` (empty when the class does not answer it).
template <class Class, class Interface = typename Class::answers::main_interface>
iface::iptr<Interface> make()
{
    iface::iptr<Interface> out;
    create<Class>(nullptr, nullptr, Interface::iid, out.slot());
    return out;
}

// "class_name" and "supported_interfaces", the interfaces answered besides i_unknown_t.
template <class Class>
const iface::any_map& class_info()
{
    static const iface::any_map info = [] {
        iface::any_map made;
        made["class_name"] = std::string(Class::class_name);
        made["supported_interfaces"] = Class::answers::ids();
        return made;
    }();
    return info;
}

// The content order of a comparable class: class id first, then the fields of `content()` in order.
template <class Class>
class comparable_t : public i_comparable_t {
public:
    const guid_t* class_id() const override { return &Class::class_guid; }

    bool less(const iface::iptr<i_comparable_t>& other) const override
    {
        if (!other)
            return false;
        const int by_class = std::memcmp(Class::class_guid.data, other->class_id()->data, sizeof(guid_t));
        if (by_class != 0)
            return by_class < 0;
        // same class id: the other object is of this class
        auto* that = dynamic_cast<const Class*>(other.get());
        if (!that)
            return false;
        return compare_fields(static_cast<const Class*>(this)->content(), that->content()) < 0;
    }
};

} // namespace QuorvelIntegration
