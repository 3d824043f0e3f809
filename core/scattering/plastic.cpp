// PlasticScattering: class data, plugs and the coated diffuse scattering function of a hit.
#include "core/scattering/plastic.h"

namespace quorvel {

// Builds a diffuse base under a clear coat and picks the coat's type by roughness: a perfect
// mirror below mirror_roughness or for NaN, a glossy lobe otherwise. The plugs' sources are cached
// one index at a time by cache_source, and create_bsdf evaluates them at a hit, so caching must
// come first. The two outcomes are different C++ types behind the same bsdf_t pointer, which means
// a caller can't assume either one. Both coats have reflectance 1 and leave the amount reflected
// to the Fresnel term.
const node_class_data_t& plastic_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::PlasticScattering,
        node_class_info(clsids::PlasticScattering, scattering_node_interfaces()),
        "A BSDF simulating a plastic material. It's the combination of a diffuse BSDF with a glossy BSDF on top "
        "of it.",
        {"http://en.wikipedia.org/wiki/Gloss_(optics)",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", {1.0f, 1.0f, 1.0f},
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            numeric_plug(eta_plug, "eta", 1.4f,
                         scattering_slider_info("Index", "Index of refraction of the plastic.", "linear", 1.0f, 10.0f,
                                                1.0f, 3.0f)),
            numeric_plug(roughness_plug, "roughness", 0.01f,
                         scattering_slider_info("Roughness", "Roughness of the surface.", "log", 0.0f, 1.0f, 0.0f,
                                                1.0f)),
            label_plug_declaration(label_plug),
        }});
    return data;
}

// An index that matches none of the three, such as the label's, changes nothing here; create_bsdf
// reads the label through label().
void plastic_imp_t::cache_source(std::int32_t index)
{
    if (index == reflectance_plug)
        reflectance_ = source_as<i_surface_spectrum_t>(index);
    else if (index == eta_plug)
        eta_ = source_as<i_surface_numeric_t>(index);
    else if (index == roughness_plug)
        roughness_ = source_as<i_surface_numeric_t>(index);
}

bsdf_t* plastic_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    // The fallbacks 0.01 and 1.4 repeat the defaults declared for the plugs, so the two places
    // have to change together.
    const float roughness = evaluate_number(roughness_, hit, context, 0.01f);
    const float eta = relative_index_of(evaluate_number(eta_, hit, context, 1.4f));

    lambertian_t base;
    base.flags = lambertian_t::default_flags;
    base.label = label();
    // a NaN channel ends at the upper bound
    base.reflectance = lane_clamp_nan_high(evaluate_colour(reflectance_, hit, context), 0.0f, 1.0f);

    // a NaN roughness is a mirror too: no exponent can be made of it
    if (!(roughness >= mirror_roughness)) {
        dielectric_mirror_lobe_t coat;
        coat.flags = dielectric_mirror_lobe_t::default_flags;
        coat.label = label();
        coat.reflectance = spectral_value_t(1.0f);
        coat.fresnel.eta = spectral_value_t(eta);
        return make_bsdf<plastic_mirror_bsdf_t>(context, hit, base, coat);
    }
    // The exponent is about the reciprocal of the roughness: 0.25 gives about 4, and a rougher
    // surface gets a lower exponent and a wider highlight.
    dielectric_glossy_lobe_t coat;
    coat.flags = dielectric_glossy_lobe_t::default_flags;
    coat.label = label();
    coat.reflectance = spectral_value_t(1.0f);
    coat.fresnel.eta = spectral_value_t(eta);
    // an infinite roughness is a flat distribution (exponent 0), not NaN
    coat.distribution.exponent = approx_reciprocal(std::fmin(roughness, 1e30f));
    return make_bsdf<plastic_glossy_bsdf_t>(context, hit, base, coat);
}

QUORVEL_NODE_CLASS(node_class_of<plastic_t>());

} // namespace quorvel
