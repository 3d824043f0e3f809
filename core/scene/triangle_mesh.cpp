// The triangle mesh: taking and checking mesh data, the derived data (face-group boxes, bounds, Embree
// scene, area) and the render-time geometry operations (hit completion, edges, bounds, area sampling).
#include "core/scene/triangle_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>


#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/framework/node_class.h"
#include "core/framework/vector.h"

namespace quorvel {

namespace {

using api::invalid_mesh;

// The cross product's length is the area of the parallelogram on the two edges, so half of it is
// the triangle's. With edges (2, 0, 0) and (1, 2, 0) the cross product is (0, 0, 4) and the area
// 2. A triangle with collinear or repeated corners gives zero.
float triangle_area(const vector4_t& p0, const vector4_t& p1, const vector4_t& p2)
{
    return 0.5f * std::sqrt(length_squared3(cross(p1 - p0, p2 - p0)));
}

// The caller's array of `count` records `stride` bytes apart, of which `record` bytes are read, must lie
// inside the address space; a stride that would wrap around is refused.
void check_span(const void* base, std::uint64_t count, std::uint64_t stride, std::uint64_t record, const char* what)
{
    // An empty array is not read, so its stride does not matter. Returning here also keeps count -
    // 1 below from wrapping round to a huge number.
    if (count == 0)
        return;
    const std::uint64_t room = UINTPTR_MAX - reinterpret_cast<std::uintptr_t>(base);
    // The last record starts at (count - 1) * stride and needs `record` bytes more. The test
    // divides instead of multiplying, so the check itself cannot overflow. With room 100, record
    // 12 and stride 16, 88 / 16 gives 5, so six records pass: the last covers bytes 80 to 92. A
    // stride of zero is allowed and reads the same record each time.
    if (record > room || (stride != 0 && count - 1 > (room - record) / stride))
        throw invalid_mesh(std::string(what) + " stride reaches past the address space");
}

// Copies `count` records from the caller's array; `read` takes one record's address.
template <class T, class Read>
std::vector<T> copy_records(const void* base, std::uint64_t count, std::uint64_t stride, std::uint64_t record,
                            const char* what, Read read)
{
    std::vector<T> out;
    // A null array gives an empty vector whatever the count says. This is how absent normals and
    // texture coordinates are represented, and validate() decides which arrays may be empty.
    if (!base)
        return out;
    // The span is checked before the resize, so a refused stride throws without allocating, and i
    // * stride in the loop stays within the address space.
    check_span(base, count, stride, record, what);
    out.resize(static_cast<std::size_t>(count));
    const auto* bytes = static_cast<const unsigned char*>(base);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = read(bytes + i * stride);
    return out;
}

vector4_t read_vector(const unsigned char* record)
{
    float xyz[3];
    // Copied bytewise because the caller's stride may put a record at an address that is not
    // aligned for float. Three floats are read and the fourth component is set to zero.
    std::memcpy(xyz, record, sizeof xyz);
    return vector4_t{xyz[0], xyz[1], xyz[2], 0.0f};
}

} // namespace

// ---- data and derived data

void triangle_mesh_data_t::validate() const
{
    // The methods that derive data or complete hits index these arrays without checks of their
    // own, so whatever they rely on must be refused here. Array sizes are compared before the
    // contents are walked. A mesh with no vertices and no triangles passes.
    const std::size_t vertex_count = positions.size();
    if (vertex_count > max_mesh_vertex_count)
        throw invalid_mesh(std::to_string(vertex_count) + " vertices exceed the limit of " +
                           std::to_string(max_mesh_vertex_count));
    if (triangles.size() > max_mesh_triangle_count)
        throw invalid_mesh(std::to_string(triangles.size()) + " triangles exceed the limit of " +
                           std::to_string(max_mesh_triangle_count));
    if (!normals.empty() && normals.size() != vertex_count)
        throw invalid_mesh(std::to_string(normals.size()) + " normals for " + std::to_string(vertex_count) +
                           " vertices");
    if (!texcoords.empty() && texcoords.size() != vertex_count)
        throw invalid_mesh(std::to_string(texcoords.size()) + " texture coordinates for " +
                           std::to_string(vertex_count) + " vertices");
    // Unlike normals and texture coordinates, face groups are not optional: a mesh with triangles
    // needs one entry for each.
    if (face_groups.size() != triangles.size())
        throw invalid_mesh(std::to_string(face_groups.size()) + " face-group entries for " +
                           std::to_string(triangles.size()) + " triangles");
    // A count of zero passes here, but the last loop then refuses any triangle, since no group
    // index is below zero and at least zero at once. Zero therefore works just for a mesh without
    // triangles.
    if (face_group_count < 0 || face_group_count > max_mesh_face_group_count)
        throw invalid_mesh("face-group count " + std::to_string(face_group_count) + " outside [0, " +
                           std::to_string(max_mesh_face_group_count) + "]");
    for (std::size_t i = 0; i < vertex_count; ++i)
        if (!finite(positions[i]))
            throw invalid_mesh("vertex " + std::to_string(i) + " has a position that is not finite");
    // Indices are unsigned, so the upper limit is the whole check. If no positions were given,
    // vertex_count is zero and the first triangle is refused.
    for (std::size_t t = 0; t < triangles.size(); ++t)
        for (std::uint32_t index : triangles[t])
            if (index >= vertex_count)
                throw invalid_mesh("triangle " + std::to_string(t) + " refers to vertex " + std::to_string(index) +
                                   " of " + std::to_string(vertex_count));
    for (std::size_t t = 0; t < face_groups.size(); ++t)
        if (face_groups[t] < 0 || face_groups[t] >= face_group_count)
            throw invalid_mesh("triangle " + std::to_string(t) + " is in face group " +
                               std::to_string(face_groups[t]) + " of " + std::to_string(face_group_count));
}

// Needs arrays that passed validate(), since group numbers and vertex indices are used unchecked.
// A group that no triangle belongs to keeps its default box, which face_group_bounds() recognises
// as empty.
void triangle_mesh_data_t::compute_face_group_boxes()
{
    // A negative count is clamped first, because converting it to size_t would ask for an enormous
    // array.
    face_group_boxes.assign(static_cast<std::size_t>(std::max(face_group_count, 0)), bounding_box_t{});
    for (std::size_t t = 0; t < face_groups.size(); ++t) {
        bounding_box_t& box = face_group_boxes[static_cast<std::size_t>(face_groups[t])];
        for (std::uint32_t index : triangles[t])
            box.extend(positions[index]);
    }
}

void triangle_mesh_data_t::compute_bounds_and_area()
{
    bounds = bounding_box_t{};
    // The bounds take in every position, including vertices that no triangle uses, so they can be
    // larger than the visible surface.
    for (const vector4_t& p : positions)
        bounds.extend(p);
    total_area = 0.0f;
    for (const mesh_triangle_t& t : triangles)
        total_area += triangle_area(positions[t[0]], positions[t[1]], positions[t[2]]);
}

namespace {

// The texture coordinates interpolated, or the primitive's own u and v where the mesh has none.
inline void set_texture_coordinates(const triangle_mesh_data_t& data, const mesh_triangle_t& t, surface_hit_t& hit,
                                    float b0, float b1, float b2)
{
    // hit.u and hit.v must be set before this is called, as they are copied here when the mesh has
    // no texture coordinates.
    if (data.texcoords.empty()) {
        hit.tex_u = hit.u;
        hit.tex_v = hit.v;
        return;
    }
    const sml::float2& t0 = data.texcoords[t[0]];
    const sml::float2& t1 = data.texcoords[t[1]];
    const sml::float2& t2 = data.texcoords[t[2]];
    // The weights belong to the triangle's corners in order. With u values 0, 1 and 0 at the
    // corners and weights 0.5, 0.25 and 0.25, tex_u is 0.25.
    hit.tex_u = b0 * t0[0] + b1 * t1[0] + b2 * t2[0];
    hit.tex_v = b0 * t0[1] + b1 * t1[1] + b2 * t2[1];
}

// A hit on triangle `primitive` of valid arrays completed from its barycentrics on: normals, texture
// coordinates, frame, face group. The mesh's kept frames are made by it too, so that a kept frame holds
// the bits that computing it at the hit gives.
void complete_triangle_hit(const triangle_mesh_data_t& data, surface_hit_t& hit, std::int32_t primitive, float b0,
                           float b1, float b2)
{
    // The primitive is not checked here; callers that take it from outside test has_triangle()
    // first.
    const mesh_triangle_t& t = data.triangles[static_cast<std::size_t>(primitive)];
    const vector4_t& p0 = data.positions[t[0]];
    const vector4_t e1 = data.positions[t[1]] - p0;
    const vector4_t e2 = data.positions[t[2]] - p0;

    // A triangle of zero area has no normal: its vectors stay zero (never NaN), and it adds nothing to
    // the area, so area sampling never picks it.
    hit.Ng = normalize(cross(e1, e2));
    // The geometric normal is the fallback: it stays when the mesh has no normals, and also when
    // the interpolated ones cancel out to zero or contain NaN, because the comparison below is
    // then false.
    hit.Ns = hit.Ng;
    if (!data.normals.empty()) {
        const vector4_t n = b0 * data.normals[t[0]] + b1 * data.normals[t[1]] + b2 * data.normals[t[2]];
        if (length_squared3(n) > 0.0f)
            hit.Ns = normalize(n);
        // The shading normal is turned to the side of the geometric one, so the triangle's winding
        // decides which side is the front even if the vertex normals point the other way.
        if (dot3(hit.Ns, hit.Ng) < 0.0f)
            hit.Ns = -hit.Ns;
    }

    set_texture_coordinates(data, t, hit, b0, b1, b2);
    // These defaults match a mesh without texture coordinates, where the primitive's own u and v
    // are used: u runs along e1 and v along e2. The determinant is then 1, and dPdu and dPdv come
    // out as e1 and e2.
    float du1 = 1.0f, dv1 = 0.0f, du2 = 0.0f, dv2 = 1.0f;
    if (!data.texcoords.empty()) {
        const sml::float2& t0 = data.texcoords[t[0]];
        const sml::float2& t1 = data.texcoords[t[1]];
        const sml::float2& t2 = data.texcoords[t[2]];
        du1 = t1[0] - t0[0];
        dv1 = t1[1] - t0[1];
        du2 = t2[0] - t0[0];
        dv2 = t2[1] - t0[1];
    }
    // Each edge is its texture step along dPdu and dPdv: e1 = du1 * dPdu + dv1 * dPdv, and
    // likewise for e2. The code solves this pair by the determinant. For texture corners (0, 0),
    // (2, 0), (0, 1) it is 2, giving dPdu = e1 / 2 and dPdv = e2. It is zero when the three
    // texture points coincide or lie on a line, and then no such solution exists.
    const float det = du1 * dv2 - dv1 * du2;
    if (det != 0.0f) { // a NaN determinant takes this branch too
        const float inv_det = 1.0f / det;
        hit.dPdu = (dv2 * e1 - dv1 * e2) * inv_det;
        hit.dPdv = (du1 * e2 - du2 * e1) * inv_det;
        set_shading_tangents(hit);
    } else {
        set_frame_from_normal(hit, hit.Ng);
    }

    hit.face_group = data.face_groups[static_cast<std::size_t>(primitive)];
    hit.shading = &default_shading_record();
    hit.instance = nullptr;
}

} // namespace

// Frames are kept just for meshes without vertex normals. There the normal and tangents are the
// same all over a triangle, while interpolated normals change from hit to hit.
void triangle_mesh_data_t::compute_frames()
{
    // Cleared before the early return, because complete_hit() takes an empty array as the sign to
    // compute each hit in full.
    frames.clear();
    if (!normals.empty() || triangles.size() > max_kept_frames)
        return;
    frames.resize(triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        surface_hit_t hit;
        // Any weights would do, since without vertex normals they affect nothing but the texture
        // coordinates, and those are not stored in the frame.
        complete_triangle_hit(*this, hit, static_cast<std::int32_t>(t), 1.0f, 0.0f, 0.0f);
        frames[t] = triangle_frame_t{hit.Ng, hit.dPdu, hit.dPdv, hit.S, hit.T};
    }
}

// Expects arrays that passed validate(), and must run again after they change, since the scene,
// bounds, area, frames and boxes all come from them.
void triangle_mesh_data_t::build(bool with_face_group_boxes)
{
    // The id is made invalid first, so it does not refer to the old scene if adding the new
    // geometry throws.
    geometry_id = embree::invalid_id;
    scene.reset();
    scene.emplace();
    // The scene's hierarchy is built by its first instance (see embree::scene_t::add_instance): a mesh that
    // the Scene traces in its own hierarchy never needs one.
    geometry_id = scene->add_triangle_mesh(positions.empty() ? nullptr : &positions[0].x, positions.size(),
                                           triangles.empty() ? nullptr : triangles[0].data(), triangles.size());
    compute_bounds_and_area();
    compute_frames();
    // Without this step the box array is left as it was; in a fresh mesh it is empty and
    // face_group_bounds() answers with an empty box for every group.
    if (with_face_group_boxes)
        compute_face_group_boxes();
}

// ---- class data and creation

const node_class_data_t& triangle_mesh_imp_t::class_data()
{
    // Made on the first call and shared by all later ones; the language guarantees that concurrent
    // first calls construct it once.
    static const node_class_data_t data(node_class_description_t{
        api::clsids::TriangleMeshSurface, node_class_info(api::clsids::TriangleMeshSurface, answered_interfaces()),
        "Geometry made up of a series of triangular faces.", {"http://en.wikipedia.org/wiki/Polygon_mesh"}});
    return data;
}

bool triangle_mesh_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>&,
                             const iface::guid_t& iid, void* out)
{
    // The rule for aggregation: an outer object may ask just for the inner object's i_unknown_t,
    // which it needs to control the inner one.
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    auto* made = new triangle_mesh_t(outer.get());
    // Holds the object during set-up, so that it is released on the way out if a later step throws
    // or the requested interface is not found.
    iface::iptr<iface::i_unknown_t> hold(made);
    made->imp().set_up_plugs();
    made->imp().set_default_mesh();
    return hold->query_interface(iid, out);
}

