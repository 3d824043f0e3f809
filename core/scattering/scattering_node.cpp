// The plug declarations and interface list that every scattering node shares.
#include "core/scattering/scattering_node.h"

#include "core/values/bool.h"
#include "core/values/float.h"
#include "core/values/rgb_color.h"

namespace quorvel {

// Builds the interface set, the editor information and the plug declarations from which scattering
// nodes assemble their class data. Each plug helper joins an index, a name, the one interface it
// accepts, a default source and an information map. The index comes back through the plug when the
// node caches its sources, so it has to agree with the node's own enum.
iface::guid_set scattering_node_interfaces()
{
    return iface::guid_set{api::iids::i_node1_t, api::i_surface_scattering_t::iid, i_surface_scattering_t::iid,
                           iface::i_serializable_t::iid};
}

// The strings are stored as std::string because a reader has to ask for the exact type that was
// put in.
iface::any_map scattering_plug_info(const char* ui_name, const char* desc)
{
    return iface::any_map{{"ui-name", std::string(ui_name)}, {"desc", std::string(desc)}};
}

// Extends the plain map, so the name and description stay the same with or without a slider. The
// limits are stored as float.
iface::any_map scattering_slider_info(const char* ui_name, const char* desc, const char* slider_scale, float min, float max,
                                 float slider_min, float slider_max)
{
    iface::any_map info = scattering_plug_info(ui_name, desc);
    info.emplace("widget_type", std::string("edit+slider"));
    info.emplace("slider_scale", std::string(slider_scale));
    info.emplace("min", min);
    info.emplace("max", max);
    info.emplace("slider_min", slider_min);
    info.emplace("slider_max", slider_max);
    return info;
}

plug_declaration_t spectrum_plug(std::int32_t index, const char* name, const sml::float3& color, iface::any_map info)
{
    return {index, name, {iids::i_surface_spectrum_t}, false, rgb_spectrum_t::default_source(color), std::move(info)};
}

plug_declaration_t numeric_plug(std::int32_t index, const char* name, float value, iface::any_map info)
{
    return {index, name, {iids::i_surface_numeric_t}, false, float_t::default_source(value), std::move(info)};
}

plug_declaration_t scaled_spectrum_plug(std::int32_t index, const char* name, float intensity, iface::any_map info)
{
    // White times the intensity: 0.5 gives a default of (0.5, 0.5, 0.5).
    return {index, name, {iids::i_surface_spectrum_t}, false,
            rgb_spectrum_t::default_source_scaled(intensity, {1.0f, 1.0f, 1.0f}), std::move(info)};
}

plug_declaration_t bool_plug(std::int32_t index, const char* name, bool value, iface::any_map info)
{
    return {index, name, {iids::i_bool_t}, false, bool_t::default_source(value), std::move(info)};
}

plug_declaration_t label_plug_declaration(std::int32_t index)
{
    return {index, "label", {iids::i_string_t}, false, string_t::default_source(std::string()),
            scattering_plug_info("Label", "Label to be used in Light Path Expressions.")};
}

} // namespace quorvel
