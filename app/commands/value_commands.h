// Changes of a constant value node made through the user interface: each command keeps the node, the
// value before and the value after; do writes the new value through the node's value interface, undo
// the old one, and both tell every open panel that the node changed.
#pragma once

#include <string>

#include "app/commands/commands.h"
#include "core/api/text.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"

namespace dorevezuvi {

// The value of a constant colour node: its intensity and its colour, written together.
struct rgb_value_t {
    float intensity = 0.0f;
    sml::float3 color{};
};

template <class Value>
struct value_setter {
    template <class Interface>
    static void write(Interface& node, const Value& value)
    {
        node.set_value(value);
    }
};

template <>
struct value_setter<rgb_value_t> {
    static void write(quorvel::api::i_rgb_spectrum_t& node, const rgb_value_t& value)
    {
        node.set_value(value.intensity, value.color);
    }
};

// One class per value interface. A node that does not answer `Interface` is left as it is; the panels
// are told all the same.
template <class Interface, class Value>
class value_node_change_command_t final : public command_t {
public:
    value_node_change_command_t(command_host_t* controller, iface::iptr<iface::i_unknown_t> node, Value old_value,
                                Value new_value)
        : command_t(controller), node_(std::move(node)), old_(std::move(old_value)), new_(std::move(new_value))
    {
    }

    void execute() override { write(new_); }
    void undo() override { write(old_); }

private:
    void write(const Value& value)
    {
        if (auto target = iface::query<Interface>(node_))
            value_setter<Value>::write(*target, value);
        if (controller())
            controller()->broadcast_event(node_changed_event(node_));
    }

    iface::iptr<iface::i_unknown_t> node_;
    Value old_;
    Value new_;
};

using rgb_node_change_command_t = value_node_change_command_t<quorvel::api::i_rgb_spectrum_t, rgb_value_t>;
using float_node_change_command_t = value_node_change_command_t<quorvel::api::i_float_t, float>;
using float2_node_change_command_t = value_node_change_command_t<quorvel::api::i_float2_t, sml::float2>;
using float3_node_change_command_t = value_node_change_command_t<quorvel::api::i_float3_t, sml::float3>;
using int_node_change_command_t = value_node_change_command_t<quorvel::api::i_int_t, std::int32_t>;
using int2_node_change_command_t = value_node_change_command_t<quorvel::api::i_int2_t, sml::int2>;
using int3_node_change_command_t = value_node_change_command_t<quorvel::api::i_int3_t, sml::int3>;
using bool_node_change_command_t = value_node_change_command_t<quorvel::api::i_bool_t, bool>;
using string_node_change_command_t = value_node_change_command_t<quorvel::api::i_string_t, std::string>;

} // namespace dorevezuvi