// A new node starts with one triangle in the z = 0 plane, of area 2 and with its normal along +z.
// It goes through set_mesh_data() and so gets the same checks and derived data as an application's
// mesh.
void triangle_mesh_imp_t::set_default_mesh()
{
    const vector4_t positions[3] = {{-1, -1, 0, 0}, {1, -1, 0, 0}, {0, 1, 0, 0}};
    const std::uint32_t triangle[3] = {0, 1, 2};
    const std::int32_t face_group = 0;
    set_mesh_data(3, positions, sizeof(vector4_t), nullptr, 0, nullptr, 0, 1, triangle, sizeof triangle, 1,
                  &face_group, sizeof face_group);
}

QUORVEL_NODE_CLASS(api::clsids::TriangleMeshSurface, triangle_mesh_t::create,
                   iface::deserialize_object<triangle_mesh_t>, &triangle_mesh_t::class_info);

// ---- the application's interface

void triangle_mesh_imp_t::set_mesh_data(std::uint64_t vertex_count, const void* positions,
                                        std::uint64_t position_stride, const void* normals,
                                        std::uint64_t normal_stride, const void* texcoords,
                                        std::uint64_t texcoord_stride, std::uint64_t triangle_count,
                                        const void* triangles, std::uint64_t triangle_stride,
                                        std::int32_t face_group_count, const void* face_groups,
                                        std::uint64_t face_group_stride)
{
    // Counts are checked before anything is allocated; counts of arrays that are not given mean nothing.
    if ((positions || normals || texcoords) && vertex_count > max_mesh_vertex_count)
        throw invalid_mesh(std::to_string(vertex_count) + " vertices exceed the limit of " +
                           std::to_string(max_mesh_vertex_count));
    // Triangles given without face groups pass this test but are refused by validate(), which
    // finds zero entries for them.
    if ((triangles || face_groups) && triangle_count > max_mesh_triangle_count)
        throw invalid_mesh(std::to_string(triangle_count) + " triangles exceed the limit of " +
                           std::to_string(max_mesh_triangle_count));

    // The new mesh is made and checked beside the old one, which renders on meanwhile; only the swap
    // needs the engines paused.
    triangle_mesh_data_t next;
    // A record is three packed floats, 12 bytes; the stride may be larger, and the bytes between
    // records are skipped. The default mesh uses this to pass whole vector4_t values.
    next.positions = copy_records<vector4_t>(positions, vertex_count, position_stride, 12, "position", read_vector);
    next.normals = copy_records<vector4_t>(normals, vertex_count, normal_stride, 12, "normal", read_vector);
    next.texcoords = copy_records<sml::float2>(texcoords, vertex_count, texcoord_stride, 8, "texture coordinate",
                                               [](const unsigned char* record) {
                                                   sml::float2 uv;
                                                   std::memcpy(uv.m, record, sizeof uv.m);
                                                   return uv;
                                               });
    // Each record is three 32-bit vertex indices.
    next.triangles = copy_records<mesh_triangle_t>(triangles, triangle_count, triangle_stride, 12, "triangle",
                                                   [](const unsigned char* record) {
                                                       mesh_triangle_t t;
                                                       std::memcpy(t.data(), record, sizeof t);
                                                       return t;
                                                   });
    next.face_groups = copy_records<std::int32_t>(face_groups, triangle_count, face_group_stride, 4, "face group",
                                                  [](const unsigned char* record) {
                                                      std::int32_t group;
                                                      std::memcpy(&group, record, sizeof group);
                                                      return group;
                                                  });
    next.face_group_count = face_group_count;
    // Must come before build(), which indexes the arrays unchecked. Anything thrown up to and
    // including build() leaves data_ as it was.
    next.validate();
    next.build(true);

    edit_bracket_t edit;
    invalidate();
    // Swapping moves the vectors without moving their storage, so element addresses passed to the
    // scene in build() do not change. Afterwards `next` holds the old mesh. It was declared before
    // `edit` and would outlive it, so its contents move on to `old`, which is destroyed first.
    std::swap(data_, next);
    // the old arrays go while the engines are still paused
    triangle_mesh_data_t old = std::move(next);
}

