// The add-node menu's categories and class entries.
#include "app/graph_editing/add_node_menu.h"

#include <vector>

#include <wx/string.h>

#include "app/graph_editing/graph_answers.h"
#include "core/api/ids.h"

namespace dorevezuvi {

// Sorts the render core's classes into the add-node menu. The array fixes the order in which
// categories are shown, while a separate rule table fixes the order in which they are tried; the
// two are joined by category name. add_menu_classes walks the registry, asks add_menu_category for
// a position and files each listed class under position and label, so the map's own ordering is
// the menu's ordering.
const std::array<const char*, add_menu_category_count> add_menu_categories = {
    "Objects", "Geometry",     "Materials",   "Surface Scattering", "Textures", "Displacements",
    "Emissions", "Media",      "Cameras",     "Environments",       "Renderers", "Integrators",
    "Samplers", "Output",      "Imaging",     "Filters",            "Misc"};

namespace {

// Returns -1 for a name that isn't in the array. Callers read that as "no category", so a rule
// whose name doesn't match the array's spelling would silently drop its classes from the menu.
int shown_position(const char* name)
{
    for (std::size_t i = 0; i < add_menu_categories.size(); ++i)
        if (std::string(add_menu_categories[i]) == name)
            return int(i);
    return -1;
}

// One shared interface is enough, and an empty list matches nothing.
bool lists_any(const iface::guid_set& supported, const std::vector<iface::guid_t>& ids)
{
    for (const auto& id : ids)
        if (supported.count(id))
            return true;
    return false;
}

} // namespace

int add_menu_category(const iface::guid_set& supported)
{
    namespace ids = quorvel::api::iids;
    // Tested in this order, which is not the order shown: a material that is also something else is a material.
    static const std::pair<const char*, std::vector<iface::guid_t>> rules[] = {
        {"Materials", {ids::i_material_t}},
        {"Media", {ids::i_medium_t, ids::i_phase_function_t}},
        {"Cameras", {ids::i_camera_t}},
        {"Renderers", {ids::i_renderer_t}},
        {"Integrators", {ids::i_integrator_t}},
        {"Samplers", {ids::i_sampler_t}},
        {"Surface Scattering", {ids::i_surface_scattering_t}},
        {"Environments", {ids::i_environment_emission_t}},
        {"Output", {ids::i_lpe_output_t}},
        {"Imaging", {ids::i_imaging_t}},
        {"Filters", {ids::i_filter_t}},
        {"Geometry", {ids::i_surface_geometry_t}},
        {"Emissions", {ids::i_surface_area_emission_t, ids::i_surface_directional_emission_t}},
        {"Objects", {ids::i_scene_t, ids::i_surface_instance_t, ids::i_portal_instance_t, ids::i_instancer_t}},
        {"Displacements", {ids::i_surface_displacement_t}},
        {"Misc",
         {ids::i_float_t, ids::i_float2_t, ids::i_float3_t, ids::i_int_t, ids::i_int2_t, ids::i_int3_t, ids::i_bool_t,
          ids::i_string_t, ids::i_transform_t, ids::i_regular_spd_t, ids::i_blackbody_spd_t, ids::i_rgb_spectrum_t,
          ids::i_cauchy_spectrum_t}},
    };
    // The first matching rule decides. A class with both i_material_t and i_float_t stops at the
    // first rule and gets position 2, "Materials", without reaching "Misc".
    for (const auto& [category, any_of] : rules)
        if (lists_any(supported, any_of))
            return shown_position(category);
    // image textures are added from files, never as a class
    if (supported.count(ids::i_texture_t) && !supported.count(ids::i_image_texture_t))
        return shown_position("Textures");
    // Reached by image textures and by classes that match no rule; add_menu_classes leaves them
    // out.
    return -1;
}

class_entries_t add_menu_classes(iface::i_object_factory_t& registry, menu_id_cursor_t& cursor)
{
    class_entries_t entries;
    for (const iface::guid_t& clsid : registry.classes()) {
        const iface::any_map& info = registry.class_info(clsid);
        const auto& supported = any_map_get<const iface::guid_set&>(info, "supported_interfaces");
        // Skipped before the cursor moves, so a deprecated class uses up no menu id.
        if (supported.count(quorvel::api::iids::i_deprecated_t))
            continue;
        const std::string label = class_display_name(info);
        // Taken before the category is known, so an unlisted class still uses an id. If the second
        // of three classes has no category, the entries hold the first and third ids. Moving this
        // below the test would shift the ids of later classes.
        const int id = cursor.next();
        const int category = add_menu_category(supported);
        if (category < 0)
            continue;
        // Assignment replaces an existing entry: of two classes with the same category and label,
        // the later one in the walk stays in the menu, and the earlier one's id is left without an
        // entry.
        entries[{category, wxString::FromUTF8(label).ToStdWstring()}] = {id, clsid};
    }
    return entries;
}

} // namespace dorevezuvi
