/*
 * Loads a model file through Assimp and flattens its meshes into one position array and one index
 * array, three indices to a triangle, throwing when the import fails or yields no triangle.
 */
#include "bench/mesh_file.h"

#include <filesystem>
#include <stdexcept>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace quorvel::bench {

mesh_arrays_t read_mesh_file(const std::string& path, const std::string& folder)
{
    const std::filesystem::path given(path);
    // With an empty folder a relative path stays relative to the working directory.
    const std::filesystem::path file = given.is_absolute() || folder.empty() ? given : std::filesystem::path(folder) / given;
    Assimp::Importer importer;
    // points and lines dropped; the file's own axes kept
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Sorting by primitive type is the step that applies the removal set above. The importer owns
    // the returned scene, so it must outlive the loops below.
    const aiScene* scene = importer.ReadFile(
        file.string(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType);
    if (!scene)
        throw std::runtime_error("cannot read the mesh file " + file.string() + ": " + importer.GetErrorString());
    mesh_arrays_t arrays;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        // Taken before this mesh's vertices are appended, because face indices restart at 0 in
        // each mesh: after a first mesh of 4 vertices, index 2 of the second becomes 6.
        const auto base = static_cast<std::uint32_t>(arrays.positions.size());
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            arrays.positions.push_back(sml::float3{{mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z}});
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            for (unsigned i = 0; i < 3; ++i)
                arrays.triangles.push_back(base + face.mIndices[i]);
        }
    }
    // Tests the indices, since positions are appended even for a mesh whose faces are all skipped.
    if (arrays.triangles.empty())
        throw std::runtime_error("the mesh file " + file.string() + " holds no triangle");
    return arrays;
}

} // namespace quorvel::bench
