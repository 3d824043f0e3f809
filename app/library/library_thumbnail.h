// The 128 x 128 pictures of library node files: made from a single image texture's pixels, or one of
// three icons (a container, a node, several items), and read and replaced in stored files.
#pragma once

#include <string>
#include <vector>

#include <wx/image.h>

#include "app/commands/node_helpers.h"
#include "core/api/node.h"

namespace dorevezuvi {

// The thumbnail of a file holding `nodes`, whose core nodes are `core_nodes`, as width x height x 3 bytes
// (red, green, blue, rows top to bottom). An icon that cannot be loaded gives black pixels.
std::vector<unsigned char> make_library_thumbnail(const node_set& nodes,
                                                  const std::vector<iface::iptr<quorvel::api::i_node1_t>>& core_nodes,
                                                  int width, int height);

// The stored thumbnail's size, (0, 0) when the file holds none; the header and the size are checked as
// `read_library_thumbnail` checks them, without reading the pixels.
wxSize stored_thumbnail_size(const std::string& path);
// Reads a file's thumbnail into `image` (made anew at the stored size); a file without one leaves the
// image alone. "Can't open file!" or unrecognized_format.
void read_library_thumbnail(const std::string& path, wxImage& image);
// Rewrites a file's thumbnail in place, `image` stretched to the stored size; nothing else of the file
// changes. An invalid image, or a file that cannot be opened for writing, leaves the file as it was.
void replace_library_thumbnail(const std::string& path, const wxImage& image);

} // namespace dorevezuvi
