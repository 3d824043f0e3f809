// MetalScattering: class data, plugs and the smooth or rough conductor of a hit.
#include "core/scattering/metal.h"

namespace quorvel {

// Describes the metal node's five plugs, remembers the sources connected to them and turns a hit
// into a mirror or a rough conductor. The class data is built once, on the first call.
// `cache_source` keeps typed pointers for the plugs that vary over the surface, and `create_bsdf`
// reads them at each hit without changing the node. The evaluated numbers go into a lobe, which is
// wrapped as a scattering function in the context's pool.
const node_class_data_t& metal_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::MetalScattering,
        node_class_info(clsids::MetalScattering, scattering_node_interfaces()),
        "A BSDF simulating metal surfaces, modeling a Fresnel conductor.",
        {"http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", {1.0f, 1.0f, 1.0f},
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            spectrum_plug(refraction_plug, "refraction", {0.62f, 0.62f, 0.62f},
                          scattering_slider_info("Refraction", "The refraction coefficient(n) of the conductor.", "log",
                                                 0.0f, 1000.0f, 0.0f, 10.0f)),
            spectrum_plug(absorption_plug, "absorption", {4.8f, 4.8f, 4.8f},
                          scattering_slider_info("Absorption", "The absorption coefficient(k) of the conductor.",
                                                 "log", 0.0f, 1000.0f, 0.0f, 10.0f)),
            numeric_plug(roughness_plug, "roughness", 0.01f,
                         scattering_slider_info("Roughness", "Roughness of the surface.", "log", 0.0f, 1.0f, 0.0f,
                                                1.0f)),
            label_plug_declaration(label_plug),
        }});
    return data;
}

void metal_imp_t::cache_source(std::int32_t index)
{
    // The label plug falls to the default because no pointer is kept for it; `create_bsdf` takes
    // the label from `label()`.
    switch (index) {
    case reflectance_plug:
        reflectance_ = source_as<i_surface_spectrum_t>(index);
        break;
    case refraction_plug:
        refraction_ = source_as<i_surface_spectrum_t>(index);
        break;
    case absorption_plug:
        absorption_ = source_as<i_surface_spectrum_t>(index);
        break;
    case roughness_plug:
        roughness_ = source_as<i_surface_numeric_t>(index);
        break;
    default:
        break;
    }
}

bsdf_t* metal_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    // a negative roughness or NaN ends at 0, the mirror
    const float x = evaluate_number(roughness_, hit, context, 0.01f);
    // Roughness above 1 is allowed: 5 stays 5, while 1e30 comes down to 1e4.
    const float roughness = clamp_nan_low(x, 0.0f, largest_roughness);
    // the reflectance is not clamped (it may amplify); only what is not a number is dropped
    const spectral_value_t r = finite_lanes(evaluate_colour(reflectance_, hit, context));
    fresnel_conductor_t fresnel;
    fresnel.n = conductor_coefficient(evaluate_colour(refraction_, hit, context));
    fresnel.k = conductor_coefficient(evaluate_colour(absorption_, hit, context));
    // The comparison is strict: 9.9e-7 makes the mirror, 1e-6 already the rough lobe. The clamp
    // has removed NaN by now, so falling through means a real roughness of at least 1e-6.
    if (roughness < smooth_roughness) {
        metal_mirror_lobe_t lobe;
        lobe.flags = metal_mirror_lobe_t::default_flags;
        lobe.label = label();
        lobe.reflectance = r;
        lobe.fresnel = fresnel;
        return make_bsdf<metal_mirror_bsdf_t>(context, hit, lobe);
    }
    metal_rough_lobe_t lobe;
    lobe.flags = metal_rough_lobe_t::default_flags;
    lobe.label = label();
    lobe.reflectance = r;
    lobe.fresnel = fresnel;
    lobe.distribution.roughness = roughness;
    // Either branch returns null when the context has no pool or the pool yields no memory.
    return make_bsdf<metal_rough_bsdf_t>(context, hit, lobe);
}

QUORVEL_NODE_CLASS(node_class_of<metal_t>());

} // namespace quorvel
