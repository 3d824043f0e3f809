// GlossyScattering: class data, plugs and the mirror or glossy scattering function of a hit.
#include "core/scattering/glossy.h"

namespace quorvel {

const node_class_data_t& glossy_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::GlossyScattering,
        node_class_info(clsids::GlossyScattering, scattering_node_interfaces()),
        "A BSDF simulating a dielectric glossy material.",
        {"http://en.wikipedia.org/wiki/Gloss_(optics)",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", {1.0f, 1.0f, 1.0f},
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            numeric_plug(eta_plug, "eta", 1.4f,
                         scattering_slider_info("Index", "Index of refraction of the dielectric.", "linear", 1.0f,
                                                10.0f, 1.0f, 3.0f)),
            numeric_plug(roughness_plug, "roughness", 0.01f,
                         scattering_slider_info("Roughness", "Roughness of the surface.", "log", 0.0f, 1.0f, 0.0f,
                                                1.0f)),
            label_plug_declaration(label_plug),
        }});
    return data;
}

// Keeps the typed source of one plug, so that create_bsdf can evaluate it for each hit without a
// lookup. The label plug matches no branch, since its text is obtained through label().
void glossy_imp_t::cache_source(std::int32_t index)
{
    if (index == reflectance_plug)
        reflectance_ = source_as<i_surface_spectrum_t>(index);
    else if (index == eta_plug)
        eta_ = source_as<i_surface_numeric_t>(index);
    else if (index == roughness_plug)
        roughness_ = source_as<i_surface_numeric_t>(index);
}

bsdf_t* glossy_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    const float roughness = evaluate_number(roughness_, hit, context, 0.01f);
    // The default 1.4 becomes 1 / 1.4, about 0.714. Zero, negative, NaN and infinite indices all
    // become 1.
    const float eta = relative_index_of(evaluate_number(eta_, hit, context, 1.4f));
    // Clamping keeps the lobe from reflecting more than it receives; a NaN lane becomes 1.
    const spectral_value_t r = lane_clamp_nan_high(evaluate_colour(reflectance_, hit, context), 0.0f, 1.0f);
    // a NaN roughness is a mirror too: no exponent can be made of it
    if (!(roughness >= mirror_roughness)) {
        // No distribution is set up on this path, which is how roughness 0 avoids the reciprocal
        // taken below.
        dielectric_mirror_lobe_t lobe;
        lobe.flags = dielectric_mirror_lobe_t::default_flags;
        lobe.label = label();
        lobe.reflectance = r;
        lobe.fresnel.eta = spectral_value_t(eta);
        return make_bsdf<single_bsdf<dielectric_mirror_lobe_t>>(context, hit, lobe);
    }
    dielectric_glossy_lobe_t lobe;
    lobe.flags = dielectric_glossy_lobe_t::default_flags;
    lobe.label = label();
    lobe.reflectance = r;
    lobe.fresnel.eta = spectral_value_t(eta);
    // an infinite roughness is a flat distribution (exponent 0), not NaN
    lobe.distribution.exponent = approx_reciprocal(std::fmin(roughness, 1e30f));
    return make_bsdf<single_bsdf<dielectric_glossy_lobe_t>>(context, hit, lobe);
}

QUORVEL_NODE_CLASS(node_class_of<glossy_t>());

} // namespace quorvel