// The arrays come back tightly packed, whatever strides they were set with. Normals and texture
// coordinates come back empty if the mesh has none.
void triangle_mesh_imp_t::get_mesh_data(std::vector<sml::float3>& positions, std::vector<sml::float3>& normals,
                                        std::vector<sml::float2>& texcoords, std::vector<std::uint32_t>& triangles,
                                        std::uint64_t& face_group_count, std::vector<std::int32_t>& face_groups)
{
    const auto to_float3 = [](const std::vector<vector4_t>& from, std::vector<sml::float3>& to) {
        to.resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i)
            to[i] = sml::float3{from[i].x, from[i].y, from[i].z};
    };
    to_float3(data_.positions, positions);
    to_float3(data_.normals, normals);
    texcoords = data_.texcoords;
    // Triangles are flattened to three indices each, so triangle t starts at element 3 * t.
    triangles.resize(3 * data_.triangles.size());
    // An empty vector may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!data_.triangles.empty())
        std::memcpy(triangles.data(), data_.triangles.data(), triangles.size() * sizeof(std::uint32_t));
    face_group_count = static_cast<std::uint32_t>(data_.face_group_count);
    face_groups = data_.face_groups;
}

// ---- render-time geometry

void triangle_mesh_imp_t::complete_hit(surface_hit_t& hit, std::int32_t primitive, float b0, float b1, float b2) const
{
    // No frames are kept when the mesh has vertex normals or more than max_kept_frames triangles,
    // so the hit is computed in full. Otherwise the stored frame replaces the normal and tangent
    // calculation, and both ways must fill the same fields.
    if (data_.frames.empty()) {
        complete_triangle_hit(data_, hit, primitive, b0, b1, b2);
        return;
    }
    const triangle_frame_t& frame = data_.frames[static_cast<std::size_t>(primitive)];
    hit.Ng = frame.Ng;
    hit.Ns = frame.Ng;
    // The texture coordinates are the one result here that depends on where in the triangle the
    // hit lies, so they are worked out each time.
    set_texture_coordinates(data_, data_.triangles[static_cast<std::size_t>(primitive)], hit, b0, b1, b2);
    hit.dPdu = frame.dPdu;
    hit.dPdv = frame.dPdv;
    hit.S = frame.S;
    hit.T = frame.T;
    hit.face_group = data_.face_groups[static_cast<std::size_t>(primitive)];
    hit.shading = &default_shading_record();
    hit.instance = nullptr;
}

