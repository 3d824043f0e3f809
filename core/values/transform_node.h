// What the transform nodes with inputs share: vector inputs read from Float3 nodes, a "parent" plug,
// the record M = P L rebuilt at every update, and the two transform interfaces over that record. A class
// states its inputs as a table and how its own matrix L follows from them.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/api/transform.h"
#include "core/framework/class_table.h"
#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/values/float.h"
#include "core/values/transform.h"

namespace quorvel {

// One vector input: its plug, its editor texts and the default that a Float3 made for it holds. The
// default also stands in for a component that arrives as NaN or infinity.
struct transform_input_t {
    const char* name;
    const char* ui_name;
    const char* desc;
    vector4_t default_value;
};

// The "parent" plug's texts, the same in every transform that has one.
constexpr const char* parent_plug_ui_name = "Parent";
constexpr const char* parent_plug_desc = "Parent transformation that is concatenated with this transformation.";

// Plug declarations and defaults shared by every transform class (implemented in transform_node.cpp).
plug_declaration_t float3_input_declaration(std::int32_t index, const transform_input_t& input);
plug_declaration_t parent_declaration(std::int32_t index);
iface::iptr<api::i_node1_t> make_identity_transform_node();

// The inner object of a transform node with inputs. `Class` derives from it and supplies
//     static const node_class_data_t& class_data();     (made with `describe`)
//     static constexpr std::array<transform_input_t, InputCount> inputs;
//     affine_matrix_t local_matrix() const;             (L, from `input(i)`)
// Plugs 0 to InputCount - 1 are the inputs in table order, plug InputCount is "parent".
template <class Class, std::size_t InputCount, class... Interfaces>
class transform_node_t : public node_t<Class, Interfaces...> {
    using base_t = node_t<Class, Interfaces...>;

public:
    static constexpr std::int32_t parent_index = static_cast<std::int32_t>(InputCount);

    explicit transform_node_t(iface::i_unknown_t* controller) : base_t(controller)
    {
        for (std::size_t i = 0; i < InputCount; ++i)
            inputs_[i] = Class::inputs[i].default_value;
    }

    const transform_data_t* matrices() const override { return &record_; }
    void get_matrix(float* out) const override { write_row_major(record_.matrix, out); }
    void get_inverse_matrix(float* out) const override { write_row_major(record_.inverse_matrix, out); }

    // The node base has connected a default to an unconnected plug before this runs. A source that does
    // not answer the plug's interface (only a crafted stream can connect one) leaves the input as it was.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        const std::int32_t index = plug->index();
        if (index >= 0 && index < parent_index) {
            if (i_float3_t* source = this->template source_as<i_float3_t>(index)) {
                const auto value = source->value();
                inputs_[index] = finite_or({value.x, value.y, value.z, 0.0f}, Class::inputs[index].default_value);
            }
        } else if (index == parent_index) {
            parent_ = this->template source_as<i_transform_t>(index);
        }
    }

    void on_update(api::i_node1_t::update_context_t) override
    {
        const transform_data_t* parent = parent_ ? parent_->matrices() : nullptr;
        record_ = make_transform_data(parent ? parent->matrix : identity_affine_matrix,
                                      static_cast<const Class*>(this)->local_matrix());
    }

    static node_class_description_t describe(const iface::guid_t& clsid, std::string desc)
    {
        std::vector<plug_declaration_t> plugs;
        for (std::size_t i = 0; i < InputCount; ++i)
            plugs.push_back(float3_input_declaration(static_cast<std::int32_t>(i), Class::inputs[i]));
        plugs.push_back(parent_declaration(parent_index));
        return node_class_description_t{clsid, node_class_info(clsid, base_t::answered_interfaces()), std::move(desc),
                                        {}, std::move(plugs)};
    }

protected:
    // The last value read from input i, finite in x, y and z.
    const vector4_t& input(std::size_t i) const { return inputs_[i]; }

private:
    transform_data_t record_ = identity_transform_data;
    std::array<vector4_t, InputCount> inputs_;
    // The source of "parent"; no reference: the connection keeps it alive. Null until the first update,
    // which connects one, and then read as the identity.
    i_transform_t* parent_ = nullptr;
};

// The outer object of a transform node, with its create function (outer, iid, out) and the registry's
// create and deserialize functions.
template <class Outer, class Imp>
class transform_object_t : public core_object_t<Imp> {
public:
    using core_object_t<Imp>::core_object_t;

    // A new node with its plugs and the identity record. With an outer object only the id of i_unknown_t
    // is accepted; an id the node does not answer destroys it again. False in both cases.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<Outer>(outer, iid, out);
    }
    static bool create_registered(const iface::iptr<iface::i_unknown_t>& outer,
                                  const iface::iptr<iface::i_unknown_map_t>& arguments, const iface::guid_t& iid,
                                  void* out)
    {
        return create_default_node<Outer>(outer, arguments, iid, out);
    }
    // Without plugs: the node body brings them.
    static bool deserialize(const iface::iptr<iface::i_unknown_t>& outer,
                            const iface::iptr<iface::i_serializer_t>& serializer, iface::iptr<iface::i_unknown_t>& out)
    {
        return iface::deserialize_object<Outer>(outer, serializer, out);
    }
    static const iface::any_map& class_info() { return Imp::class_info(); }
};

} // namespace quorvel
