// Scenes of the fake host from JSON: items with their types, channels, world matrices and meshes, the shader
// tree's layers and links, and sub-scenes. A bad document throws std::exception with a message; nothing of it
// is kept.
#pragma once

#include <istream>
#include <memory>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "host_model.h"

namespace modo_sim {

// Builds a scene from a parsed document. Throws std::exception for anything malformed.
std::unique_ptr<modo_standin::scene_t> build_scene(const boost::property_tree::ptree& document);
// Parses and builds; the document is kept in `document` for writing back.
std::unique_ptr<modo_standin::scene_t> read_scene(std::istream& in, boost::property_tree::ptree& document);

} // namespace modo_sim