namespace {

// What a hit on a primitive the mesh does not hold gets: a point and nothing read from the arrays.
void fill_outside(surface_hit_t& hit)
{
    const vector4_t zero{0.0f, 0.0f, 0.0f, 0.0f};
    hit.Ng = hit.Ns = hit.dPdu = hit.dPdv = hit.S = hit.T = zero;
    hit.tex_u = hit.tex_v = 0.0f;
    hit.face_group = 0;
    hit.shading = &default_shading_record();
    hit.instance = nullptr;
}

} // namespace

// Expects t, u, v and primitive_id to be set in the hit already. The ray is in object space, and
// so are the point and the frame that come out.
void triangle_mesh_imp_t::fill_hit(const ray_t& object_ray, surface_hit_t& hit) const
{
    hit.P = object_ray.origin + hit.t * object_ray.direction;
    // Rounding error in P grows with the size of its coordinates and with the distance travelled,
    // so the larger is taken. For P = (1, -5, 2) the scale is 5 at t = 3 but 40 at t = 40.
    hit.epsilon_scale = max_number(max_abs3(hit.P), std::fabs(hit.t));
    if (!has_triangle(hit.primitive_id)) {
        fill_outside(hit);
        return;
    }
    // u is the weight of the triangle's second corner and v of its third; the first gets the
    // remainder, so the three add up to one.
    complete_hit(hit, hit.primitive_id, 1.0f - hit.u - hit.v, hit.u, hit.v);
}

