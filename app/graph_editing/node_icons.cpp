// Which icon a graph item gets.
#include "app/graph_editing/node_icons.h"

#include <utility>

#include "app/GraphEditor/ids.h"
#include "core/api/ids.h"

namespace dorevezuvi {

// Turns a graph item into an icon number by asking it for one interface after another, and lists
// the picture file for each number. The numbers in the rules are positions in this table, so
// inserting or moving a file shifts the pictures behind it unless the rules and generic_node_icon
// move too. Entry 17, the library folder, is not an answer of icon_id_for.
const std::array<const char*, icon_count> icon_files = {
    "icons/DorevezUviSurfaceGeometry.png",      "icons/DorevezUviSurfaceInstance.png",
    "icons/DorevezUviSurfaceScattering.png",    "icons/DorevezUviSurfaceAreaEmission.png",
    "icons/DorevezUviSurfaceDirectionalEmission.png", "icons/DorevezUviSurfaceDisplacement.png",
    "icons/DorevezUviMedium.png",               "icons/DorevezUviMaterial.png",
    "icons/DorevezUviContainer.png",            "icons/DorevezUviScene.png",
    "icons/DorevezUviEnvironment.png",          "icons/DorevezUviTexture.png",
    "icons/DorevezUviRenderer.png",             "icons/DorevezUviIntegrator.png",
    "icons/DorevezUviSampler.png",              "icons/DorevezUviCamera.png",
    "icons/DorevezUviGenericNode.png",          "icons/DorevezUviLibraryFolder.png",
};

int icon_id_for(const iface::iptr<iface::i_unknown_t>& item)
{
    namespace ids = quorvel::api::iids;
    // The container comes last although its picture is number 8: a node of a core kind keeps its kind.
    static const std::pair<iface::guid_t, int> rules[] = {
        {ids::i_surface_geometry_t, 0},  {ids::i_surface_instance_t, 1},
        {ids::i_surface_scattering_t, 2}, {ids::i_surface_area_emission_t, 3},
        {ids::i_surface_directional_emission_t, 4}, {ids::i_surface_displacement_t, 5},
        {ids::i_medium_t, 6},            {ids::i_material_t, 7},
        {ids::i_scene_t, 9},             {ids::i_environment_emission_t, 10},
        {ids::i_texture_t, 11},          {ids::i_renderer_t, 12},
        {ids::i_integrator_t, 13},       {ids::i_sampler_t, 14},
        {ids::i_camera_t, 15},           {GraphEditor::iids::i_graph_t, 8},
    };
    // A null item must leave here, since the loop calls through it.
    if (!item)
        return generic_node_icon;
    // Order decides for an item that answers several interfaces: one with both i_material_t and
    // i_texture_t gets 7, not 11.
    for (const auto& [iid, id] : rules) {
        iface::iptr<iface::i_unknown_t> answer;
        if (item->query_interface(iid, answer.slot()))
            return id;
    }
    return generic_node_icon;
}

} // namespace dorevezuvi
