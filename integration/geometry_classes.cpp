// Bodies of the UV mapping, image texture, triangle mesh and basic material.
#include "integration/geometry_classes.h"

namespace QuorvelIntegration {

// Stores the bodies of the mapping, texture, mesh and material classes, each beginning with a
// version number. Reading fills an object that already exists, taking the fields in the order the
// matching serialize wrote them. A field added, dropped or moved on one side must change on the
// other too, or later values are read from the wrong bytes.
void uv_mapping_t::serialize(const serializer_ptr& serializer)
{
    write_fields(serializer, part_version, translation_, scale_, rotation_, reserved_);
}

void uv_mapping_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_fields(serializer, version, translation_, scale_, rotation_, reserved_);
}

void image_texture_t::serialize(const serializer_ptr& serializer)
{
    write_fields(serializer, part_version, file_name_, channel_mode_, reserved_1_, reserved_2_, mapping_);
}

void image_texture_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_fields(serializer, version, file_name_, channel_mode_, reserved_1_, reserved_2_, mapping_);
}

void triangle_mesh_t::serialize(const serializer_ptr& serializer)
{
    // The two base parts precede the mesh's own arrays, model object first, and deserialize relies
    // on that order.
    write_field(serializer, part_version);
    write_model_object_part(serializer);
    write_geometry_part(serializer);
    write_fields(serializer, positions_, normals_, uvs_, indices_);
}

void triangle_mesh_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_field(serializer, version);
    read_model_object_part(serializer);
    read_geometry_part(serializer);
    read_fields(serializer, positions_, normals_, uvs_, indices_);
}

void basic_material_t::serialize(const serializer_ptr& serializer)
{
    // the stream keeps the normal texture with the other textures, and the two amounts after them
    write_fields(serializer, version, name_, diffuse_color_, specular_color_, transparent_color_, opaqueness_,
                 shininess_, diffuse_texture_, specular_texture_, transparent_color_texture_, opaqueness_texture_,
                 shininess_texture_, bump_texture_, normal_texture_, bump_amount_, normal_amount_);
}

void basic_material_t::deserialize(const serializer_ptr& serializer)
{
    // Named apart from the class constant `version`, which the test below needs.
    std::uint32_t stored_version = 0;
    read_fields(serializer, stored_version, name_, diffuse_color_, specular_color_, transparent_color_, opaqueness_,
                shininess_, diffuse_texture_, specular_texture_, transparent_color_texture_, opaqueness_texture_,
                shininess_texture_, bump_texture_, normal_texture_);
    // A body marked 0x00010000 ends after the normal texture, so reading on would take bytes that
    // belong to whatever follows. The amounts then keep what the object held, 1.0 in a new one.
    // From 0x00010001 on, both are read.
    if (stored_version >= version)
        read_fields(serializer, bump_amount_, normal_amount_);
}

} // namespace QuorvelIntegration
