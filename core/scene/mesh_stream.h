// The stored body of a triangle mesh after its node body, in the layout of every stream version: the
// flag words (from 1.1.4), the geometry, the face-group boxes (from 1.0.5) and the acceleration data
// of older versions, which is read past and dropped.
#pragma once

#include <cstdint>

#include "core/scene/triangle_mesh.h"
#include "object_model/interfaces.h"

namespace quorvel::mesh_stream {

// Stream versions (major<<16 | minor<<8 | patch) at which the layout changed.
constexpr std::int32_t legacy_block_version = 0x801;       // 0.8.1: the legacy block replaces the oldest one
constexpr std::int32_t face_group_boxes_version = 0x10005; // 1.0.5: face-group boxes stored
constexpr std::int32_t flag_words_version = 0x10104;       // 1.1.4: geometry_stored and accel_stored words

// A boolean serializer option: leave out the geometry of meshes flagged `external_geometry`.
constexpr const char* no_geometry_option = "no-geometry-serialization";

// Writes the body in the layout of the serializer's version.
void write_body(const iface::iptr<iface::i_serializer_t>& serializer, const triangle_mesh_data_t& mesh,
                std::int32_t flags);

// Reads a body into `mesh` (checked and built: derived data and Embree scene) and the flag word into
// `flags`. Counts are checked against the mesh's limits and against each other before anything is
// allocated for them, and arrays grow only as their bytes arrive. Throws api::invalid_mesh for data that
// breaks the mesh's invariants, the legacy reader's errors for undefined acceleration blocks, and the
// serializer's end-of-stream error for a short stream; `mesh` and `flags` are untouched then.
void read_body(const iface::iptr<iface::i_serializer_t>& serializer, triangle_mesh_data_t& mesh, std::int32_t& flags);

} // namespace quorvel::mesh_stream
