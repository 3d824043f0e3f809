// Bodies of the transform, scene, instance and cameras, and the look-at placement.
#include "integration/scene_classes.h"

#include <cmath>

namespace QuorvelIntegration {

void matrix_transform_t::serialize(const serializer_ptr& serializer)
{
    write_field(serializer, part_version);
    write_group_part(serializer);
    write_field(serializer, matrix_);
}

// The version is read only to move the stream past its four bytes; nothing here depends on its
// value. The reads must follow the order of the writes exactly, since the stream carries no field
// names.
void matrix_transform_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_field(serializer, version);
    read_group_part(serializer);
    read_field(serializer, matrix_);
}

void scene_t::serialize(const serializer_ptr& serializer)
{
    write_field(serializer, part_version);
    // The qualified name calls the base body directly; a virtual call would come back to this
    // method without end. A scene's body is thus its own version, a whole transform body and the
    // camera: 4 + 84 + 4 = 92 bytes when empty.
    matrix_transform_t::serialize(serializer);
    write_field(serializer, camera_);
}

void scene_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_field(serializer, version);
    matrix_transform_t::deserialize(serializer);
    read_field(serializer, camera_);
}

void instance_t::serialize(const serializer_ptr& serializer)
{
    write_field(serializer, part_version);
    write_model_object_part(serializer);
    write_field(serializer, geometry_);
    write_field(serializer, stored_count(materials_.size()));
    for (const auto& material : materials_)
        write_field(serializer, material);
}

void instance_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0, count = 0;
    read_field(serializer, version);
    read_model_object_part(serializer);
    read_field(serializer, geometry_);
    read_field(serializer, count);
    // The list grows as its references arrive, so a forged count ends with the stream; an entry that is no
    // material stays in its place, empty.
    std::vector<iface::iptr<i_material_t>> read;
    for (std::uint32_t k = 0; k < count; ++k) {
        read.emplace_back();
        read_field(serializer, read.back());
    }
    // The list is swapped in only once it has been read whole, so a stream that ends early leaves
    // the old materials in place. The geometry has already been replaced by then.
    materials_.swap(read);
}

void orthographic_camera_t::serialize(const serializer_ptr& serializer)
{
    write_field(serializer, part_version);
    write_model_object_part(serializer);
    write_camera_part(serializer);
    write_fields(serializer, left_, right_, bottom_, top_, near_plane_, far_plane_);
}

void orthographic_camera_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_field(serializer, version);
    read_model_object_part(serializer);
    read_camera_part(serializer);
    read_fields(serializer, left_, right_, bottom_, top_, near_plane_, far_plane_);
}

void pinhole_camera_t::serialize(const serializer_ptr& serializer)
{
    // Writes this class's own version, 0x00010001, where the other bodies here write part_version.
    // The reader uses the difference to tell whether the extra fields follow.
    write_field(serializer, version);
    write_model_object_part(serializer);
    write_camera_part(serializer);
    write_fields(serializer, fov_, aspect_ratio_, lens_radius_, focal_distance_, std::uint32_t(auto_focus_ ? 1 : 0),
                 extra_value_, extra_pair_);
}

void pinhole_camera_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t stored_version = 0, auto_focus = 0;
    read_field(serializer, stored_version);
    read_model_object_part(serializer);
    read_camera_part(serializer);
    read_fields(serializer, fov_, aspect_ratio_, lens_radius_, focal_distance_, auto_focus);
    // Stored as a 32-bit word; any value but 0 means true, and writing it again gives 1.
    auto_focus_ = auto_focus != 0;
    // An older body ends at the auto-focus word, so reading on would eat the bytes of whatever
    // follows it. The extras then keep the values the object already had.
    if (stored_version > part_version)
        read_fields(serializer, extra_value_, extra_pair_);
}

namespace {

float3 normalize(const float3& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector would give 0 / 0, which is not a number, in each component and spread through
    // the whole matrix.
    if (length == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {v[0] / length, v[1] / length, v[2] / length};
}

float3 cross(const float3& a, const float3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float dot(const float3& a, const float3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

// For eye (3, 0, 0), target at the origin and up (0, 1, 0): z = (1, 0, 0), x = up x z = (0, 0,
// -1), y = z x x = (0, 1, 0), and the fourth row is 0, 0, -3, 1. y needs no normalising because z
// and x are perpendicular unit vectors. An up vector parallel to the view makes x zero, and y with
// it.
matrix_t look_at_matrix(const float3& eye, const float3& target, const float3& up)
{
    const float3 z = normalize({eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]});
    const float3 x = normalize(cross(up, z));
    const float3 y = cross(z, x);
    return {x[0], y[0], z[0], 0.0f,        //
            x[1], y[1], z[1], 0.0f,        //
            x[2], y[2], z[2], 0.0f,        //
            -dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0f};
}

} // namespace QuorvelIntegration