// Each barycentric weight falls to zero on the edge opposite its corner, so the width is a
// fraction of the triangle and not a length. At u = 0.02 and v = 0.5, a width of 0.05 counts as
// near an edge and 0.01 does not.
bool triangle_mesh_imp_t::near_edge(const ray_t&, const surface_hit_t& hit, float width) const
{
    return width > hit.u || width > hit.v || width > 1.0f - hit.u - hit.v;
}

bounding_box_t triangle_mesh_imp_t::primitive_bounds(std::int32_t primitive, const affine_matrix_t& m) const
{
    bounding_box_t box;
    if (!has_triangle(primitive))
        return box;
    // The corners are transformed one by one and boxed afterwards, which fits more tightly under
    // rotation than transforming a finished box.
    for (std::uint32_t index : data_.triangles[static_cast<std::size_t>(primitive)])
        box.extend(apply_to_point(m, data_.positions[index]));
    return box;
}

// Measured after the transform, because a matrix with uneven scale changes the area by an amount
// that depends on how the triangle is oriented.
float triangle_mesh_imp_t::primitive_area(std::int32_t primitive, const affine_matrix_t& m) const
{
    if (!has_triangle(primitive))
        return 0.0f;
    const mesh_triangle_t& t = data_.triangles[static_cast<std::size_t>(primitive)];
    return triangle_area(apply_to_point(m, data_.positions[t[0]]), apply_to_point(m, data_.positions[t[1]]),
                         apply_to_point(m, data_.positions[t[2]]));
}

