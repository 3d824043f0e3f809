// The "transform" plug of the matrix mappings, whose default is a new SRTTransform.
#include "core/values/mapping_node.h"

#include "core/values/srt_transform.h"

namespace quorvel {

namespace {

iface::iptr<api::i_node1_t> make_srt_transform_node()
{
    iface::iptr<api::i_node1_t> node;
    srt_transform_t::create(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

} // namespace

plug_declaration_t mapping_transform_plug(const char* ui_name)
{
    iface::any_map info;
    info["ui-name"] = std::string(ui_name);
    info["desc"] = std::string("Transformation used for the mapping.");
    return plug_declaration_t{0, "transform", {iids::i_transform_t}, false, make_srt_transform_node, std::move(info)};
}

} // namespace quorvel
