// RotationTransform: rotations about x, then y, then z, in degrees, under a parent; no scale and no
// translation of its own. The sun, sun-sky and HDRI environments make one for their "transform" plug.
#pragma once

#include "core/values/transform_node.h"

namespace quorvel {

class rotation_transform_imp_t final
    : public transform_node_t<rotation_transform_imp_t, 1, api::i_transform_t, i_transform_t> {
public:
    using transform_node_t::transform_node_t;
    static const node_class_data_t& class_data();

    static constexpr std::array<transform_input_t, 1> inputs{{
        {"rotation", "Rotation", "X, Y, and Z rotation.", {0, 0, 0, 0}},
    }};

    // Rz Ry Rx, about the origin of the parent's frame.
    affine_matrix_t local_matrix() const { return axes_rotation(input(0), rotation_order_t::x_first); }
};

// `rotation_transform_t::create(outer, iid, out)` makes one with its two plugs.
class rotation_transform_t final : public transform_object_t<rotation_transform_t, rotation_transform_imp_t> {
public:
    using rotation_transform_imp_t = quorvel::rotation_transform_imp_t;
    using transform_object_t::transform_object_t;
};

} // namespace quorvel
