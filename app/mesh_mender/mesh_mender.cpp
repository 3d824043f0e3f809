// The mender's smoothing passes and its tangent-frame repair.
#include "app/mesh_mender/mesh_mender.h"

#include <cmath>
#include <unordered_set>

#include <xmmintrin.h>

namespace mesh_mender {
namespace {

// Recomputes the normals, tangents and binormals of a triangle mesh and splits a vertex where the
// faces around it fall into different groups. mend makes a record for each triangle and lists the
// faces at each position; smooth_pass then runs three times per position, each time grouping
// faces, averaging one of their vectors and copying vertices that an earlier group has claimed.
// Later passes see earlier splits through the corner indices in the face records. Those indices
// are written back after the last pass, and a final loop repairs each vertex's tangent frame.
float3 operator-(const float3& a, const float3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float3 operator+(const float3& a, const float3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float3 operator*(float s, const float3& a) { return {s * a.x, s * a.y, s * a.z}; }
float dot(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float3 cross(const float3& a, const float3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool same(const float3& a, const float3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool is_zero(const float3& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }

// The processor's reciprocal square-root estimate with one Newton step; a zero vector stays zero.
float3 normalized(const float3& a)
{
    const float length_squared = dot(a, a);
    // Without this test the estimate for 0 would be infinity and the Newton step would give NaN.
    if (length_squared == 0.0f)
        return {};
    const float y0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(length_squared)));
    // For a vector of length 2 the estimate is about 0.5, and 0.5 * 0.5 * (3 - 4 * 0.25) gives
    // 0.5.
    const float y = 0.5f * y0 * (3.0f - length_squared * y0 * y0);
    return y * a;
}

float length(const float3& a) { return std::sqrt(dot(a, a)); }

// The threshold is a cosine: 0.5 accepts vectors up to 60 degrees apart. A single zero vector
// gives a dot product of 0 and passes only for a threshold of 0 or less.
bool allowed(const float3& a, const float3& b, float threshold)
{
    const float3 na = normalized(a), nb = normalized(b);
    if (is_zero(na) && is_zero(nb))
        return true;
    return dot(na, nb) >= threshold;
}

} // namespace

// Compares the two faces' own normals, not the average of the group being joined.
class mesh_mender::CanSmoothNormalsChecker final : public CanSmoothChecker {
public:
    bool can_smooth(const face& a, const face& b, float threshold) const override
    {
        return allowed(a.normal, b.normal, threshold);
    }
};

class mesh_mender::CanSmoothTangentsChecker final : public CanSmoothChecker {
public:
    bool can_smooth(const face& a, const face& b, float threshold) const override
    {
        return allowed(a.tangent, b.tangent, threshold);
    }
};

class mesh_mender::CanSmoothBinormalsChecker final : public CanSmoothChecker {
public:
    bool can_smooth(const face& a, const face& b, float threshold) const override
    {
        return allowed(a.binormal, b.binormal, threshold);
    }
};

// Input vertices keep their indices and copies are appended, so mapping gives the input vertex
// behind each final one. Each index must be below vertices.size().
bool mesh_mender::mend(std::vector<vertex>& vertices, std::vector<std::uint32_t>& indices,
                       std::vector<std::uint32_t>& mapping, float normal_threshold, float tangent_threshold,
                       float binormal_threshold, float area_weight)
{
    normal_threshold_ = normal_threshold;
    tangent_threshold_ = tangent_threshold;
    binormal_threshold_ = binormal_threshold;
    area_weight_ = area_weight;

    // set-up: the mapping, the face records and the position table
    input_vertex_count_ = vertices.size();
    mapping.clear();
    mapping.reserve(vertices.size());
    for (std::uint64_t v = 0; v < input_vertex_count_; ++v)
        mapping.push_back(static_cast<std::uint32_t>(v));

    // The division drops an incomplete triangle: 7 indices make 2 triangles.
    const std::size_t triangle_count = indices.size() / 3;
    faces_.reserve(faces_.size() + triangle_count);
    for (std::size_t j = 0; j < triangle_count; ++j) {
        face f;
        f.index = {indices[3 * j], indices[3 * j + 1], indices[3 * j + 2]};
        const vertex &v0 = vertices[f.index[0]], &v1 = vertices[f.index[1]], &v2 = vertices[f.index[2]];
        const float3 e1 = v1.pos - v0.pos, e2 = v2.pos - v0.pos;
        // Left unnormalised: its length is twice the triangle's area, so larger faces weigh more
        // in a group's sum.
        f.normal = cross(e1, e2);
        const float ds1 = v1.s - v0.s, dt1 = v1.t - v0.t, ds2 = v2.s - v0.s, dt2 = v2.t - v0.t;
        const float det = ds1 * dt2 - dt1 * ds2;
        // Texture coordinates (0,0), (1,0), (0,1) give a determinant of 1, and tangent and
        // binormal become e1 and e2. Near zero the factor is 1, which avoids a huge or infinite
        // quotient.
        const float r = std::fabs(det) > 1e-4f ? 1.0f / det : 1.0f;
        f.tangent = r * (dt2 * e1 - dt1 * e2);
        f.binormal = r * (ds1 * e2 - ds2 * e1);
        // Taken before the push, so the number is the record's own index in faces_.
        f.number = faces_.size();
        faces_.push_back(f);
    }
    for (const face& f : faces_)
        for (int corner = 0; corner < 3; ++corner)
            positions_[vertices[f.index[corner]].pos].push_back(f.number);

    // smoothing, position by position
    const CanSmoothNormalsChecker normals;
    const CanSmoothTangentsChecker tangents;
    const CanSmoothBinormalsChecker binormals;
    // The passes add vertices but never change a position, and a copy keeps its source's, so the
    // table stays valid throughout.
    for (auto& [position, list] : positions_) {
        smooth_pass(position, list, normals, normal_threshold_, &face::normal, &vertex::normal, vertices, mapping);
        smooth_pass(position, list, tangents, tangent_threshold_, &face::tangent, &vertex::tangent, vertices, mapping);
        smooth_pass(position, list, binormals, binormal_threshold_, &face::binormal, &vertex::binormal, vertices,
                    mapping);
    }

    for (std::size_t j = 0; j < triangle_count; ++j)
        for (int corner = 0; corner < 3; ++corner)
            indices[3 * j + corner] = static_cast<std::uint32_t>(faces_[j].index[corner]);

    // an orthonormal tangent frame for every vertex
    for (vertex& v : vertices) {
        const float3 n = v.normal;
        const float3 t1 = v.tangent - dot(n, v.tangent) * n;
        const float3 b1 = v.binormal - dot(n, v.binormal) * n - dot(t1, v.binormal) * t1;
        v.tangent = normalized(t1);
        v.binormal = normalized(b1);
        const float lt = length(v.tangent), lb = length(v.binormal);
        // After normalizing, a length is close to 1, or 0 for a zero vector; the limits only tell
        // these two apart.
        if (lt <= 0.001f || lb <= 0.001f) {
            if (lt > 0.5f)
                v.binormal = cross(n, v.tangent);
            else if (lb > 0.5f)
                v.tangent = cross(v.binormal, n);
            else {
                // Both candidates are perpendicular to the normal, as their dot products with it
                // cancel. For n = (0, 1, 0) the tangent is (0, 0, -1) and the binormal (-1, 0, 0).
                v.tangent = n.y > n.x ? float3{0.0f, n.z, -n.y} : float3{-n.z, 0.0f, n.x};
                v.binormal = cross(n, v.tangent);
            }
        } else if (dot(v.binormal, v.tangent) > 0.999f)
            v.binormal = cross(n, v.tangent);
    }
    return true;
}

// The two member pointers choose which face vector is averaged and which vertex attribute receives
// it, so one routine serves all three passes.
void mesh_mender::smooth_pass(const float3& position, std::vector<std::uint64_t>& list,
                              const CanSmoothChecker& checker, float threshold, float3 face::*face_value,
                              float3 vertex::*attribute, std::vector<vertex>& vertices,
                              std::vector<std::uint32_t>& mapping)
{
    // The marks are left over from the previous pass or from another position of the same face.
    for (std::uint64_t f : list) {
        faces_[f].visited = false;
        faces_[f].group = no_group;
    }

    // Edges are compared by position, in either direction, so faces that use different vertices at
    // the same place still count as neighbours.
    const auto shares_edge = [&](const face& a, const face& b) {
        for (int i = 0; i < 3; ++i) {
            const float3 &a0 = vertices[a.index[i]].pos, &a1 = vertices[a.index[(i + 1) % 3]].pos;
            for (int k = 0; k < 3; ++k) {
                const float3 &b0 = vertices[b.index[k]].pos, &b1 = vertices[b.index[(k + 1) % 3]].pos;
                if ((same(a0, b0) && same(a1, b1)) || (same(a0, b1) && same(a1, b0)))
                    return true;
            }
        }
        return false;
    };

    // groups, each a list of face numbers; a walk visits a face, then its first neighbour's walk, then
    // its second's (kept on a stack rather than the call stack: a position may have many faces)
    std::vector<std::vector<std::uint64_t>> groups;
    std::vector<std::uint64_t> pending;
    for (std::uint64_t start : list) {
        pending.assign(1, start);
        while (!pending.empty()) {
            face& current = faces_[pending.back()];
            pending.pop_back();
            if (current.visited)
                continue;
            std::uint64_t neighbour[2];
            int found = 0;
            // The first two neighbours in list order are enough for a walk; a further face on the
            // same edge still gets its turn as a start.
            for (std::uint64_t other : list) {
                if (found == 2)
                    break;
                if (other != current.number && shares_edge(current, faces_[other]))
                    neighbour[found++] = other;
            }
            // Only neighbours already in a group can be joined. A face may enter both neighbours'
            // groups, and its vector then counts in both sums.
            for (int i = 0; i < found; ++i) {
                const face& n = faces_[neighbour[i]];
                if (n.group != no_group && checker.can_smooth(current, n, threshold)) {
                    groups[n.group].push_back(current.number);
                    current.group = n.group;
                }
            }
            if (current.group == no_group) {
                current.group = groups.size();
                groups.push_back({current.number});
            }
            current.visited = true;
            // Pushed in reverse, so that the first neighbour is on top of the stack and is walked
            // first.
            for (int i = found; i-- > 0;)
                pending.push_back(neighbour[i]);
        }
    }

    std::unordered_set<std::uint64_t> claimed;
    std::vector<std::uint64_t> recorded;
    for (const auto& group : groups) {
        float3 sum;
        // Normals (0, 0, 4) and (0, 3, 0) add up to (0, 3, 4), which normalizes to about (0, 0.6,
        // 0.8).
        for (std::uint64_t f : group)
            sum = sum + faces_[f].*face_value;
        const float3 value = normalized(sum);
        recorded.clear();
        for (std::uint64_t f : group) {
            for (int corner = 0; corner < 3; ++corner) {
                const std::uint64_t v = faces_[f].index[corner];
                // The face's other corners are handled when their own positions come up.
                if (!same(vertices[v].pos, position))
                    continue;
                if (!claimed.count(v)) {
                    vertices[v].*attribute = value;
                    recorded.push_back(v);
                    continue;
                }
                // Copied by value first, since push_back may move the vector's storage; the copy
                // keeps the results of earlier passes.
                vertex copy = vertices[v];
                copy.*attribute = value;
                const std::uint64_t k = vertices.size();
                vertices.push_back(copy);
                // Keeps mapping as long as vertices and pointing at input vertices: with 4 inputs,
                // copy 4 of vertex 2 maps to 2, and copy 5 made from vertex 4 also maps to 2.
                mapping.push_back(v < input_vertex_count_ ? static_cast<std::uint32_t>(v) : mapping[v]);
                // Redirecting the whole group at once means its other faces find index k, which is
                // unclaimed, and share this one copy.
                for (std::uint64_t g : group)
                    for (auto& index : faces_[g].index)
                        if (index == v)
                            index = k;
                recorded.push_back(k);
            }
        }
        // Claimed only when the group is done; otherwise a vertex shared by two faces of the same
        // group would be copied.
        claimed.insert(recorded.begin(), recorded.end());
    }
}

} // namespace mesh_mender
