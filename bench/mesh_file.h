// Triangle meshes of the bench's scene descriptions read from model files (OBJ, PLY and the other formats
// the model importer reads), as the quad-scene builder takes them.
#pragma once

#include <string>

#include "bench/cornell_box_scene.h"

namespace quorvel::bench {

// Every mesh of the file at `path` (a path relative to `folder` when it is not absolute) as one set of
// arrays, polygons cut into triangles and vertices that repeat one position merged, coordinates as the
// file gives them. Throws std::runtime_error when the file cannot be read or holds no triangle.
mesh_arrays_t read_mesh_file(const std::string& path, const std::string& folder = {});

} // namespace quorvel::bench
