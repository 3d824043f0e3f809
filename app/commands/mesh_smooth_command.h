// Recomputes a triangle-mesh node's vertex normals with a crease angle: faces that meet at a smaller angle
// share smoothed normals, sharper edges get vertices of their own. The mesh as it was at construction is
// kept, so undo restores it exactly and every do starts from it.
#pragma once

#include <vector>

#include "app/commands/commands.h"
#include "core/api/mesh.h"

namespace dorevezuvi {

class mesh_smooth_command_t final : public command_t {
public:
    // `crease_angle` in degrees. A node without a triangle mesh gives a command that changes nothing.
    mesh_smooth_command_t(command_host_t* controller, iface::iptr<iface::i_unknown_t> node, float crease_angle);
    void execute() override;
    void undo() override;

private:
    iface::iptr<iface::i_unknown_t> node_;
    float crease_angle_;
    std::vector<sml::float3> positions_;
    std::vector<sml::float3> normals_;
    std::vector<sml::float2> texcoords_;
    std::vector<std::uint32_t> triangles_;
    std::uint64_t face_group_count_ = 0;
    std::vector<std::int32_t> face_groups_;
};

} // namespace dorevezuvi
