// The scene-description interfaces that plug-ins fill and the application reads. Every field is exposed as a
// pair of operations: a modifiable reference, then a read-only form (a value for a scalar, a const reference
// for anything composite). The ids are shared by every deliverable that holds the family.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "object_model/any_map.h"
#include "object_model/interfaces.h"

namespace QuorvelIntegration {

using iface::guid_t;
using namespace iface::literals;

using float2 = std::array<float, 2>;
using float3 = std::array<float, 3>;
// 16 floats by rows, acting on column vectors (translation in elements 3, 7 and 11).
using matrix_t = std::array<float, 16>;
// The bytes by which a producer names one host camera in every transfer.
using camera_id_t = std::array<std::uint8_t, 16>;

// The read-only form of a field: scalars by value, everything else by const reference.
template <class Field>
using read_only_t = std::conditional_t<std::is_arithmetic<Field>::value, Field, const Field&>;

// Declares a field's two adjacent operations in an interface.
#define QVI_ACCESSORS(Field, name)                                                                                   \
    virtual Field& name() = 0;                                                                                       \
    virtual ::QuorvelIntegration::read_only_t<Field> name() const = 0

struct i_camera_t;
struct i_geometry_t;
struct i_material_t;
struct i_texture_t;
struct i_2d_mapping_t;
struct i_model_object_t;

// A group's children: each object held once, ordered by the address of the held interface.
using children_t = std::set<iface::iptr<i_model_object_t>>;

struct i_model_object_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{1AF5EF9D-8EF1-42FF-AD2B-0F0EA8880703}"_guid;
    QVI_ACCESSORS(iface::any_map, properties);
};

struct i_scene_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{0585AB67-1DF2-4EC8-B44A-12140BAFFE06}"_guid;
    QVI_ACCESSORS(iface::iptr<i_camera_t>, camera);
};

struct i_group_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{A9570308-8A10-4DF8-BC9C-EAB022B4DBEA}"_guid;
    QVI_ACCESSORS(children_t, children);
};

struct i_matrix_transform_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{3C35532D-7D13-4368-A958-CCD7A69BC4F9}"_guid;
    QVI_ACCESSORS(matrix_t, matrix);
};

struct i_geometry_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{F0385458-7CD3-40D5-97C7-3C14D89EBFB9}"_guid;
    QVI_ACCESSORS(std::vector<std::uint32_t>, material_indices);
};

struct i_camera_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{A4E0FA45-94DF-4A06-BCDE-4A0808CC6B37}"_guid;
    QVI_ACCESSORS(camera_id_t, id);
    QVI_ACCESSORS(std::string, name);
};

struct i_pinhole_camera_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{3207460D-5566-4157-8177-90BF662CCF06}"_guid;
    QVI_ACCESSORS(float, fov);
    QVI_ACCESSORS(float, aspect_ratio);
    QVI_ACCESSORS(float, lens_radius);
    QVI_ACCESSORS(float, focal_distance);
    // Set only by a stream: two read forms and no reference.
    virtual bool auto_focus() = 0;
    virtual bool auto_focus() const = 0;
    QVI_ACCESSORS(float, extra_value);
    QVI_ACCESSORS(float2, extra_pair);
};

struct i_orthographic_camera_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{63CDF8A1-F6B5-4FE1-9394-13C16EDCA139}"_guid;
    QVI_ACCESSORS(float, left);
    QVI_ACCESSORS(float, right);
    QVI_ACCESSORS(float, bottom);
    QVI_ACCESSORS(float, top);
    QVI_ACCESSORS(float, near_plane);
    QVI_ACCESSORS(float, far_plane);
};

struct i_instance_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{8C0FAD3F-8869-4072-9D73-65133D8BDB2B}"_guid;
    QVI_ACCESSORS(iface::iptr<i_geometry_t>, geometry);
    QVI_ACCESSORS(std::vector<iface::iptr<i_material_t>>, materials);
};

// Marker: an environment description.
struct i_environment_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{479FD461-5859-4781-A849-846E3B565B4D}"_guid;
};

