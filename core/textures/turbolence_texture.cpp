// TurbolenceTexture: class data and registration.
#include "core/textures/turbolence_texture.h"

namespace quorvel {

const node_class_data_t& turbolence_imp_t::class_data()
{
    // Built once, on the first call, and shared by reference from then on. The plug indices 0 to 5
    // must agree with turbolence_imp_t::plugs, which lists the same numbers in the header.
    static const node_class_data_t data(texture_class_description<turbolence_imp_t>(
        api::clsids::TurbolenceTexture, "Procedural texture generating Perlin noise patterns.",
        {texture_refs::perlin_noise, texture_refs::texture_mapping, texture_refs::procedural_texture},
        {noise_scale_plug(0, true), noise_octaves_plug(1, true), noise_roughness_plug(2, true), noise_min_plug(3),
         noise_max_plug(4), noise_mapping_plug(5, true)}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<turbolence_t>());

} // namespace quorvel
