// The scale-rotate-translate transforms: SRTTransform, which places things in the scene, and the older
// "SRTTransform - Deprecated", kept so that files holding it load. They differ only in class id and in
// the order of the axis rotations, which is part of every stored node's meaning.
#pragma once

#include "core/values/transform_node.h"

namespace quorvel {

// L = T R S: a point is scaled, rotated (in `Order`) and then translated.
template <class Class, rotation_order_t Order>
class srt_transform_node_t
    : public transform_node_t<Class, 3, api::i_transform_t, api::i_srt_transform_t, i_transform_t> {
public:
    using srt_transform_node_t::transform_node_t::transform_node_t;

    static constexpr std::array<transform_input_t, 3> inputs{{
        {"scale", "Scale", "X, Y, and Z scaling.", {1, 1, 1, 0}},
        {"rotation", "Rotation", "X, Y, and Z rotation.", {0, 0, 0, 0}},
        {"translation", "Translation", "Translation along the X, Y, Z axis.", {0, 0, 0, 0}},
    }};
    static constexpr const char* desc =
        "Transformation resulting from the concatenation of a scale, a rotation and a translation. The rotation is "
        "the contatenation of 3d rotations around the X, Y and Z axis.";

    affine_matrix_t local_matrix() const
    {
        affine_matrix_t m = scale_axes(axes_rotation(this->input(1), Order), this->input(0));
        const vector4_t& t = this->input(2);
        m.origin = {t.x, t.y, t.z, 1.0f};
        return m;
    }
};

// Rotation about x first, then y, then z: forward = P T Rz Ry Rx S.
class srt_transform_imp_t final : public srt_transform_node_t<srt_transform_imp_t, rotation_order_t::x_first> {
public:
    using srt_transform_node_t::srt_transform_node_t;
    static const node_class_data_t& class_data();
};

// `srt_transform_t::create(outer, iid, out)` makes one with its four plugs: the default node of the
// "transform" plug of instances, the instancer and the UVW and 3D mappings.
class srt_transform_t final : public transform_object_t<srt_transform_t, srt_transform_imp_t> {
public:
    using srt_transform_imp_t = quorvel::srt_transform_imp_t;
    using transform_object_t::transform_object_t;
};

// The deprecated form: rotation about z first, then y, then x: forward = P T Rx Ry Rz S. Made only by
// the class registry; no node makes it as a default.
class srt_transform_deprecated_imp_t final
    : public srt_transform_node_t<srt_transform_deprecated_imp_t, rotation_order_t::z_first> {
public:
    using srt_transform_node_t::srt_transform_node_t;
    static const node_class_data_t& class_data();
};

class srt_transform_deprecated_t final
    : public transform_object_t<srt_transform_deprecated_t, srt_transform_deprecated_imp_t> {
public:
    using srt_transform_deprecated_imp_t = quorvel::srt_transform_deprecated_imp_t;
    using transform_object_t::transform_object_t;
};

} // namespace quorvel
