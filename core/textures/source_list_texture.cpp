// The "sources" plug of the multiply and sum textures.
#include "core/textures/source_list_texture.h"

namespace quorvel {

plug_declaration_t sources_plug_declaration(const char* desc)
{
    return {0, "sources", {iids::i_surface_spectrum_t, iids::i_surface_numeric_t}, true, {},
            texture_plug_info("Sources", desc)};
}

} // namespace quorvel
