// The plug declarations that the noise textures share.
#include "core/textures/noise_texture.h"

namespace quorvel {

namespace {
// Builds the declarations of the inputs shared by the noise textures, one function per plug. The
// caller passes the index, which must agree with the class's noise_plugs_t, because on_plug_update
// picks the pointer to refresh by that number. Plug names and default sources do not depend on the
// current flag.
const char* const mapping_desc = "Mapping used to map a point on the surface to a point in texture space.";
} // namespace

plug_declaration_t noise_scale_plug(std::int32_t index, bool current)
{
    const char* desc = "Overall scale factor applied to the texture.";
    // The deprecated classes evaluate only at hits, so the 2D interfaces are not asked of their
    // scale.
    if (!current)
        return {index, "scale", {iids::i_surface_spectrum_t, iids::i_surface_numeric_t}, false,
                rgb_spectrum_t::default_source({1.0f, 1.0f, 1.0f}), texture_plug_info(nullptr, desc)};
    // Kept in a named map because an entry is added before it moves into the declaration.
    iface::any_map info = texture_plug_info("Scale", desc);
    info.emplace("widget_type", std::string("parent"));
    return {index,
            "scale",
            {iids::i_surface_spectrum_t, iids::i_2d_numeric_t, iids::i_2d_spectrum_t, iids::i_surface_numeric_t},
            false,
            rgb_spectrum_t::default_source({1.0f, 1.0f, 1.0f}),
            std::move(info)};
}

plug_declaration_t noise_octaves_plug(std::int32_t index, bool current)
{
    // The default equals the initial octave_count in noise_settings_t, as 0.5 does for roughness
    // below.
    return {index, "octaves", {iids::i_int_t}, false, int_t::default_source(8),
            texture_plug_info(current ? "Octaves" : nullptr, "Number of noise octaves to be summed up.")};
}

plug_declaration_t noise_roughness_plug(std::int32_t index, bool current)
{
    return {index, "roughness", {iids::i_float_t}, false, float_t::default_source(0.5f),
            texture_slider_info(current ? "Roughness" : nullptr, "The roughness of the generated pattern.", 0.0f, 1.0f,
                                0.0f, 1.0f)};
}

plug_declaration_t noise_min_plug(std::int32_t index)
{
    // Defaults 0 and 1 give low 0 and span 1, leaving the pattern unchanged. Min may exceed max,
    // since on_update sorts them: 0.9 and 0.2 give low 0.2 and span 0.7.
    return {index, "min", {iids::i_float_t}, false, float_t::default_source(0.0f),
            texture_slider_info("Min", "Minimum value of the noise pattern.", -1.0f, 1.0f, 0.0f, 1.0f)};
}

plug_declaration_t noise_max_plug(std::int32_t index)
{
    return {index, "max", {iids::i_float_t}, false, float_t::default_source(1.0f),
            texture_slider_info("Max", "Maximum value of the noise pattern.", -1.0f, 1.0f, 0.0f, 1.0f)};
}

plug_declaration_t noise_mapping_plug(std::int32_t index, bool current)
{
    if (!current)
        return {index, "mapping", {iids::i_surface_3d_mapping_t}, false, default_mapping_3d(),
                texture_plug_info(nullptr, mapping_desc)};
    // The current classes map hits through the surface interface and 2D points, as (u, v, 0),
    // through i_3d_mapping_t, so both are listed.
    return {index, "mapping", {iids::i_3d_mapping_t, iids::i_surface_3d_mapping_t}, false, default_mapping_3d(),
            texture_plug_info("Mapping", mapping_desc)};
}

} // namespace quorvel
