// The extension table of the model import: the importer that opens a file of that kind as a new project.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/GraphEditor/interfaces.h"

namespace dorevezuvi {

class app_manager_t;

using model_importer_t =
    std::function<void(const std::filesystem::path& path, app_manager_t& controller, const iface::iptr<GraphEditor::i_graph_t>& root)>;

// The importer for an extension (compared without regard to case), empty for one not in the table.
model_importer_t find_model_importer(const std::string& extension);

} // namespace dorevezuvi
