// SumTexture: class data and registration.
#include "core/textures/sum_texture.h"

namespace quorvel {

const node_class_data_t& sum_imp_t::class_data()
{
    // Built on the first call and kept from then on, so each call returns the same object; C++
    // makes this first initialisation safe between threads.
    static const node_class_data_t data(texture_class_description<sum_imp_t>(
        api::clsids::SumTexture, "Texture that is the resulty of summing a number of textures together.",
        {texture_refs::texture_mapping}, {sources_plug_declaration("The textures to be summed.")}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<sum_t>());

} // namespace quorvel
