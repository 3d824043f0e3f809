// The abstract bases of the scene-description classes and the stream parts they write: the model object
// with its property map, the geometry's material indices, the group's children, the camera's id and name,
// and the environment. Every part begins with its own version word, which readers read and pass over.
#pragma once

#include "integration/family.h"

namespace QuorvelIntegration {

constexpr std::uint32_t part_version = 0x00010000;

class model_object_t : public i_model_object_t {
public:
    QVI_FIELD(iface::any_map, properties)

protected:
    void write_model_object_part(const serializer_ptr& serializer) const;
    void read_model_object_part(const serializer_ptr& serializer);
};

class geometry_t : public i_geometry_t {
public:
    QVI_FIELD(std::vector<std::uint32_t>, material_indices)

protected:
    void write_geometry_part(const serializer_ptr& serializer) const;
    void read_geometry_part(const serializer_ptr& serializer);
};

class group_t : public i_group_t, public model_object_t {
public:
    QVI_FIELD(children_t, children)

protected:
    void write_group_part(const serializer_ptr& serializer) const;
    void read_group_part(const serializer_ptr& serializer);
};

class camera_t : public i_camera_t {
public:
    QVI_FIELD(camera_id_t, id)
    QVI_FIELD(std::string, name)

    // Cameras are one host camera when their class and id agree, whatever else differs.
    auto content() const { return std::tie(id_); }

protected:
    void write_camera_part(const serializer_ptr& serializer) const;
    void read_camera_part(const serializer_ptr& serializer);
};

class environment_t : public model_object_t, public i_environment_t {
protected:
    void write_environment_part(const serializer_ptr& serializer) const;
    void read_environment_part(const serializer_ptr& serializer);
};

} // namespace QuorvelIntegration
