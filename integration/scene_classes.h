// The tree a host scene becomes: transforms (groups with a matrix), the scene root with its active camera,
// instances placing a geometry with its materials, and the two cameras.
#pragma once

#include "integration/bases.h"

namespace QuorvelIntegration {

constexpr matrix_t identity_matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class matrix_transform_t : public i_matrix_transform_t, public iface::i_serializable_t, public group_t {
public:
    static constexpr guid_t class_guid = "{3F23135F-DA03-452E-988F-8847C7E83A3A}"_guid;
    static constexpr const char* class_name = "Transform";
    using answers = answer_list<i_matrix_transform_t, i_group_t, i_model_object_t, iface::i_serializable_t>;

    QVI_FIELD(matrix_t, matrix, identity_matrix)

    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

class scene_t : public matrix_transform_t, public i_scene_t {
public:
    static constexpr guid_t class_guid = "{B928C03E-9963-45D3-A47D-39D5C2278105}"_guid;
    static constexpr const char* class_name = "Scene";
    using answers = answer_list<i_scene_t, i_matrix_transform_t, i_group_t, i_model_object_t, iface::i_serializable_t>;

    // The camera of the host's active view, a second reference to a camera in the tree.
    QVI_FIELD(iface::iptr<i_camera_t>, camera)

    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

class instance_t : public i_instance_t, public iface::i_serializable_t, public model_object_t {
public:
    static constexpr guid_t class_guid = "{4993332F-CD56-4419-ADC7-1903D3D74FFC}"_guid;
    static constexpr const char* class_name = "Instance";
    using answers = answer_list<i_instance_t, i_model_object_t, iface::i_serializable_t>;

    QVI_FIELD(iface::iptr<i_geometry_t>, geometry)
    // A triangle's material index k selects entry k.
    QVI_FIELD(std::vector<iface::iptr<i_material_t>>, materials)

    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

class orthographic_camera_t : public comparable_t<orthographic_camera_t>,
                              public i_orthographic_camera_t,
                              public iface::i_serializable_t,
                              public model_object_t,
                              public camera_t {
public:
    static constexpr guid_t class_guid = "{D134614F-C93A-4DC9-BA2E-AD1E91E908F1}"_guid;
    static constexpr const char* class_name = "OrthographicCamera";
    using answers = answer_list<i_orthographic_camera_t, i_camera_t, i_model_object_t, i_comparable_t,
                                iface::i_serializable_t>;

    QVI_FIELD(float, left, -1.0f)
    QVI_FIELD(float, right, 1.0f)
    QVI_FIELD(float, bottom, -1.0f)
    QVI_FIELD(float, top, 1.0f)
    QVI_FIELD(float, near_plane, -1.0f)
    QVI_FIELD(float, far_plane, 1.0f)

    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

class pinhole_camera_t : public comparable_t<pinhole_camera_t>,
                         public i_pinhole_camera_t,
                         public iface::i_serializable_t,
                         public model_object_t,
                         public camera_t {
public:
    static constexpr guid_t class_guid = "{DABEFD5E-3887-4196-B594-1676D4728729}"_guid;
    static constexpr const char* class_name = "PinholeCamera";
    using answers =
        answer_list<i_pinhole_camera_t, i_camera_t, i_model_object_t, i_comparable_t, iface::i_serializable_t>;
    // The body that carries `extra_value` and `extra_pair`.
    static constexpr std::uint32_t version = 0x00010001;

    QVI_FIELD(float, fov, 45.0f)
    QVI_FIELD(float, aspect_ratio, 1.0f)
    QVI_FIELD(float, lens_radius, 0.0f)
    QVI_FIELD(float, focal_distance, 1.0f)
    bool auto_focus() override { return auto_focus_; }
    bool auto_focus() const override { return auto_focus_; }
    QVI_FIELD(float, extra_value, 1.0f)
    QVI_FIELD(float2, extra_pair, 0.0f, 0.0f)

    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;

private:
    bool auto_focus_ = false;
};

// The placement of a camera that a producer stores in the transform above it: from eye e, target t and up
// u, z = normalize(e - t), x = normalize(u x z), y = z x x; the columns of the upper 3 x 3 are x, y and z and
// the fourth row holds -(x.e), -(y.e), -(z.e), 1. A zero-length vector normalises to zero.
matrix_t look_at_matrix(const float3& eye, const float3& target, const float3& up);

} // namespace QuorvelIntegration
