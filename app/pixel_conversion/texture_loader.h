// Image files into image-texture nodes of the render core: the class follows the picture's pixel type,
// the pixels go in once, packed and bottom-up, with the format's gamma.
#pragma once

#include <filesystem>
#include <utility>

#include "app/commands/command_host.h"

// `controller` is the application's controller, of which the loader uses the class registry alone.
// Returns the new node-graph item (made by make_graph_node under `parent`, not yet attached) holding one
// reference; the texture's interfaces are reached through its query_interface. Every failure is an
// exception and leaves no node.
iface::iptr<iface::i_unknown_t> load_image_texture(const std::filesystem::path& path,
                                                   dorevezuvi::command_host_t* controller,
                                                   std::pair<float, float>& position,
                                                   const iface::iptr<iface::i_unknown_t>& parent, bool alpha);
