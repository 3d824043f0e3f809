// What a host's objects look like: UV mappings, image textures, triangle meshes and basic materials.
#pragma once

#include "integration/bases.h"

namespace QuorvelIntegration {

// Describes the look and shape of objects as classes that only state ids, answered interfaces and
// fields. The family templates turn those statements into reference counting, interface queries
// and creation, and QVI_FIELD makes each field a private member with its default and two public
// accessors. The mapping, the texture and the material also have a content order, which
// comparable_t takes from `content()`. A texture can hold a mapping and a material can hold
// textures, each through an interface pointer.
class uv_mapping_t : public comparable_t<uv_mapping_t>,
                     public i_2d_mapping_t,
                     public i_uv_mapping_t,
                     public iface::i_serializable_t {
public:
    static constexpr guid_t class_guid = "{EB62B3C7-35B5-4FA9-80F0-D3F70A94AC7E}"_guid;
    static constexpr const char* class_name = "UVMapping";
    using answers = answer_list<i_uv_mapping_t, i_2d_mapping_t, i_comparable_t, iface::i_serializable_t>;

    // The defaults change nothing: no shift, a scale of one and no rotation.
    QVI_FIELD(float2, translation, 0.0f, 0.0f)
    QVI_FIELD(float2, scale, 1.0f, 1.0f)
    QVI_FIELD(float, rotation, 0.0f)
    QVI_FIELD(std::uint32_t, reserved, 0u)

    auto content() const { return std::tie(translation_, scale_, rotation_, reserved_); }
    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

// Both texture interfaces derive straight from i_unknown_t, so the answer list has to name each
// one; a query for an unlisted interface fails even though the class inherits it. The first entry
// also supplies the object's identity pointer.
class image_texture_t : public comparable_t<image_texture_t>,
                        public i_texture_t,
                        public i_image_texture_t,
                        public iface::i_serializable_t {
public:
    static constexpr guid_t class_guid = "{FC4C030F-CB99-41E4-9A77-1A2642C8D578}"_guid;
    static constexpr const char* class_name = "ImageTexture";
    using answers = answer_list<i_image_texture_t, i_texture_t, i_comparable_t, iface::i_serializable_t>;

    // A new texture has an empty file name and no mapping object, so a user of `mapping()` must
    // expect an empty pointer.
    QVI_FIELD(std::string, file_name)
    QVI_FIELD(std::uint32_t, channel_mode, 1u)
    QVI_FIELD(std::uint32_t, reserved_1, 0u)
    QVI_FIELD(std::uint32_t, reserved_2, 0u)
    QVI_FIELD(iface::iptr<i_2d_mapping_t>, mapping)

    auto content() const { return std::tie(file_name_, channel_mode_, reserved_1_, reserved_2_, mapping_); }
    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

// Unlike its neighbours, the mesh has no `content()` and does not answer i_comparable_t, so two
// meshes cannot be ordered by their contents. Properties and material indices belong to the
// interfaces of its two bases and are not repeated as fields here.
class triangle_mesh_t : public i_triangle_mesh_t, public iface::i_serializable_t, public model_object_t, public geometry_t {
public:
    static constexpr guid_t class_guid = "{208EDFFC-440E-4A17-8BA5-1E6BA293EC5C}"_guid;
    static constexpr const char* class_name = "TriangleMesh";
    using answers = answer_list<i_triangle_mesh_t, i_geometry_t, i_model_object_t, iface::i_serializable_t>;

    QVI_FIELD(std::vector<float3>, positions)
    QVI_FIELD(std::vector<float3>, normals)
    QVI_FIELD(std::vector<float2>, uvs)
    QVI_FIELD(std::vector<std::uint32_t>, indices)

    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

class basic_material_t : public comparable_t<basic_material_t>,
                         public i_material_t,
                         public i_basic_material_t,
                         public iface::i_serializable_t {
public:
    static constexpr guid_t class_guid = "{DCE76615-2EB8-4D56-9AF5-6DCED40DF2DA}"_guid;
    static constexpr const char* class_name = "BasicMaterial";
    using answers = answer_list<i_basic_material_t, i_material_t, i_comparable_t, iface::i_serializable_t>;
    // The body that carries the two amounts; older bodies end after the textures.
    static constexpr std::uint32_t version = 0x00010001;

    // These values are also what an older body leaves in place for fields it does not carry, such
    // as the two amounts.
    QVI_FIELD(std::string, name, "no-name")
    QVI_FIELD(float3, diffuse_color, 0.8f, 0.8f, 0.8f)
    QVI_FIELD(float3, specular_color, 0.0f, 0.0f, 0.0f)
    QVI_FIELD(float3, transparent_color, 1.0f, 1.0f, 1.0f)
    QVI_FIELD(float, opaqueness, 1.0f)
    QVI_FIELD(float, shininess, 1.0f)
    QVI_FIELD(iface::iptr<i_texture_t>, diffuse_texture)
    QVI_FIELD(iface::iptr<i_texture_t>, specular_texture)
    QVI_FIELD(iface::iptr<i_texture_t>, transparent_color_texture)
    QVI_FIELD(iface::iptr<i_texture_t>, opaqueness_texture)
    QVI_FIELD(iface::iptr<i_texture_t>, shininess_texture)
    QVI_FIELD(iface::iptr<i_texture_t>, bump_texture)
    QVI_FIELD(float, bump_amount, 1.0f)
    QVI_FIELD(iface::iptr<i_texture_t>, normal_texture)
    QVI_FIELD(float, normal_amount, 1.0f)

    auto content() const
    {
        // Ties references, not copies, so the result must not outlive the material. Each amount
        // follows its texture here, while the stream puts both amounts last; moving an entry
        // changes the sort order of materials but not their stored form.
        return std::tie(name_, diffuse_color_, specular_color_, transparent_color_, opaqueness_, shininess_,
                        diffuse_texture_, specular_texture_, transparent_color_texture_, opaqueness_texture_,
                        shininess_texture_, bump_texture_, bump_amount_, normal_texture_, normal_amount_);
    }
    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

} // namespace QuorvelIntegration
