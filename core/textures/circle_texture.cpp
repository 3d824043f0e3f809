// CircleTexture: class data and registration.
#include "core/textures/circle_texture.h"

namespace quorvel {

// Builds the circle's plug table on the first call, returns that same object from then on, and
// registers circle_t's node class.
const node_class_data_t& circle_imp_t::class_data()
{
    // The default diameter 0.5 is kept as 0.25 * 0.25 = 0.0625; a diameter of 1 gives 0.25, a disc
    // that just touches the cell's edges.
    static const node_class_data_t data(texture_class_description<circle_imp_t>(
        clsids::CircleTexture,
        "Procedural texture reproducing a circle inside a square, which can be solid colors or textures themselves.",
        {texture_refs::texture_mapping, texture_refs::procedural_texture},
        {two_source_plug(source_0_plug), two_source_plug(source_1_plug),
         {value_plug, "diameter", {iids::i_float_t}, false, float_t::default_source(0.5f),
          texture_slider_info("Diameter", "Diameter of the circle.", 0.0f, 1.0f, 0.0f, 1.0f)},
         two_source_mapping_plug(mapping_plug, {iids::i_surface_2d_mapping_t})}));
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<circle_t>());

} // namespace quorvel
