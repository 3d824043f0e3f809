// The application's interface to a triangle mesh node: importers and the host link fill it, the
// mesh-smoothing command reads it and writes it back.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/api/ids.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel::api {

// Mesh data that breaks the mesh's invariants, given to `set_mesh_data` or read from a stream.
struct invalid_mesh : std::runtime_error {
    explicit invalid_mesh(const std::string& what) : std::runtime_error("invalid triangle mesh: " + what) {}
};

struct i_triangle_mesh_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_triangle_mesh_t;

    // Flag bit: the geometry comes from a host, and a writer asked for "no-geometry-serialization" leaves
    // it out.
    static constexpr std::int32_t external_geometry = 1;

    // Replaces the whole mesh. Each array is read as `count` records `stride` bytes apart: positions and
    // normals three floats, texture coordinates two floats, triangles three uint32 vertex indices, face
    // groups one int32. A null pointer leaves that array empty. Brackets itself in an edit and
    // invalidates the node. Inconsistent data (an index at or above the vertex count, a face group
    // outside [0, face_group_count), triangles without face groups, normals or texture coordinates that
    // are not one per vertex, a non-finite position, counts beyond the mesh's limits) throws
    // `invalid_mesh` and leaves the mesh as it was.
    virtual void set_mesh_data(std::uint64_t vertex_count, const void* positions, std::uint64_t position_stride,
                               const void* normals, std::uint64_t normal_stride, const void* texcoords,
                               std::uint64_t texcoord_stride, std::uint64_t triangle_count, const void* triangles,
                               std::uint64_t triangle_stride, std::int32_t face_group_count, const void* face_groups,
                               std::uint64_t face_group_stride) = 0;
    // Stores the flag word only: no edit bracket, no invalidation, no rebuild.
    virtual void set_flags(std::int32_t flags) = 0;
    virtual std::int32_t get_flags() = 0;
    // Overwrites every output with the stored mesh; absent normals or texture coordinates give empty
    // arrays, triangles come out as three indices each, one after another.
    virtual void get_mesh_data(std::vector<sml::float3>& positions, std::vector<sml::float3>& normals,
                               std::vector<sml::float2>& texcoords, std::vector<std::uint32_t>& triangles,
                               std::uint64_t& face_group_count, std::vector<std::int32_t>& face_groups) = 0;
};

} // namespace quorvel::api
