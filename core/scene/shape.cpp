// The shapes' shared plug declaration and world boxes.
#include "core/scene/shape.h"

namespace quorvel {

plug_declaration_t shape_input_declaration(std::int32_t index, const shape_input_t& input)
{
    iface::any_map info;
    info["ui-name"] = std::string(input.ui_name);
    info["desc"] = std::string(input.desc);
    return plug_declaration_t{index, input.name, {iids::i_float_t}, false, float_t::default_source(input.default_value),
                              std::move(info)};
}

bounding_box_t transformed_box(const bounding_box_t& box, const affine_matrix_t& object_to_world)
{
    bounding_box_t world;
    // the infinite corners of an empty box would turn into NaN under the matrix
    if (box.empty())
        return world;
    for (int corner = 0; corner < 8; ++corner) {
        const vector4_t p{corner & 1 ? box.maximum.x : box.minimum.x, corner & 2 ? box.maximum.y : box.minimum.y,
                          corner & 4 ? box.maximum.z : box.minimum.z, 0.0f};
        world.extend(apply_to_point(object_to_world, p));
    }
    return world;
}

} // namespace quorvel
