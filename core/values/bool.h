// The Boolean value node: one truth value, held as one byte and stored as an int32.
#pragma once

#include <cstdint>

#include "core/api/values.h"
#include "core/framework/ids.h"
#include "core/values/value_node.h"

namespace quorvel {

struct i_bool_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_bool_t;
    virtual bool value() const = 0;
};

// Stored as the int32 1 or 0; any non-zero int32 reads as true.
template <>
struct value_format_t<bool> {
    using public_type = bool;

    static void assign(bool& held, bool value) { held = value; }
    static void hand_out(bool held, bool& out) { out = held; }
    static void write(const iface::iptr<iface::i_serializer_t>& serializer, bool held)
    {
        iface::write_value<std::int32_t>(serializer, held ? 1 : 0);
    }
    static void read(const iface::iptr<iface::i_serializer_t>& serializer, bool& held)
    {
        held = iface::read_value<std::int32_t>(serializer) != 0;
    }
};

class bool_imp_t final : public value_node_t<bool_imp_t, bool, i_bool_t, api::i_bool_t> {
public:
    using value_node_t::value_node_t;
    static const node_class_data_t& class_data();
};

class bool_t final : public value_object_t<bool_t, bool_imp_t> {
public:
    using bool_imp_t = quorvel::bool_imp_t;
    using value_object_t::value_object_t;
};

} // namespace quorvel
