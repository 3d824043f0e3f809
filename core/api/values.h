// The application's interfaces to the constant value nodes: read and change the one value a node holds.
// Each `set_value` brackets itself in an edit and invalidates the node and everything downstream, even
// when the value does not change; `get_value` takes no lock.
#pragma once

#include <cstdint>

#include "core/api/ids.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel::api {

struct i_float_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_float_t;
    virtual void set_value(float value) = 0;
    virtual void get_value(float& out) const = 0;
};

struct i_float2_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_float2_t;
    virtual void set_value(const sml::float2& value) = 0;
    virtual void get_value(sml::float2& out) const = 0;
};

// x, y and z; `get_value` writes exactly the 12 bytes of `out`.
struct i_float3_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_float3_t;
    virtual void set_value(const sml::float3& value) = 0;
    virtual void get_value(sml::float3& out) const = 0;
};

struct i_int_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_int_t;
    virtual void set_value(std::int32_t value) = 0;
    virtual void get_value(std::int32_t& out) const = 0;
};

struct i_int2_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_int2_t;
    virtual void set_value(const sml::int2& value) = 0;
    virtual void get_value(sml::int2& out) const = 0;
};

// x, y and z; `get_value` writes exactly the 12 bytes of `out`.
struct i_int3_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_int3_t;
    virtual void set_value(const sml::int3& value) = 0;
    virtual void get_value(sml::int3& out) const = 0;
};

struct i_bool_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_bool_t;
    virtual void set_value(bool value) = 0;
    virtual void get_value(bool& out) const = 0;
};

} // namespace quorvel::api
