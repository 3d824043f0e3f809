// The plugs that transform nodes share: vector inputs whose defaults are new Float3 nodes, and "parent",
// whose default is a new IdentityTransform.
#include "core/values/transform_node.h"

#include "core/values/identity_transform.h"

namespace quorvel {

namespace {

iface::any_map plug_texts(const char* ui_name, const char* desc)
{
    // Both texts are wrapped in std::string because readers fetch them with
    // any_map_get<std::string>; a bare const char* would go in as another type.
    iface::any_map info;
    info["ui-name"] = std::string(ui_name);
    info["desc"] = std::string(desc);
    return info;
}

} // namespace

plug_declaration_t float3_input_declaration(std::int32_t index, const transform_input_t& input)
{
    const vector4_t value = input.default_value;
    // The lambda holds its own copy of the value, so it can be called after `input` is gone. Each
    // call makes a separate Float3, so two nodes do not share a default source.
    auto make_default = [value]() {
        iface::iptr<api::i_node1_t> node;
        float3_t::create(nullptr, value, api::i_node1_t::iid, node.slot());
        return node;
    };
    return plug_declaration_t{index, input.name, {iids::i_float3_t}, false, make_default,
                              plug_texts(input.ui_name, input.desc)};
}

plug_declaration_t parent_declaration(std::int32_t index)
{
    // The function is handed over, not called: an IdentityTransform comes into being when a
    // default is needed.
    return plug_declaration_t{index, "parent", {iids::i_transform_t}, false, make_identity_transform_node,
                              plug_texts(parent_plug_ui_name, parent_plug_desc)};
}

iface::iptr<api::i_node1_t> make_identity_transform_node()
{
    iface::iptr<api::i_node1_t> node;
    identity_transform_t::create(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

} // namespace quorvel
