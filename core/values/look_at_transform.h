// LookAtTransform: orients by an eye point, a target point and an up vector; the transform that cameras
// make for themselves. Its matrix is world-to-eye: the eye frame looks along its own -z, +y to the up side.
#pragma once

#include "core/values/transform_node.h"

namespace quorvel {

class lookat_transform_imp_t final
    : public transform_node_t<lookat_transform_imp_t, 3, api::i_transform_t, i_transform_t> {
public:
    using transform_node_t::transform_node_t;
    static const node_class_data_t& class_data();

    static constexpr std::array<transform_input_t, 3> inputs{{
        {"eye", "Eye", "Point to look from.", {0, 0, -2, 0}},
        {"target", "Target", "Point to look at.", {0, 0, 0, 0}},
        {"up", "Up", "Vector specifying the up direction.", {0, 1, 0, 0}},
    }};

    // Rows X, Y, Z of the eye frame, translation (-X.e, -Y.e, -Z.e). An eye on the target keeps the
    // default view direction, and an up vector along the view (or zero) gives way to +y, then +z, so
    // that the record stays finite.
    affine_matrix_t local_matrix() const;
};

// `lookat_transform_t::create(outer, iid, out)` makes one with its four plugs.
class lookat_transform_t final : public transform_object_t<lookat_transform_t, lookat_transform_imp_t> {
public:
    using lookat_transform_imp_t = quorvel::lookat_transform_imp_t;
    using transform_object_t::transform_object_t;
};

} // namespace quorvel
