// Checker2DTexture: class data and registration.
#include "core/textures/checker_2d_texture.h"

namespace quorvel {

// Builds the checker's plug table once, on the first call, hands out the same object by reference
// afterwards, and registers the node class of checker_2d_t.
const node_class_data_t& checker_2d_imp_t::class_data()
{
    // The step size default, 0.01, equals initial_kept; kept_value passes a step size on unchanged
    // and picks_source_1 ignores it.
    static const node_class_data_t data(texture_class_description<checker_2d_imp_t>(
        api::clsids::Checker2DTexture,
        "Procedural texture reproducing a checker pattern from two sources, which can be solid colors or textures "
        "themselves.",
        {texture_refs::texture_mapping, texture_refs::procedural_texture},
        {two_source_plug(source_0_plug), two_source_plug(source_1_plug),
         {value_plug, "step size", {iids::i_float_t}, false, float_t::default_source(0.01f),
          texture_plug_info("Step Size", "Step size used for derivatives.")},
         two_source_mapping_plug(mapping_plug, {iids::i_2d_mapping_t, iids::i_surface_2d_mapping_t})}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<checker_2d_t>());

} // namespace quorvel
