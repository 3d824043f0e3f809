// ColorSpace: class data, plugs and update hooks.
#include "core/values/color_space.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/float.h"

namespace quorvel {

color_space_imp_t::color_space_imp_t(iface::i_unknown_t* controller) : node_t(controller)
{
    // record() can be asked for before any update has run, and record_ has no initialiser of its
    // own, so it must hold a usable space from construction.
    srgb_color_space_init(record_);
}

// Built once, on the first call, and returned by reference from then on. The plugs are listed in
// plug_index_t order, which on_plug_update relies on.
const node_class_data_t& color_space_imp_t::class_data()
{
    // no "desc", no "refs", and no editor information for the plugs
    static const node_class_data_t data(node_class_description_t{
        api::clsids::ColorSpace,
        node_class_info(api::clsids::ColorSpace, answered_interfaces()),
        {},
        {},
        {
            {red_plug, "red", {iids::i_float2_t}, false, float2_t::default_source(sml::float2{0.64f, 0.33f})},
            {green_plug, "gree", {iids::i_float2_t}, false, float2_t::default_source(sml::float2{0.30f, 0.60f})},
            {blue_plug, "blue", {iids::i_float2_t}, false, float2_t::default_source(sml::float2{0.15f, 0.06f})},
            {white_plug, "white", {iids::i_float2_t}, false,
             float2_t::default_source(sml::float2{0.3127f, 0.329f})},
            {white_luminance_plug, "white luminance", {iids::i_float_t}, false, float_t::default_source(1.0f)},
        }});
    return data;
}

void color_space_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    const std::int32_t index = plug->index();
    sml::float2* const pairs[] = {&red_, &green_, &blue_, &white_};
    // The range test and the table both need red, green, blue and white to stay consecutive from
    // 0: index 2 writes blue_. A source without the interface leaves the old value.
    if (index >= red_plug && index <= white_plug) {
        if (const i_float2_t* source = source_as<i_float2_t>(index))
            *pairs[index] = source->value();
    } else if (index == white_luminance_plug) {
        if (const i_float_t* source = source_as<i_float_t>(index))
            white_luminance_ = source->value();
    }
}

// The result is dropped on purpose of the fallback: after a refusal record_ keeps the last good
// space while red_ and the others already hold the refused values.
void color_space_imp_t::on_update(update_context_t)
{
    color_space_set(record_, red_, green_, blue_, white_, white_luminance_);
}

bool color_space_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    return create_node<color_space_t>(outer, iid, out);
}

QUORVEL_NODE_CLASS(node_class_of<color_space_t>());

} // namespace quorvel