struct i_hdri_environment_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{18A69B9A-63CC-41F3-BF1B-5D692E9377EC}"_guid;
    QVI_ACCESSORS(iface::iptr<i_texture_t>, texture);
};

struct i_sun_sky_environment_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{74FF88AB-BEED-491C-AED9-1D2F6E91D8AF}"_guid;
    QVI_ACCESSORS(float3, scale);
    QVI_ACCESSORS(float3, sun_direction);
    QVI_ACCESSORS(float, turbidity);
    QVI_ACCESSORS(float3, sun_scale);
    QVI_ACCESSORS(float3, sky_scale);
    QVI_ACCESSORS(float, sky_theta_max);
    QVI_ACCESSORS(float, sun_cone_angle);
};

struct i_triangle_mesh_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{5C3AA247-92CD-4808-AA12-E161C6DBD3D1}"_guid;
    QVI_ACCESSORS(std::vector<float3>, positions);
    QVI_ACCESSORS(std::vector<float3>, normals);
    QVI_ACCESSORS(std::vector<float2>, uvs);
    QVI_ACCESSORS(std::vector<std::uint32_t>, indices);
};

struct i_material_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{8963D0FF-F9FB-400F-A7FB-B8FFC82C9A59}"_guid;
    QVI_ACCESSORS(std::string, name);
};

struct i_basic_material_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{1F69416F-DD2B-44BE-B21C-229015F5F5CD}"_guid;
    QVI_ACCESSORS(float3, diffuse_color);
    QVI_ACCESSORS(float3, specular_color);
    QVI_ACCESSORS(float3, transparent_color);
    QVI_ACCESSORS(float, opaqueness);
    QVI_ACCESSORS(float, shininess);
    QVI_ACCESSORS(iface::iptr<i_texture_t>, diffuse_texture);
    QVI_ACCESSORS(iface::iptr<i_texture_t>, specular_texture);
    QVI_ACCESSORS(iface::iptr<i_texture_t>, transparent_color_texture);
    QVI_ACCESSORS(iface::iptr<i_texture_t>, opaqueness_texture);
    QVI_ACCESSORS(iface::iptr<i_texture_t>, shininess_texture);
    QVI_ACCESSORS(iface::iptr<i_texture_t>, bump_texture);
    QVI_ACCESSORS(float, bump_amount);
    QVI_ACCESSORS(iface::iptr<i_texture_t>, normal_texture);
    QVI_ACCESSORS(float, normal_amount);
};

// Marker: a texture description.
struct i_texture_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{C1255DCF-7B63-4C89-8315-C9998A629274}"_guid;
};

struct i_image_texture_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{9101FA09-DB41-4B2B-9507-9DF3F96657C4}"_guid;
    QVI_ACCESSORS(std::string, file_name);
    QVI_ACCESSORS(std::uint32_t, channel_mode);
    QVI_ACCESSORS(std::uint32_t, reserved_1);
    QVI_ACCESSORS(std::uint32_t, reserved_2);
    QVI_ACCESSORS(iface::iptr<i_2d_mapping_t>, mapping);
};

// Content order: by class id first, then by the class's fields in a fixed order.
struct i_comparable_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{A2135F4A-7DE3-453D-B884-535E38F91D00}"_guid;
    virtual const guid_t* class_id() const = 0;
    virtual bool less(const iface::iptr<i_comparable_t>& other) const = 0;
};

// Marker: a texture mapping description.
struct i_2d_mapping_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{DF33E669-1EE6-44E9-8B58-15E9EA81CC0C}"_guid;
};

struct i_uv_mapping_t : iface::i_unknown_t {
    static constexpr guid_t iid = "{65B4A7F1-8B33-47DD-A855-9D40D8C15870}"_guid;
    QVI_ACCESSORS(float2, translation);
    QVI_ACCESSORS(float2, scale);
    QVI_ACCESSORS(float, rotation);
    QVI_ACCESSORS(std::uint32_t, reserved);
};

} // namespace QuorvelIntegration
