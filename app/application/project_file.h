// The ".qvt" project file: a 24-byte header, then one object-model stream whose root is the project's
// root graph.
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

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

// Moves a file to another name as std::filesystem::rename does. A save makes every move through one, which
// a test replaces to make a move fail.
using file_move_function =
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)>;

// Writes the project to a temporary file beside `path` and renames it into place; with `backup`, an
// existing file is first moved to its name + ".bak" ("Can't create .bak file!" when that fails, and the
// save goes on). Throws std::runtime_error on failure, before anything moves for a `path` that names a
// folder; the old file and its ".bak" are then left whole, put back where they were when the last rename
// failed. `move` defaults to std::filesystem::rename.
void write_project_file(const std::filesystem::path& path, bool backup, const iface::iptr<iface::i_unknown_t>& root,
                        const file_move_function& move = {});

std::filesystem::path backup_path(const std::filesystem::path& path);

} // namespace dorevezuvi
