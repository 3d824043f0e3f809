// The smoothing command on the mesh mender.
#include "app/commands/mesh_smooth_command.h"

#include <cmath>

#include "app/mesh_mender/mesh_mender.h"

namespace dorevezuvi {

mesh_smooth_command_t::mesh_smooth_command_t(command_host_t* controller, iface::iptr<iface::i_unknown_t> node,
                                             float crease_angle)
    : command_t(controller), node_(std::move(node)), crease_angle_(crease_angle)
{
    // The mesh is saved at construction, not at the first execute, so undo returns to the state of
    // that moment. The body reads node_ because the parameter has been moved from. A node that is
    // no triangle mesh leaves the saved arrays empty.
    if (auto mesh = iface::query<quorvel::api::i_triangle_mesh_t>(node_))
        mesh->get_mesh_data(positions_, normals_, texcoords_, triangles_, face_group_count_, face_groups_);
}

void mesh_smooth_command_t::execute()
{
    // The work starts from the saved arrays and not from the mesh's present data, so a redo
    // smooths the same input again instead of smoothing a result.
    auto mesh = iface::query<quorvel::api::i_triangle_mesh_t>(node_);
    if (!mesh)
        return;
    // one vertex per position; a mesh with fewer normals or texture coordinates than positions gives the
    // rest zeros rather than reading past its arrays
    std::vector<mesh_mender::vertex> vertices(positions_.size());
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        auto& v = vertices[i];
        v.pos = {positions_[i][0], positions_[i][1], positions_[i][2]};
        if (i < normals_.size())
            v.normal = {normals_[i][0], normals_[i][1], normals_[i][2]};
        if (i < texcoords_.size()) {
            v.s = texcoords_[i][0];
            v.t = texcoords_[i][1];
        }
    }
    // A copy, because the mender changes the indices in place and undo needs the saved ones.
    std::vector<std::uint32_t> indices = triangles_;
    std::vector<std::uint32_t> mapping;
    mesh_mender::mesh_mender mender;
    // The mender takes the crease as a cosine: 60 degrees becomes 0.5 and 180 degrees becomes -1.
    mender.mend(vertices, indices, mapping, std::cos(3.1415927f * crease_angle_ / 180.0f), 0.0f, 0.0f, 1.0f);

    // Sized from the vertices after mending, as the mender may split a vertex and leave more than
    // there were positions.
    std::vector<sml::float3> positions(vertices.size()), normals(vertices.size());
    std::vector<sml::float2> texcoords(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& v = vertices[i];
        positions[i] = sml::float3{{v.pos.x, v.pos.y, v.pos.z}};
        normals[i] = sml::float3{{v.normal.x, v.normal.y, v.normal.z}};
        texcoords[i] = sml::float2{{v.s, v.t}};
    }
    // a mesh that had no texture coordinates is not given any
    mesh->set_mesh_data(vertices.size(), positions.data(), 12, normals.data(), 12,
                        texcoords_.empty() ? nullptr : texcoords.data(), 8, indices.size() / 3, indices.data(), 12,
                        static_cast<std::int32_t>(face_group_count_), face_groups_.empty() ? nullptr : face_groups_.data(), 4);
}

void mesh_smooth_command_t::undo()
{
    auto mesh = iface::query<quorvel::api::i_triangle_mesh_t>(node_);
    if (!mesh)
        return;
    // Empty arrays are passed as null, so a mesh that had no normals loses those that execute gave
    // it. The strides are in bytes: 12 for three floats or indices, 8 for two floats, 4 for a
    // group index.
    mesh->set_mesh_data(positions_.size(), positions_.data(), 12, normals_.empty() ? nullptr : normals_.data(), 12,
                        texcoords_.empty() ? nullptr : texcoords_.data(), 8, triangles_.size() / 3, triangles_.data(),
                        12, static_cast<std::int32_t>(face_group_count_),
                        face_groups_.empty() ? nullptr : face_groups_.data(), 4);
}

} // namespace dorevezuvi
