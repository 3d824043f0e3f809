// Library node streams (".qvn" files): a header, a thumbnail, the interface ids of every core node held,
// and the editor items with everything they reference. The same writer and reader copy nodes in memory.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GraphEditor/interfaces.h"
#include "app/library/unrecognized_format.h"
#include "object_model/interfaces.h"

namespace dorevezuvi {

class command_host_t;

struct library_node_header {
    std::uint32_t magic = 0xA0F0AEFF;
    std::uint32_t version_major = 1;
    std::uint32_t version_minor = 2;
    std::uint32_t version_patch = 4;
    std::uint32_t header_size = 36;
    std::uint32_t reserved = 0;
    std::uint32_t thumbnail_width = 0;
    std::uint32_t thumbnail_height = 0;
    std::uint32_t interface_set_count = 0;

    std::int32_t version() const
    {
        return static_cast<std::int32_t>(version_major << 16 | version_minor << 8 | version_patch);
    }
};
static_assert(sizeof(library_node_header) == 36, "the header is nine words");

constexpr std::int32_t library_stream_version = 0x10204;
constexpr std::uint32_t library_thumbnail_size = 128;

using interface_set_list = std::vector<iface::guid_set>;

// Reads and checks a file's header: "Can't open file!" or unrecognized_format.
void read_library_header(const std::string& path, library_node_header& header);
// Appends the interface ids of every core node the file holds; no node is made.
void read_library_interface_sets(const iface::iptr<iface::i_object_factory_t>& factory, const std::string& path,
                                 interface_set_list& sets);
// Reads a whole stream from its current position; `items` is replaced by the items read, their plug
// points completed. An empty stream gives no items. A node of the stream whose graph the stream holds but
// does not list (streams of earlier writers) comes out of that graph, which goes.
void read_library_nodes(const iface::iptr<iface::i_object_factory_t>& factory, const std::shared_ptr<std::istream>& stream,
                        GraphEditor::item_set& items);
void load_library_file(const iface::iptr<iface::i_object_factory_t>& factory, const std::string& path,
                       GraphEditor::item_set& items);
// Writes the editor nodes among `items` (with everything they reference), detached from their graphs
// and, with `recentre`, centred on the origin while they are written: a temporary edit run and undone
// through the controller's command manager inside one edit bracket. What feeds them in the core alone
// goes along out of its graph; what uses them from outside the stream is disconnected meanwhile. The
// project is as before afterwards, also when writing fails.
void write_library_nodes(command_host_t& controller, const std::shared_ptr<std::ostream>& stream,
                         const GraphEditor::item_set& items, bool recentre);

// Writes `items` to a library node file: `target` itself, or, when it names a folder, a new file there
// named after the one node saved ("no-name" when its name is empty, "glob" for several), with "-1",
// "-2" … added until the name is free. The file is written under a temporary name and renamed into
// place; `written` receives its path. "Can't open file!" when it cannot be written.
void save_to_library_file(command_host_t& controller, const std::string& target, const GraphEditor::item_set& items,
                          std::string& written, bool recentre);

} // namespace dorevezuvi
