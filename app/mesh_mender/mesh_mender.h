// Recomputes a triangle mesh's shading normals, tangents and binormals. Faces around one position are
// gathered into smoothing groups by a crease test; each group gets one averaged value, and a vertex shared
// by two groups is split, so the mesh may come back with more vertices and re-pointed triangles.
// Neighbours are found through equal positions, so vertices already split at texture seams still smooth.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace mesh_mender {

struct float3 {
    float x = 0, y = 0, z = 0;
};

// One vertex: 14 floats.
struct vertex {
    float3 pos;
    float3 normal;
    float s = 0, t = 0;
    float3 tangent;
    float3 binormal;
};
static_assert(sizeof(vertex) == 14 * sizeof(float), "a mender vertex is 14 floats");

class mesh_mender {
public:
    struct face {
        std::array<std::uint64_t, 3> index{};
        float3 normal, tangent, binormal; // not normalised: their length weighs the face
        bool visited = false;
        std::uint64_t group = no_group;
        std::uint64_t number = 0;
    };
    static constexpr std::uint64_t no_group = ~std::uint64_t(0);

    // Whether two faces may share one smoothed value.
    class CanSmoothChecker {
    public:
        virtual ~CanSmoothChecker() = default;
        virtual bool can_smooth(const face& a, const face& b, float threshold) const = 0;
    };
    class CanSmoothNormalsChecker;
    class CanSmoothTangentsChecker;
    class CanSmoothBinormalsChecker;

    mesh_mender() = default;

    // `indices` holds three entries per triangle, each below `vertices.size()`. `mapping` receives, per
    // output vertex, the input vertex it was made from. Always returns true.
    bool mend(std::vector<vertex>& vertices, std::vector<std::uint32_t>& indices, std::vector<std::uint32_t>& mapping,
              float normal_threshold, float tangent_threshold, float binormal_threshold, float area_weight);

private:
    struct position_order {
        bool operator()(const float3& a, const float3& b) const
        {
            if (a.x != b.x)
                return a.x < b.x;
            if (a.y != b.y)
                return a.y < b.y;
            return a.z < b.z;
        }
    };

    void smooth_pass(const float3& position, std::vector<std::uint64_t>& list, const CanSmoothChecker& checker,
                     float threshold, float3 face::*face_value, float3 vertex::*attribute,
                     std::vector<vertex>& vertices, std::vector<std::uint32_t>& mapping);

    float normal_threshold_ = 0.3f;
    float tangent_threshold_ = 0.0f;
    float binormal_threshold_ = 0.0f;
    float area_weight_ = 0.0f;
    std::vector<face> faces_;
    std::map<float3, std::vector<std::uint64_t>, position_order> positions_;
    std::uint64_t input_vertex_count_ = 0;
};

} // namespace mesh_mender
