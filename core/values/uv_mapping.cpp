// UVMapping: plugs, the reading of scale, rotation and translation, class data and registration.
#include "core/values/uv_mapping.h"

#include <cmath>

#include "core/framework/node_class.h"
#include "core/values/transform.h"

namespace quorvel {

namespace {

enum plug_index : std::int32_t { scale_plug, rotation_plug, translation_plug };

iface::any_map plug_texts(const char* ui_name, const char* desc)
{
    iface::any_map info;
    info["ui-name"] = std::string(ui_name);
    info["desc"] = std::string(desc);
    return info;
}

template <class Make>
std::function<iface::iptr<api::i_node1_t>()> default_node(Make make)
{
    return [make]() {
        iface::iptr<api::i_node1_t> node;
        make(node.slot());
        return node;
    };
}

// Values arrive from files and hosts: a NaN or infinite one would make every lookup NaN, so it reads as
// the plug's default.
float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

} // namespace

const node_class_data_t& uv_mapping_imp_t::class_data()
{
    static const node_class_data_t data([] {
        iface::guid_set listed = answered_interfaces();
        // listed so that the application's menus offer the mapping among the transforms; not answered
        listed.insert(api::iids::i_transform_t);
        std::vector<plug_declaration_t> plugs{
            {scale_plug, "scale", {iids::i_float2_t}, false,
             default_node([](void* out) { float2_t::create(nullptr, {{1.0f, 1.0f}}, api::i_node1_t::iid, out); }),
             plug_texts("Scale", "U, V scaling.")},
            {rotation_plug, "rotation", {iids::i_float_t}, false,
             default_node([](void* out) { float_t::create(nullptr, 0.0f, api::i_node1_t::iid, out); }),
             plug_texts("Rotation", "rotation.")},
            {translation_plug, "translation", {iids::i_float2_t}, false,
             default_node([](void* out) { float2_t::create(nullptr, {{0.0f, 0.0f}}, api::i_node1_t::iid, out); }),
             plug_texts("Translation",
                        "Translation along the U, V axis. Normally values in the range [0, 1] are used.")},
        };
        return node_class_description_t{api::clsids::UVMapping, node_class_info(api::clsids::UVMapping, listed),
                                        "Maps a point on the surface (UV space) to a point in 2d. ",
                                        {"http://en.wikipedia.org/wiki/UV_mapping"}, std::move(plugs)};
    }());
    return data;
}

void uv_mapping_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    switch (plug->index()) {
    case scale_plug:
        scale_input_ = source_as<i_float2_t>(scale_plug);
        break;
    case rotation_plug:
        rotation_input_ = source_as<i_float_t>(rotation_plug);
        break;
    case translation_plug:
        translation_input_ = source_as<i_float2_t>(translation_plug);
        break;
    default:
        break;
    }
}

void uv_mapping_imp_t::on_update(update_context_t)
{
    // an input that is missing (a source that does not answer its interface, which only a crafted stream
    // can connect) leaves its value as it was
    if (scale_input_) {
        const point_2d_t scale = scale_input_->value();
        scale_ = point_2d_t{{finite_or(scale[0], 1.0f), finite_or(scale[1], 1.0f)}};
    }
    if (rotation_input_)
        angle_ = finite_or(rotation_input_->value(), 0.0f);
    if (translation_input_) {
        const point_2d_t translation = translation_input_->value();
        translation_ = point_2d_t{{finite_or(translation[0], 0.0f), finite_or(translation[1], 0.0f)}};
    }
    const float radians = angle_ * radians_per_degree;
    sine_ = std::sin(radians);
    cosine_ = std::cos(radians);
}

void uv_mapping_imp_t::on_disconnect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&)
{
    // the source may go with its connection: forget it until the next update reads the plug again
    switch (plug->index()) {
    case scale_plug:
        scale_input_ = nullptr;
        break;
    case rotation_plug:
        rotation_input_ = nullptr;
        break;
    case translation_plug:
        translation_input_ = nullptr;
        break;
    default:
        break;
    }
}

QUORVEL_NODE_CLASS(api::clsids::UVMapping, uv_mapping_t::create_registered, uv_mapping_t::deserialize,
                   &uv_mapping_t::class_info);

} // namespace quorvel
