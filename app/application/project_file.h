// The ".qvt" project file: a 24-byte header, then one object-model stream whose root is the project's
// root graph.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "app/GraphEditor/interfaces.h"
#include "app/library/unrecognized_format.h"

namespace dorevezuvi {

constexpr std::uint32_t project_file_magic = 0xA0F0AEFE;
constexpr std::uint32_t project_header_size = 24;
constexpr std::int32_t application_stream_version = 66052; // 1.2.4

// Reads the root graph into `out`, which is written only on success. Throws unrecognized_format for a wrong
// magic or header size and std::runtime_error otherwise ("Can't open file!" for a file that does not open
// or a stream whose root is not a graph).
void read_project_file(const iface::iptr<iface::i_object_factory_t>& registry, const std::filesystem::path& path,
                       iface::iptr<GraphEditor::i_graph_t>& out);
// The same from an open stream.
void read_project_stream(const iface::iptr<iface::i_object_factory_t>& registry, const std::shared_ptr<std::istream>& stream,
                         iface::iptr<GraphEditor::i_graph_t>& out);

// Writes the project to a temporary file beside `path` and renames it into place; with `backup`, an
// existing file is first moved to its name + ".bak" ("Can't create .bak file!" when that fails, and the
// save goes on). Throws std::runtime_error on failure; the old file and its ".bak" are then left whole.
void write_project_file(const std::filesystem::path& path, bool backup, const iface::iptr<iface::i_unknown_t>& root);

std::filesystem::path backup_path(const std::filesystem::path& path);

} // namespace dorevezuvi
