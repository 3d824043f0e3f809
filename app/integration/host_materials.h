// Host materials as material networks: a container with a generic material, its scattering node carrying
// the host's colours and scalars, image textures with their UV mappings, and a bump or normal mapping.
#pragma once

#include <filesystem>
#include <string>

#include "app/commands/command_host.h"
#include "integration/interfaces.h"

namespace dorevezuvi {

using QuorvelIntegration::float2;
using QuorvelIntegration::float3;

// The network of host material `material` in `graph` at `position`: its container node, whose first output
// point the caller connects.
iface::iptr<GraphEditor::i_node_t> make_material_nodes(command_host_t& controller, const iface::iptr<GraphEditor::i_graph_t>& graph,
                                                       const iface::iptr<QuorvelIntegration::i_material_t>& material,
                                                       const GraphEditor::vector2f& position);

// Sets the colour attribute's plain value; when `file_name` names an image file, feeds the attribute from a
// new image-texture node in `graph` instead, tinted with the colour and placed by the mapping values. A file
// that cannot be read (or is no regular file) gives no texture node and no message.
void connect_texture_to_attribute(command_host_t& controller, const std::filesystem::path& base_folder,
                                  const iface::iptr<GraphEditor::i_graph_t>& graph,
                                  const iface::iptr<GraphEditor::i_node_t>& node, const std::string& attribute,
                                  const std::string& file_name, bool take_alpha, const float3& colour,
                                  const float2& translation, const float2& scale, float rotation,
                                  const GraphEditor::vector2f& position);
// The same for a scalar attribute; the texture's tint is the value on all three channels.
void connect_scalar_texture_to_attribute(command_host_t& controller, const std::filesystem::path& base_folder,
                                         const iface::iptr<GraphEditor::i_graph_t>& graph,
                                         const iface::iptr<GraphEditor::i_node_t>& node, const std::string& attribute,
                                         const std::string& file_name, bool take_alpha, float value,
                                         const float2& translation, const float2& scale, float rotation,
                                         const GraphEditor::vector2f& position);

} // namespace dorevezuvi
