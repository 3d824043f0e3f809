// Documents of the fake Rhino host as JSON: units, layers, materials with textures, block definitions,
// objects with their meshes, views, and the plug-in's stored data (hex). Numbers may be written as JSON
// numbers or strings; what is missing keeps the host's defaults.
#pragma once

#include <memory>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "rhinoSdk.h"

namespace rhino_sim {

// Builds a document from a parsed JSON tree; throws std::runtime_error on what it cannot use (a block that
// names itself or a later block, an index outside its table).
std::unique_ptr<CRhinoDoc> build_document(const boost::property_tree::ptree& tree);
std::unique_ptr<CRhinoDoc> read_document(const std::string& path, boost::property_tree::ptree& tree);

std::string to_hex(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> from_hex(const std::string& text);

} // namespace rhino_sim
