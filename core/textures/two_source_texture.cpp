// The plug declarations of the two-source textures.
#include "core/textures/two_source_texture.h"

namespace quorvel {

plug_declaration_t two_source_plug(std::int32_t index)
{
    // Index 0 gets the white default and any other index the black one, so an unconnected texture
    // still shows its pattern.
    const bool first = index == 0;
    return {index,
            first ? "source 0" : "source 1",
            {iids::i_surface_spectrum_t, iids::i_2d_numeric_t, iids::i_surface_numeric_t},
            false,
            rgb_spectrum_t::default_source(first ? sml::float3{1.0f, 1.0f, 1.0f} : sml::float3{0.0f, 0.0f, 0.0f}),
            texture_plug_info(first ? "Source 0" : "Source 1",
                              first ? "First source for the pattern." : "Second source for the pattern.")};
}

// The caller supplies the accepted set because the textures differ: the circle takes a mapping
// that answers only for surface hits, the checker refuses it.
plug_declaration_t two_source_mapping_plug(std::int32_t index, iface::guid_set mapping_accepts)
{
    return {index, "mapping", std::move(mapping_accepts), false, default_uv_mapping(),
            texture_plug_info("Mapping", "Mapping used to map a point on the surface to a point in texture space.")};
}

} // namespace quorvel
