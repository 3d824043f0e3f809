// ThinDielectricScattering: class data, plugs and the mirror and pass-through of a hit.
#include "core/scattering/thin_dielectric.h"

namespace quorvel {

// Builds the two-lobe BSDF of a thin pane from the node's plugs, afresh for a hit. The class data
// declares the plugs, cache_source keeps a typed pointer to the source of a plug, and create_bsdf
// evaluates those pointers at the hit and fills a mirror lobe and a pass-through lobe. Sources
// therefore have to be cached before a BSDF is asked for. Both lobes get the same index, so what
// one reflects is exactly what the other does not pass.
const node_class_data_t& thin_dielectric_imp_t::class_data()
{
    // Built once, on the first call. The defaults 1.4 and 0.1 stand again as fallbacks in
    // create_bsdf, so change them in both places.
    static const node_class_data_t data(node_class_description_t{
        clsids::ThinDielectricScattering,
        node_class_info(clsids::ThinDielectricScattering, scattering_node_interfaces()),
        "A BSDF simulation a thin slice of dielectric material, such as a glass window or a car windshield.",
        {"http://en.wikipedia.org/wiki/Dielectric",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", {1.0f, 1.0f, 1.0f},
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            spectrum_plug(transmittance_plug, "transmittance", {1.0f, 1.0f, 1.0f},
                          scattering_plug_info("Transmittance", "How much light is transmitted.")),
            numeric_plug(eta_plug, "eta", 1.4f,
                         scattering_slider_info("Index", "Index of refraction of the dielectric.", "linear", 1.0f,
                                                10.0f, 1.0f, 3.0f)),
            numeric_plug(thickness_plug, "thickness", 0.1f,
                         scattering_plug_info("Thickness", "The thickness of the slice.")),
            label_plug_declaration(label_plug),
        }});
    return data;
}

void thin_dielectric_imp_t::cache_source(std::int32_t index)
{
    // The label plug has no case: create_bsdf reads it through label().
    switch (index) {
    case reflectance_plug:
        reflectance_ = source_as<i_surface_spectrum_t>(index);
        break;
    case transmittance_plug:
        transmittance_ = source_as<i_surface_spectrum_t>(index);
        break;
    case eta_plug:
        eta_ = source_as<i_surface_numeric_t>(index);
        break;
    case thickness_plug:
        thickness_ = source_as<i_surface_numeric_t>(index);
        break;
    default:
        break;
    }
}

bsdf_t* thin_dielectric_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    // The lobes take the inverse of the plug's index: 1.4 becomes about 0.714.
    const float e = relative_index_of(evaluate_number(eta_, hit, context, 1.4f));
    const spectral_value_t r = finite_lanes(evaluate_colour(reflectance_, hit, context));
    const spectral_value_t tr = finite_lanes(evaluate_colour(transmittance_, hit, context));
    const float d = evaluate_number(thickness_, hit, context, 0.1f);

    dielectric_mirror_lobe_t mirror;
    mirror.flags = dielectric_mirror_lobe_t::default_flags;
    mirror.label = label();
    mirror.reflectance = r;
    mirror.fresnel.eta = spectral_value_t(e);

    thin_transmission_lobe_t through;
    through.flags = thin_transmission_lobe_t::default_flags;
    through.label = label();
    // The logarithm is taken once here, so that value_at needs only one exponential. A
    // transmittance of 0 becomes ln 0.00001 = -11.51, which at thickness 0.1 and normal incidence
    // still passes exp(-1.151) = 0.316. Values above 1 are kept and amplify.
    for (int i = 0; i < lanes; ++i)
        through.log_transmittance.lane[i] =
            std::log(tr.lane[i] > least_slice_transmittance ? tr.lane[i] : least_slice_transmittance);
    through.fresnel.eta = spectral_value_t(e);
    // a thickness that is not a number passes as none; the infinities stay the largest thicknesses
    through.thickness = d == d ? (d < FLT_MAX ? (d > -FLT_MAX ? d : -FLT_MAX) : FLT_MAX) : 0.0f;
    // The lobe order must follow the template arguments of thin_dielectric_bsdf_t: mirror first,
    // pass-through second.
    return make_bsdf<thin_dielectric_bsdf_t>(context, hit, mirror, through);
}

QUORVEL_NODE_CLASS(node_class_of<thin_dielectric_t>());

} // namespace quorvel
