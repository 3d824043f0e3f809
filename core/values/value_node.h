// The value-node pattern, written once: a node with no plugs that holds one constant, hands it to other
// nodes through an internal value interface and to the application through a public one, and stores it
// after its node body. A value class states its value type, its interfaces and its class data.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/framework/core_object.h"
#include "core/framework/ids.h"
#include "core/framework/node.h"

namespace quorvel {

// How a value is handed out and stored. By default it is handed out as it is held and stored as its own
// bytes in one write; a value class whose form differs specialises this next to its value type.
template <class Value>
struct value_format_t {
    static_assert(std::is_trivially_copyable<Value>::value, "a value stored as its bytes must be trivially copyable");
    using public_type = Value;

    static void assign(Value& held, const public_type& value) { held = value; }
    static void hand_out(const Value& held, public_type& out) { out = held; }
    static void write(const iface::iptr<iface::i_serializer_t>& serializer, const Value& held)
    {
        iface::write_value(serializer, held);
    }
    // A read that fails leaves the held value as it was.
    static void read(const iface::iptr<iface::i_serializer_t>& serializer, Value& held)
    {
        held = iface::read_value<Value>(serializer);
    }
};

// Where a 3-vector held in a 16-byte vector takes its fourth lane from when it is read from a body.
enum class fourth_lane_on_read { zero, copy_of_z };

// A 3-vector held in a 16-byte vector of four lanes. The fourth lane is no part of the value: it is never
// stored nor handed out (exactly three components are written), and `set_value` fills it with z.
template <class Vector, class Three, fourth_lane_on_read on_read>
struct three_lane_format_t {
    static_assert(sizeof(Three) == 12 && sizeof(Vector) == 16, "three components held in four lanes");
    using public_type = Three;

    static void assign(Vector& held, const Three& value)
    {
        held.x = value[0];
        held.y = value[1];
        held.z = value[2];
        held.w = value[2];
    }
    static void hand_out(const Vector& held, Three& out)
    {
        out[0] = held.x;
        out[1] = held.y;
        out[2] = held.z;
    }
    static void write(const iface::iptr<iface::i_serializer_t>& serializer, const Vector& held)
    {
        Three stored;
        hand_out(held, stored);
        iface::write_value(serializer, stored);
    }
    static void read(const iface::iptr<iface::i_serializer_t>& serializer, Vector& held)
    {
        const Three stored = iface::read_value<Three>(serializer);
        held.x = stored[0];
        held.y = stored[1];
        held.z = stored[2];
        held.w = on_read == fourth_lane_on_read::zero ? decltype(held.w){} : stored[2];
    }
};

// The inner object of a value node. `Class` derives from it and supplies `static const node_class_data_t&
// class_data()` (see `describe`); `Interfaces` are the internal value interface, the evaluation
// interfaces the class answers and the public value interface, in the class's base order (the node base
// and i_serializable_t follow). The internal interface declares `value() const`, the public one
// `set_value` and `get_value`.
template <class Class, class Value, class... Interfaces>
class value_node_t : public node_t<Class, Interfaces...> {
    using format = value_format_t<Value>;
    using public_type = typename format::public_type;
    // numbers and truth values by value, vectors and texts by reference, as the public interfaces take them
    using public_param_t = std::conditional_t<std::is_scalar<public_type>::value, public_type, const public_type&>;

public:
    using value_type = Value;

    explicit value_node_t(iface::i_unknown_t* controller, const Value& value = Value{})
        : node_t<Class, Interfaces...>(controller), value_(value)
    {
    }

    Value value() const override { return value_; }

    // Not compared with the held value: setting the same value again still invalidates everything
    // downstream. The engines are paused while the value changes.
    void set_value(public_param_t value) override
    {
        const edit_bracket_t edit;
        this->invalidate();
        format::assign(value_, value);
    }
    void get_value(public_type& out) const override { format::hand_out(value_, out); }

    // The body after the node body: the value alone. Reading does not invalidate: a node read from a
    // stream is dirty anyway.
    void write_fields(const iface::iptr<iface::i_serializer_t>& serializer) { format::write(serializer, value_); }
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t) { format::read(serializer, value_); }

    // The class's static data: names from its row of the class table, the interfaces it answers, its
    // description and reference links, no plugs.
    static node_class_description_t describe(const iface::guid_t& clsid, std::string desc,
                                             std::vector<std::string> refs = {})
    {
        return node_class_description_t{
            clsid, node_class_info(clsid, node_t<Class, Interfaces...>::answered_interfaces()), std::move(desc),
            std::move(refs)};
    }

protected:
    Value value_;
};

// The outer object of a value node, with its create-with-value function. `Outer` is the class itself.
template <class Outer, class Imp>
class value_object_t : public core_object_t<Imp> {
public:
    using value_type = typename Imp::value_type;
    using core_object_t<Imp>::core_object_t;

    // Makes a node holding `value`, dirty, and answers `iid` into `out`. With an outer object only the id
    // of i_unknown_t is accepted; for an id the node does not answer it is destroyed again. False in both
    // cases, and `out` is then empty.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const value_type& value,
                       const iface::guid_t& iid, void* out)
    {
        return create_node<Outer>(outer, iid, out, value);
    }

    // The default source of a plug declaration: each call makes a new node holding `value`, as the update
    // of a node whose plug is still unconnected asks, e.g. `float_t::default_source(1.0f)`.
    static std::function<iface::iptr<api::i_node1_t>()> default_source(value_type value)
    {
        return [value = std::move(value)] {
            iface::iptr<api::i_node1_t> node;
            create(nullptr, value, api::i_node1_t::iid, node.slot());
            return node;
        };
    }

    static const iface::any_map& class_info() { return Imp::class_info(); }

    // The registered create and deserialize functions: a node holding the zero value.
    static bool create_registered(const iface::iptr<iface::i_unknown_t>& outer,
                                  const iface::iptr<iface::i_unknown_map_t>& arguments, const iface::guid_t& iid,
                                  void* out)
    {
        return create_default_node<Outer>(outer, arguments, iid, out);
    }
    static bool deserialize(const iface::iptr<iface::i_unknown_t>& outer,
                            const iface::iptr<iface::i_serializer_t>& serializer, iface::iptr<iface::i_unknown_t>& out)
    {
        return iface::deserialize_object<Outer>(outer, serializer, out);
    }
};

} // namespace quorvel
