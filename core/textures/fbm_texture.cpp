// FBmTexture: class data and registration.
#include "core/textures/fbm_texture.h"

namespace quorvel {

// Describes the node class in a static built on the first call and registers it at start-up; the
// plug indices 0 to 5 must stay equal to those in fbm_imp_t::plugs, which name the same plugs.
const node_class_data_t& fbm_imp_t::class_data()
{
    static const node_class_data_t data(texture_class_description<fbm_imp_t>(
        api::clsids::FBmTexture, "Procedural texture generating Fractional Brownian Motion (FBM) patterns.",
        {texture_refs::fractional_brownian_motion, texture_refs::texture_mapping, texture_refs::procedural_texture},
        {noise_scale_plug(0, true), noise_octaves_plug(1, true), noise_roughness_plug(2, true), noise_min_plug(3),
         noise_max_plug(4), noise_mapping_plug(5, true)}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<fbm_t>());

} // namespace quorvel