// Works from the stored box and not from the group's triangles. The result encloses the group, but
// can be larger than its tightest box once the matrix rotates.
bounding_box_t triangle_mesh_imp_t::face_group_bounds(std::int32_t group, const affine_matrix_t& m) const
{
    bounding_box_t box;
    if (group < 0 || static_cast<std::size_t>(group) >= data_.face_group_boxes.size())
        return box;
    const bounding_box_t& stored = data_.face_group_boxes[static_cast<std::size_t>(group)];
    // A group without triangles stays empty: its infinite corners would turn into NaN under a matrix.
    if (stored.empty())
        return box;
    // The three bits of `corner` choose maximum or minimum for x, y and z. Corner 5, binary 101,
    // takes maximum x, minimum y and maximum z. All eight are needed, since a rotation can make
    // any of them the outermost.
    for (int corner = 0; corner < 8; ++corner) {
        const vector4_t p{corner & 1 ? stored.maximum.x : stored.minimum.x,
                          corner & 2 ? stored.maximum.y : stored.minimum.y,
                          corner & 4 ? stored.maximum.z : stored.minimum.z, 0.0f};
        box.extend(apply_to_point(m, p));
    }
    return box;
}

void triangle_mesh_imp_t::sample(surface_hit_t& hit, float u0, float u1, std::int32_t primitive, float& density) const
{
    hit.instance_id = 0;
    hit.primitive_id = primitive;
    if (!has_triangle(primitive)) {
        // A density of zero tells the caller that no point was sampled; the hit is still filled
        // in, so no field written here is left with an old value.
        density = 0.0f;
        hit.u = hit.v = 0.0f;
        hit.P = vector4_t{0.0f, 0.0f, 0.0f, 0.0f};
        hit.epsilon_scale = 0.0f;
        fill_outside(hit);
        return;
    }
    // The square root spreads points evenly over the area; using u0 directly would crowd them
    // towards the first corner. Both numbers are expected in [0, 1]. For u0 = 0.25 and u1 = 0.5, s
    // is 0.5 and the weights are 0.5, 0.25 and 0.25, which add up to one.
    const float s = std::sqrt(u0);
    const float b0 = 1.0f - s, b1 = s * u1, b2 = s * (1.0f - u1);
    const mesh_triangle_t& t = data_.triangles[static_cast<std::size_t>(primitive)];
    const vector4_t& p0 = data_.positions[t[0]];
    const vector4_t& p1 = data_.positions[t[1]];
    const vector4_t& p2 = data_.positions[t[2]];
    hit.P = b0 * p0 + b1 * p1 + b2 * p2;
    // Set before complete_hit(), which copies u and v into the texture coordinates when the mesh
    // has none. The pairing with the second and third corners is the one fill_hit() uses.
    hit.u = b1;
    hit.v = b2;
    hit.epsilon_scale = max_abs3(hit.P);
    // One over the object-space area. The cross product's length is twice the area, hence the 2:
    // for the default triangle the length is 4 and the density 0.5.
    density = 2.0f / std::sqrt(length_squared3(cross(p1 - p0, p2 - p0)));
    complete_hit(hit, primitive, b0, b1, b2);
}

// Gives the same density as sample() for the same triangle, so the two formulas must be changed
// together. It depends on the triangle alone, not on where the hit lies in it.
float triangle_mesh_imp_t::pdf(const surface_hit_t& hit) const
{
    if (!has_triangle(hit.primitive_id))
        return 0.0f;
    const mesh_triangle_t& t = data_.triangles[static_cast<std::size_t>(hit.primitive_id)];
    const vector4_t& p0 = data_.positions[t[0]];
    return 2.0f / std::sqrt(length_squared3(cross(data_.positions[t[1]] - p0, data_.positions[t[2]] - p0)));
}

} // namespace quorvel
