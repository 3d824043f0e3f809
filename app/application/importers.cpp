// Import table.
#include "app/application/importers.h"

#include <algorithm>
#include <stdexcept>

#include "app/application/app_manager.h"
#include "app/import/assimp_import.h"
#include "app/import/import_3dm.h"
#include "app/import/import_skp.h"

namespace dorevezuvi {

model_importer_t find_model_importer(const std::string& extension)
{
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == ".3dm")
        return [](const std::filesystem::path& path, app_manager_t& controller,
                  const iface::iptr<GraphEditor::i_graph_t>& root) { open_3dm_project(path, controller, root); };
    if (lower == ".skp")
        return [](const std::filesystem::path& path, app_manager_t& controller,
                  const iface::iptr<GraphEditor::i_graph_t>& root) { open_skp_project(path, controller, root); };
    for (const char* known : {".obj", ".blend", ".lxo", ".fbx", ".dae", ".3ds", ".ase", ".lwo", ".lws", ".ply", ".stl", ".x"})
        if (lower == known)
            return [](const std::filesystem::path& path, app_manager_t& controller,
                      const iface::iptr<GraphEditor::i_graph_t>& root) { open_assimp_project(path, controller, root); };
    return {};
}

} // namespace dorevezuvi
