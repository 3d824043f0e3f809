// NonuniformEmission: class data and the map it forwards to.
#include "core/lights/nonuniform_area_emission.h"

#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/lights/light_bsdf.h"
#include "core/values/rgb_color.h"

namespace quorvel {

const node_class_data_t& nonuniform_area_emission_imp_t::class_data()
{
    // Built on the first call and then shared by all nodes of the class. The one plug accepts an
    // i_surface_spectrum_t and defaults to white at 1, 1, 1. The limits in its metadata are
    // descriptive: eval_emission does not clamp the map's value to them.
    static const node_class_data_t data(node_class_description_t{
        clsids::NonuniformEmission,
        node_class_info(clsids::NonuniformEmission, answered_interfaces()),
        "Nonuniform area emission. This node emits light with a way that changes over the surface, based for "
        "example on a texture.",
        {},
        {plug_declaration_t{map_plug,
                            "map",
                            {iids::i_surface_spectrum_t},
                            false,
                            rgb_spectrum_t::default_source(sml::float3{1.0f, 1.0f, 1.0f}),
                            iface::any_map{{"desc", std::string("Emission map.")},
                                           {"ui-name", std::string("Map")},
                                           {"slider_scale", std::string("log")},
                                           {"min", 1e-7f},
                                           {"max", 10000.0f},
                                           {"slider_min", 1e-5f},
                                           {"slider_max", 1000.0f}}}}});
    return data;
}

spectral_value_t& nonuniform_area_emission_imp_t::eval_emission(spectral_value_t& out, const surface_hit_t& hit,
                                                                render_context_t& context) const
{
    // map_ is null until on_plug_update has run for the map plug; until then the result is zero in
    // each lane.
    return out = map_ ? emitted_light(map_->evaluate_illuminant(hit, context)) : spectral_value_t(0.0f);
}

// Keeps the connected source's interface in map_, so that eval_emission needs no plug lookup at
// each hit. map_ is a plain pointer that holds no reference of its own, so the source must stay
// alive while it is in use.
void nonuniform_area_emission_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    if (plug->index() == map_plug)
        map_ = source_as<i_surface_spectrum_t>(map_plug);
}

// Takes the outer class, which wraps the implementation above, rather than the implementation
// itself.
QUORVEL_NODE_CLASS(node_class_of<nonuniform_area_emission_t>());

} // namespace quorvel
