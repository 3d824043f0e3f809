/*
 * Decides which nodes the outliner shows, by a text to find in the name and a set of enabled
 * categories; a node must pass both. Its category is worked out from the interfaces it answers to.
 * Categories travel as plain strings, so the list, the classification table and the enabled set
 * must spell them alike.
 */
#include "app/Outliner/outliner_filter.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "core/api/ids.h"

namespace dorevezuvi {

const std::vector<std::string>& outliner_categories()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list = {"All Else", "Camera", "Environment", "Integrator", "Material", "Medium",
                                         "Renderer", "Sampler", "Scene", "Surface Area Emission",
                                         "Surface Directional Emission", "Surface Displacement", "Surface Geometry",
                                         "Surface Instance", "Surface Scattering", "Texture"};
        std::sort(list.begin(), list.end());
        return list;
    }();
    return names;
}

std::string outliner_category_of(iface::i_unknown_t* node)
{
    namespace ids = quorvel::api::iids;
    // The order matters: the first interface a node answers to names its category, so a node with
    // several of them gets the topmost entry.
    static const std::pair<iface::guid_t, const char*> tests[] = {
        {ids::i_surface_geometry_t, "Surface Geometry"},
        {ids::i_surface_instance_t, "Surface Instance"},
        {ids::i_surface_scattering_t, "Surface Scattering"},
        {ids::i_surface_area_emission_t, "Surface Area Emission"},
        {ids::i_surface_directional_emission_t, "Surface Directional Emission"},
        {ids::i_surface_displacement_t, "Surface Displacement"},
        {ids::i_material_t, "Material"},
        {ids::i_medium_t, "Medium"},
        {ids::i_scene_t, "Scene"},
        {ids::i_environment_emission_t, "Environment"},
        {ids::i_renderer_t, "Renderer"},
        {ids::i_integrator_t, "Integrator"},
        {ids::i_sampler_t, "Sampler"},
        {ids::i_camera_t, "Camera"},
        {ids::i_texture_t, "Texture"},
    };
    if (node)
        for (const auto& [id, name] : tests) {
            // Declared inside the loop so that the reference a successful query hands over is
            // released before the function returns.
            iface::iptr<iface::i_unknown_t> answer;
            if (node->query_interface(id, answer.slot()))
                return name;
        }
    return "All Else";
}

std::string lower_ascii(std::string text)
{
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined behaviour.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

outliner_filter_t::outliner_filter_t() { select_all(); }

void outliner_filter_t::set_name_filter(const std::string& text) { name_filter_ = lower_ascii(text); }

bool outliner_filter_t::passes(const std::string& name, const std::string& category) const
{
    // Both sides are lowercased, so "TEX" finds "My texture"; an empty filter text lets every name
    // through.
    if (!name_filter_.empty() && lower_ascii(name).find(name_filter_) == std::string::npos)
        return false;
    return enabled(category);
}

void outliner_filter_t::select_all()
{
    const auto& all = outliner_categories();
    enabled_.insert(all.begin(), all.end());
}

void outliner_filter_t::deselect_all() { enabled_.clear(); }

void outliner_filter_t::toggle(const std::string& category)
{
    // erase returns 0 when the category was not enabled, and only then is it inserted.
    if (!enabled_.erase(category))
        enabled_.insert(category);
}

int outliner_filter_t::menu_id(std::size_t position, const std::function<int()>& new_id)
{
    // Ids are made on demand and kept: position 3 on an empty set needs four, and asking again for
    // 0 to 3 makes none. The loop tests the size, so an id that adds nothing leads to another
    // call.
    while (menu_ids_.size() <= position)
        menu_ids_.insert(new_id());
    return *std::next(menu_ids_.begin(), static_cast<std::ptrdiff_t>(position));
}

} // namespace dorevezuvi
