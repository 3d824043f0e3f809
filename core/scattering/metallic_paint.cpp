// MetallicPaintScattering: class data, plugs and the plain or glitter paint of a hit.
#include "core/scattering/metallic_paint.h"

namespace quorvel {

// Publishes the node's plugs, keeps the spectra connected to its two colours and builds the BSDF
// of a hit from them. cache_source fills the pointers that create_bsdf later evaluates at the hit.
// create_bsdf then chooses by the clamped glitter between a composite of two lobes, base and coat,
// and one of three with flakes added. Both composites use the same base, coat and index ratio.
const node_class_data_t& metallic_paint_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::MetallicPaintScattering,
        node_class_info(clsids::MetallicPaintScattering, scattering_node_interfaces()),
        "A BSDF simulating a metallic paint, such as car paint.",
        {"http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            scaled_spectrum_plug(shade_plug, "shade color", 0.4f, scattering_plug_info("Reflectance", "Paint color.")),
            scaled_spectrum_plug(glitter_plug, "glitter color", 0.0f,
                                 scattering_plug_info("Glitter Color", "Color of the sparks.")),
            label_plug_declaration(label_plug),
        }});
    return data;
}

void metallic_paint_imp_t::cache_source(std::int32_t index)
{
    // The label plug has no pointer to keep: its index falls through, and create_bsdf reads the
    // text through label().
    if (index == shade_plug)
        shade_ = source_as<i_surface_spectrum_t>(index);
    else if (index == glitter_plug)
        glitter_ = source_as<i_surface_spectrum_t>(index);
}

bsdf_t* metallic_paint_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    // The clamp has to come before the black test: a glitter of -1 ends at 0 and gives plain
    // paint, while NaN ends at 1 and gives full flakes.
    const spectral_value_t glitter = lane_clamp_nan_high(evaluate_colour(glitter_, hit, context), 0.0f, 1.0f);
    const spectral_value_t shade = lane_clamp_nan_high(evaluate_colour(shade_, hit, context), 0.0f, 1.0f);
    const spectral_value_t ratio(coat_ratio);

    // the base carries the label in both variants, so that labelled paint is found without glitter too
    paint_base_lobe_t base;
    base.flags = lambertian_t::default_flags;
    base.label = label();
    base.inner.flags = lambertian_t::default_flags;
    base.inner.label = label();
    base.inner.reflectance = shade;
    base.fresnel.eta = ratio;
    base.tint = spectral_value_t(1.0f);

    clear_coat_lobe_t coat;
    coat.flags = clear_coat_lobe_t::default_flags;
    // Full reflectance leaves the Fresnel term alone to scale the coat, about 0.0278 at normal
    // incidence. No label is set, so a search by label finds the paint but not its coat.
    coat.reflectance = spectral_value_t(1.0f);
    coat.fresnel.eta = ratio;

    // Stays true only if each lane is exactly 0, so a glitter of 1e-6 already brings in the flakes
    // lobe.
    bool black = true;
    for (int i = 0; i < lanes; ++i)
        black &= glitter.lane[i] == 0.0f;
    if (black)
        return make_bsdf<plain_paint_bsdf_t>(context, hit, base, coat);

    paint_flakes_lobe_t flakes;
    flakes.flags = lobe_flags::reflection | lobe_flags::glossy;
    flakes.label = label();
    flakes.inner.flags = flakes.flags;
    flakes.inner.label = label();
    flakes.inner.reflectance = glitter;
    flakes.inner.fresnel.n = spectral_value_t(0.62f);
    flakes.inner.fresnel.k = spectral_value_t(4.8f);
    flakes.inner.distribution.exponent = 1.0f;
    // Same ratio as base and coat, so the flakes lie under the same clear layer; a change to one
    // of the three must reach the others.
    flakes.fresnel.eta = ratio;
    flakes.tint = spectral_value_t(1.0f);
    return make_bsdf<glitter_paint_bsdf_t>(context, hit, base, coat, flakes);
}

QUORVEL_NODE_CLASS(node_class_of<metallic_paint_t>());

} // namespace quorvel
