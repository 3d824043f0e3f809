// The triangle mesh node ("TriangleMeshSurface"): positions, optional normals and texture coordinates,
// triangles and one face group (material slot) per triangle, with its own Embree scene over its arrays.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/api/mesh.h"
#include "core/framework/core_object.h"
#include "core/framework/embree_device.h"
#include "core/framework/node.h"
#include "core/framework/bounds.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

using mesh_triangle_t = std::array<std::uint32_t, 3>;

// The frame of a triangle without normals, the same at every point of it (texture coordinates, which are
// interpolated, set only its tangents).
struct triangle_frame_t {
    vector4_t Ng; // also the shading normal
    vector4_t dPdu;
    vector4_t dPdv;
    vector4_t S;
    vector4_t T;
};

// A mesh of at most this many triangles and without normals keeps its triangles' frames (80 bytes each, at
// most 320 KiB), so that a hit on it copies its frame instead of computing it. A larger mesh computes them
// at each hit, where the frames would cost more in memory and cache misses than they save.
constexpr std::size_t max_kept_frames = 4096;

// What the mesh accepts; beyond these a call or a stream is refused before anything is allocated.
// Primitive ids are int32 and stored counts uint32; a mesh has no use for more material slots than this.
constexpr std::uint64_t max_mesh_vertex_count = INT32_MAX;
constexpr std::uint64_t max_mesh_triangle_count = INT32_MAX;
constexpr std::int32_t max_mesh_face_group_count = 1 << 20;

// The mesh's arrays and everything derived from them. A new state is built apart and swapped in whole,
// so a failure leaves the mesh as it was; moving it keeps the arrays' buffers, which the Embree scene
// reads in place.
struct triangle_mesh_data_t {
    std::vector<vector4_t> positions; // x, y, z; 16 bytes each, Embree's vertex buffer
    std::vector<vector4_t> normals;   // empty or one per vertex, stored as given
    std::vector<sml::float2> texcoords; // empty or one per vertex
    std::vector<mesh_triangle_t> triangles; // Embree's index buffer
    std::vector<std::int32_t> face_groups;  // one per triangle
    std::int32_t face_group_count = 0;
    // Always face_group_count boxes; a group without triangles keeps the empty box.
    std::vector<bounding_box_t> face_group_boxes;
    // empty, or one per triangle when the mesh keeps its frames (see max_kept_frames)
    std::vector<triangle_frame_t> frames;
    bounding_box_t bounds;
    float total_area = 0.0f;
    std::uint32_t geometry_id = embree::invalid_id;
    // Declared last: released before the arrays it reads.
    std::optional<embree::scene_t> scene;

    // Throws api::invalid_mesh unless every invariant of the arrays holds (see api::i_triangle_mesh_t).
    void validate() const;
    // The Embree scene (its geometry; the hierarchy waits for the scene's first instance), bounds, total
    // area and, when asked, the face-group boxes (face_group_count boxes, each grown by its group's
    // triangles) from valid arrays.
    void build(bool with_face_group_boxes);

private:
    void compute_face_group_boxes();
    void compute_bounds_and_area();
    void compute_frames();
};


class triangle_mesh_imp_t final
    : public node_t<triangle_mesh_imp_t, api::i_surface_geometry_t, i_surface_geometry_t, i_surface_samplable_t,
                    api::i_triangle_mesh_t> {
public:
    explicit triangle_mesh_imp_t(iface::i_unknown_t* controller) : node_t(controller) {}
    static const node_class_data_t& class_data();

    // api::i_triangle_mesh_t
    void set_mesh_data(std::uint64_t vertex_count, const void* positions, std::uint64_t position_stride,
                       const void* normals, std::uint64_t normal_stride, const void* texcoords,
                       std::uint64_t texcoord_stride, std::uint64_t triangle_count, const void* triangles,
                       std::uint64_t triangle_stride, std::int32_t face_group_count, const void* face_groups,
                       std::uint64_t face_group_stride) override;
    void set_flags(std::int32_t flags) override { flags_ = flags; }
    std::int32_t get_flags() override { return flags_; }
    void get_mesh_data(std::vector<sml::float3>& positions, std::vector<sml::float3>& normals,
                       std::vector<sml::float2>& texcoords, std::vector<std::uint32_t>& triangles,
                       std::uint64_t& face_group_count, std::vector<std::int32_t>& face_groups) override;

    // i_surface_geometry_t. A primitive outside the mesh gives the empty box, area 0 and density 0, and
    // fill_hit and sample then read no vertex (see the .cpp).
    bool is_point() const override { return false; }
    void fill_hit(const ray_t& object_ray, surface_hit_t& hit) const override;
    bool near_edge(const ray_t& ray, const surface_hit_t& hit, float width) const override;
    RTCScene embree_scene() const override { return data_.scene ? data_.scene->handle() : nullptr; }
    bounding_box_t primitive_bounds(std::int32_t primitive, const affine_matrix_t& object_to_world) const override;
    bounding_box_t bounds() const override { return data_.bounds; }
    float primitive_area(std::int32_t primitive, const affine_matrix_t& object_to_world) const override;
    float area() const override { return data_.total_area; }
    std::int32_t face_group_count() const override { return data_.face_group_count; }
    const std::vector<std::int32_t>& face_group_indices() const override { return data_.face_groups; }
    bounding_box_t face_group_bounds(std::int32_t group, const affine_matrix_t& object_to_world) const override;

    // i_surface_samplable_t
    void sample(surface_hit_t& hit, float u0, float u1, std::int32_t primitive, float& density) const override;
    float pdf(const surface_hit_t& hit) const override;

    // The body after the node body (mesh_stream.cpp).
    void write_fields(const iface::iptr<iface::i_serializer_t>& serializer);
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t node_version);

    const triangle_mesh_data_t& data() const { return data_; }
    // The mesh's own Embree scene, for callers that place it through the adapter; null before the first build.
    const embree::scene_t* scene() const { return data_.scene ? &*data_.scene : nullptr; }
    // The triangle the create function gives every new mesh.
    void set_default_mesh();

private:
    bool has_triangle(std::int32_t primitive) const
    {
        return primitive >= 0 && static_cast<std::size_t>(primitive) < data_.triangles.size();
    }
    // fill_hit and sample from the barycentrics on: normals, texture coordinates, frame, face group.
    void complete_hit(surface_hit_t& hit, std::int32_t primitive, float b0, float b1, float b2) const;

    triangle_mesh_data_t data_;
    std::int32_t flags_ = 0;
};

class triangle_mesh_t final : public node_object_t<triangle_mesh_imp_t> {
public:
    using triangle_mesh_imp_t = quorvel::triangle_mesh_imp_t;
    using core_object_t::core_object_t;

    // The registry's create function: a mesh holding the default triangle.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>& arguments,
                       const iface::guid_t& iid, void* out);
    static const iface::any_map& class_info() { return triangle_mesh_imp_t::class_info(); }
};

} // namespace quorvel
