// What the quad scene's builder promises of the meshes it makes, for the tests that read them back: the
// builder's own, and the application's over the sample project it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/api/mesh.h"

namespace quorvel::bench {

// Reads `mesh` and expects its texture coordinates to be its plane's own at `scale` scene lengths per unit
// of texture space: each distance between two corners is the distance of their coordinates times `scale`
// (a shear, or a fit of the corners onto the unit square, changes some distance). A `scale` of 0 is taken
// from the first pair of corners, so that one scale holds over the meshes checked after it. The texture
// coordinates are left in `texcoords`.
inline void expect_planar_texcoords(api::i_triangle_mesh_t& mesh, double& scale, std::vector<sml::float2>& texcoords)
{
    std::vector<sml::float3> positions, normals;
    std::vector<std::uint32_t> triangles;
    std::uint64_t groups = 0;
    std::vector<std::int32_t> face_groups;
    mesh.get_mesh_data(positions, normals, texcoords, triangles, groups, face_groups);
    ASSERT_EQ(texcoords.size(), positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        for (std::size_t j = i + 1; j < positions.size(); ++j) {
            const double apart = std::hypot(double(positions[i][0]) - positions[j][0],
                                            double(positions[i][1]) - positions[j][1],
                                            double(positions[i][2]) - positions[j][2]);
            const double in_texture =
                std::hypot(double(texcoords[i][0]) - texcoords[j][0], double(texcoords[i][1]) - texcoords[j][1]);
            ASSERT_GT(in_texture, 0.0) << "corners " << i << " and " << j;
            if (scale == 0.0)
                scale = apart / in_texture;
            EXPECT_NEAR(apart / in_texture, scale, scale * 1e-4) << "corners " << i << " and " << j;
        }
}

} // namespace quorvel::bench
