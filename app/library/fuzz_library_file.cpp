// Bytes as a library node file: the header, thumbnail, interface-id and item readers, and a thumbnail
// replaced on a copy. Every failure must be an exception; no stored size may drive an allocation past
// what the file holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <wx/image.h>

#include "app/GraphEditor/registry.h"
#include "app/library/library_node_file.h"
#include "app/library/library_thumbnail.h"

namespace {

// The first letter picks the slot: "copy" goes to paths[1], anything not starting with 'c', such
// as "file", to paths[0]. Each name is built on first use and then kept, with the process id in it
// so that fuzzers running side by side do not share files.
const std::string& scratch_path(const char* suffix)
{
    static std::string paths[2];
    std::string& path = paths[suffix[0] == 'c'];
    if (path.empty())
        path = "/tmp/fuzz_library_file_" + std::to_string(getpid()) + "_" + suffix + ".qvn";
    return path;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a reader opens it; truncation drops the tail of a longer earlier input.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto factory = GraphEditor::create_graph_editor_factory();
    const std::string& path = scratch_path("file");
    write_file(path, data, size);

    // Each reader has its own try, so an input that one refuses still reaches the next. Anything
    // not derived from std::exception escapes and ends the run.
    try {
        dorevezuvi::library_node_header header;
        dorevezuvi::read_library_header(path, header);
    } catch (const std::exception&) {
    }
    try {
        wxImage image;
        dorevezuvi::read_library_thumbnail(path, image);
    } catch (const std::exception&) {
    }
    try {
        dorevezuvi::interface_set_list sets;
        dorevezuvi::read_library_interface_sets(factory, path, sets);
    } catch (const std::exception&) {
    }
    try {
        // The explicit size keeps zero bytes in the input.
        auto stream = std::make_shared<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size));
        GraphEditor::item_set items;
        dorevezuvi::read_library_nodes(factory, stream, items);
    } catch (const std::exception&) {
    }
    // Written afresh for each input, since the replacement works on the file itself.
    const std::string& copy = scratch_path("copy");
    write_file(copy, data, size);
    try {
        wxImage picture(8, 8);
        dorevezuvi::replace_library_thumbnail(copy, picture);
    } catch (const std::exception&) {
    }
    return 0;
}
