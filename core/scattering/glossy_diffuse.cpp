// GlossyDiffuseScattering: class data, plugs and the coated reflection of a hit.
#include "core/scattering/glossy_diffuse.h"

namespace quorvel {

// The description is built once and shared by all nodes of the class. The index default of 0
// selects the branch of coat_reflectance where the coat colour is itself the reflectance, so an
// untouched node reflects 0.15 at normal incidence. The numeric defaults are repeated in
// create_bsdf and must be kept in step.
const node_class_data_t& glossy_diffuse_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::GlossyDiffuseScattering,
        node_class_info(clsids::GlossyDiffuseScattering, scattering_node_interfaces()),
        "A BSDF simulating a dielectric glossy coating over a diffuse material.",
        {"http://en.wikipedia.org/wiki/Gloss_(optics)",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            scaled_spectrum_plug(Rd_plug, "Rd", 0.5f,
                                 scattering_plug_info("Diffuse Color", "Color of the base diffuse layer.")),
            scaled_spectrum_plug(Rs_plug, "Rs", 0.15f,
                                 scattering_plug_info("Coating Color", "Color of the glossy coating layer.")),
            scaled_spectrum_plug(A_plug, "A", 0.0f,
                                 scattering_plug_info("Coating Absorption", "Absorption of the coating layer.")),
            numeric_plug(eta_plug, "eta", 0.0f,
                         scattering_slider_info("Coating Index", "Index of refraction of the coating layer.",
                                                "linear", 0.0f, 5.0f, 0.0f, 5.0f)),
            numeric_plug(d_plug, "d", 0.0f,
                         scattering_slider_info("Coating Depth", "Depth of the coating layer.", "log", 0.0f, 10.0f,
                                                0.0f, 10.0f)),
            numeric_plug(r_plug, "r", 0.01f,
                         scattering_slider_info("Roughness", "Roughness of the coating layer.", "log", 0.0f, 1.0f,
                                                0.0f, 1.0f)),
            numeric_plug(an_plug, "an", 0.0f,
                         scattering_slider_info("Anisotropy",
                                                "Anisotropy of the specular highlight of the coating layer.",
                                                "linear", -1.0f, 1.0f, -1.0f, 1.0f)),
            numeric_plug(anr_plug, "anr", 0.0f,
                         scattering_slider_info("Anisotropy Rotation",
                                                "Anisotropy rotation for the specular highlight.", "linear", 0.0f,
                                                360.0f, 0.0f, 360.0f)),
            bool_plug(mb_plug, "mb", false,
                      scattering_plug_info("Multi-bounce", "Enable multibounce mode for the coating layer.")),
            label_plug_declaration(label_plug),
        }});
    return data;
}

// Spectrum and number sources are kept as pointers, because their values may differ from hit to
// hit and are evaluated in create_bsdf. The multi-bounce switch is different: its value is copied
// here, so a change shows only after this method has run again for that plug.
void glossy_diffuse_imp_t::cache_source(std::int32_t index)
{
    switch (index) {
    case Rd_plug: Rd_ = source_as<i_surface_spectrum_t>(index); break;
    case Rs_plug: Rs_ = source_as<i_surface_spectrum_t>(index); break;
    case A_plug: A_ = source_as<i_surface_spectrum_t>(index); break;
    case eta_plug: eta_ = source_as<i_surface_numeric_t>(index); break;
    case d_plug: d_ = source_as<i_surface_numeric_t>(index); break;
    case r_plug: r_ = source_as<i_surface_numeric_t>(index); break;
    case an_plug: an_ = source_as<i_surface_numeric_t>(index); break;
    case anr_plug: anr_ = source_as<i_surface_numeric_t>(index); break;
    // The braces are required: without them the jump to default would pass over the initialisation
    // of source, which C++ forbids.
    case mb_plug: {
        const i_bool_t* source = source_as<i_bool_t>(index);
        // A plug without a usable source counts as switched off.
        mb_ = source && source->value();
        break;
    }
    // The label plug ends up here, as label() supplies its value.
    default: break;
    }
}

bsdf_t* glossy_diffuse_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    schlick_reflection_t lobe;
    lobe.flags = schlick_reflection_t::default_flags;
    lobe.label = label();
    lobe.Rd = lane_clamp_nan_high(evaluate_colour(Rd_, hit, context), 0.0f, 1.0f);
    // The coat colour is left unclamped, since coat_reflectance scales it first and clamps the
    // product. With colour 2 and index 1.5 the factor is (0.5 / 2.5)^2 = 0.04 and the result 0.08;
    // clamping beforehand would give 0.04.
    const spectral_value_t Rs = evaluate_colour(Rs_, hit, context);
    lobe.coat.R0 = coat_reflectance(Rs, evaluate_number(eta_, hit, context, 0.0f));
    lobe.coat.A = lane_clamp_nan_high(evaluate_colour(A_, hit, context), 0.0f, 1.0f);
    const float r = evaluate_number(r_, hit, context, 0.01f);
    const float an = evaluate_number(an_, hit, context, 0.0f);
    const float d = evaluate_number(d_, hit, context, 0.0f);
    // This brings a roughness of 0 up to 1e-7 and cuts 3 down to 1, and an anisotropy of -2 ends
    // at -0.9999. A negative depth goes through as it is.
    clamp_coat_shape(lobe.coat, r, an, d);
    lobe.coat.mb = mb_;
    // The lobe is filled in completely before this call, which builds the scattering function from
    // it.
    return make_bsdf<glossy_diffuse_bsdf_t>(context, hit, lobe);
}

QUORVEL_NODE_CLASS(node_class_of<glossy_diffuse_t>());

} // namespace quorvel
