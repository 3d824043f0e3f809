// The integer value nodes Int, Int2 and Int3: one, two or three constant int32. Their bits are copied,
// never converted, and no range is checked.
#pragma once

#include <cstdint>

#include "core/api/values.h"
#include "core/framework/ids.h"
#include "core/values/value_node.h"

namespace quorvel {

// Four int32 in one 16-byte block: x, y, z and a fourth lane that is no part of an Int3's value.
struct alignas(16) ivec4_t {
    std::int32_t x, y, z, w;
};

struct i_int_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_int_t;
    virtual std::int32_t value() const = 0;
};

struct i_int2_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_int2_t;
    virtual sml::int2 value() const = 0;
};

struct i_int3_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_int3_t;
    virtual ivec4_t value() const = 0;
};

// Int3 is stored and handed out as three numbers; a body read fills the fourth lane with z.
template <>
struct value_format_t<ivec4_t> : three_lane_format_t<ivec4_t, sml::int3, fourth_lane_on_read::copy_of_z> {
};

class int_imp_t final : public value_node_t<int_imp_t, std::int32_t, i_int_t, api::i_int_t> {
public:
    using value_node_t::value_node_t;
    static const node_class_data_t& class_data();
};

class int2_imp_t final : public value_node_t<int2_imp_t, sml::int2, i_int2_t, api::i_int2_t> {
public:
    using value_node_t::value_node_t;
    static const node_class_data_t& class_data();
};

class int3_imp_t final : public value_node_t<int3_imp_t, ivec4_t, i_int3_t, api::i_int3_t> {
public:
    using value_node_t::value_node_t;
    static const node_class_data_t& class_data();
};

class int_t final : public value_object_t<int_t, int_imp_t> {
public:
    using int_imp_t = quorvel::int_imp_t;
    using value_object_t::value_object_t;
};

class int2_t final : public value_object_t<int2_t, int2_imp_t> {
public:
    using int2_imp_t = quorvel::int2_imp_t;
    using value_object_t::value_object_t;
};

// `int3_t::create` copies all four lanes of the vector it is given.
class int3_t final : public value_object_t<int3_t, int3_imp_t> {
public:
    using int3_imp_t = quorvel::int3_imp_t;
    using value_object_t::value_object_t;
};

} // namespace quorvel
