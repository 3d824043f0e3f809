// MultiplyTexture: class data and registration.
#include "core/textures/multiply_texture.h"

namespace quorvel {

// Builds the class description on the first call and returns that same object afterwards; the
// registration passes multiply_t, the node object around multiply_imp_t, not the implementation
// itself.
const node_class_data_t& multiply_imp_t::class_data()
{
    static const node_class_data_t data(texture_class_description<multiply_imp_t>(
        clsids::MultiplyTexture, "Texture that is the resulty of multiplying a number of textures together.",
        {texture_refs::texture_mapping}, {sources_plug_declaration("The textures to be multiplied.")}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<multiply_t>());

} // namespace quorvel
