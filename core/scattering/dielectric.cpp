// DielectricScattering: class data, plugs, the media on both sides and the two-lobe function of a hit.
#include "core/scattering/dielectric.h"

#include "core/media/medium.h"

namespace quorvel {

namespace {
const sml::float3 white{1.0f, 1.0f, 1.0f};
} // namespace

i_medium_t* other_side_medium(const medium_sides_t& top, i_medium_t* enclosed)
{
    // A surface that encloses nothing has the same medium on both sides, so the ratio of indices
    // comes out as about 1.
    if (!enclosed)
        return top.current;
    if (enclosed == top.current)
        return top.below;
    // With no current medium there is nothing to outrank, so the enclosed one is entered whatever
    // its precedence. On equal precedence the path stays where it is.
    if (!top.current || enclosed->get_precedence() > top.precedence)
        return enclosed;
    return top.current;
}

spectral_value_t medium_index(const i_medium_t* medium, const render_context_t& context)
{
    if (!medium)
        return spectral_value_t(1.0f);
    spectral_value_t n = medium->index_of_refraction(context);
    // Both comparisons are false for NaN, and the second also turns away infinity. Each lane is
    // judged alone, so one bad wavelength does not disturb the others.
    for (int i = 0; i < lanes; ++i)
        n.lane[i] = n.lane[i] > 0.0f && n.lane[i] <= FLT_MAX ? n.lane[i] : 1.0f;
    return n;
}

const node_class_data_t& dielectric_imp_t::class_data()
{
    // A function-local static: it is built on the first call and shared by every later one.
    static const node_class_data_t data(node_class_description_t{
        clsids::DielectricScattering,
        node_class_info(clsids::DielectricScattering, scattering_node_interfaces()),
        "A BSDF simulating the scattering of a dielectric material, such as glass, water, etc.",
        {"http://en.wikipedia.org/wiki/Dielectric",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", white,
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            spectrum_plug(transmittance_plug, "transmittance", white,
                          scattering_plug_info("Transmittance", "How much light is transmitted.")),
            numeric_plug(roughness_plug, "roughness", 0.0f,
                         scattering_slider_info("Roughness", "Surface roughness.", "log", 0.0f, 1.0f, 0.0f, 1.0f)),
            label_plug_declaration(label_plug),
        }});
    return data;
}

// Keeps a typed pointer per input, so that create_bsdf need not look the sources up at each hit.
// The label plug has no branch here.
void dielectric_imp_t::cache_source(std::int32_t index)
{
    if (index == reflectance_plug)
        reflectance_ = source_as<i_surface_spectrum_t>(index);
    else if (index == transmittance_plug)
        transmittance_ = source_as<i_surface_spectrum_t>(index);
    else if (index == roughness_plug)
        roughness_ = source_as<i_surface_numeric_t>(index);
}

bsdf_t* dielectric_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    const medium_sides_t top = current_medium_sides(context.medium_stack);
    i_medium_t* enclosed = nullptr;
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (hit.shading && hit.face_group >= 0 && static_cast<std::size_t>(hit.face_group) < hit.shading->face_groups.size())
        enclosed = hit.shading->face_groups[static_cast<std::size_t>(hit.face_group)].medium;
    const spectral_value_t near = medium_index(top.current, context);
    const spectral_value_t far = medium_index(other_side_medium(top, enclosed), context);
    // Near index over far index: about 1 / 1.5 = 0.67 on entering glass from vacuum and 1.5 on
    // leaving it. medium_index keeps every lane positive and finite, so the reciprocal is never
    // taken of 0.
    const spectral_value_t eta = near * approx_reciprocal(far);
    const float roughness = evaluate_number(roughness_, hit, context, 0.0f);
    // the tints are used as they come, only what is not a number dropped
    const spectral_value_t r = finite_lanes(evaluate_colour(reflectance_, hit, context));
    const spectral_value_t t = finite_lanes(evaluate_colour(transmittance_, hit, context));

    // The exponent is the reciprocal of the roughness, 10 for a roughness of 0.1. This threshold
    // holds it to about a million; below that the surface counts as perfectly smooth. A NaN
    // roughness fails the comparison and is smooth too.
    if (roughness > 1e-6f) {
        microfacet_reflection<fresnel_dielectric_t, power_cosine_distribution_t> reflection;
        reflection.flags = 17;
        reflection.label = label();
        reflection.reflectance = r;
        reflection.fresnel.eta = eta;
        // an infinite roughness is a flat distribution, not NaN
        reflection.distribution.exponent = approx_reciprocal(std::fmin(roughness, 1e30f));
        microfacet_transmission<fresnel_dielectric_t, power_cosine_distribution_t> transmission;
        transmission.flags = 18;
        transmission.label = label();
        transmission.transmittance = t;
        transmission.fresnel.eta = eta;
        // Both lobes share one distribution, so reflection and transmission see the same
        // roughness.
        transmission.distribution = reflection.distribution;
        return make_bsdf<rough_dielectric_bsdf_t>(context, hit, reflection, transmission);
    }
    specular_reflection<fresnel_dielectric_t> reflection;
    reflection.flags = 33;
    reflection.label = label();
    reflection.reflectance = r;
    reflection.fresnel.eta = eta;
    specular_transmission<fresnel_dielectric_t> transmission;
    transmission.flags = 34;
    transmission.label = label();
    transmission.transmittance = t;
    transmission.fresnel.eta = eta;
    // Reflection goes first, so the object's own flags are 33 here and 17 in the rough case. Both
    // lobes carry the same eta, which keeps their Fresnel terms matched.
    return make_bsdf<smooth_dielectric_bsdf_t>(context, hit, reflection, transmission);
}

QUORVEL_NODE_CLASS(node_class_of<dielectric_t>());

} // namespace quorvel
