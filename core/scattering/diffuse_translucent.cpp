// DiffuseTranslucentScattering: class data, plugs and the two-lobe scattering function of a hit.
#include "core/scattering/diffuse_translucent.h"

namespace quorvel {

namespace {
const sml::float3 white{1.0f, 1.0f, 1.0f};
} // namespace

const node_class_data_t& diffuse_translucent_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::DiffuseTranslucentScattering,
        node_class_info(clsids::DiffuseTranslucentScattering, scattering_node_interfaces()),
        "A BSDF that reflects and transmits light in a perfectly diffuse manner.",
        {"http://en.wikipedia.org/wiki/Lambertian_reflectance",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", white,
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            spectrum_plug(transmittance_plug, "transmittance", white,
                          scattering_plug_info("Transmittance", "How much light is transmitted.")),
            label_plug_declaration(label_plug),
        }});
    return data;
}

void diffuse_translucent_imp_t::cache_source(std::int32_t index)
{
    if (index == reflectance_plug)
        reflectance_ = source_as<i_surface_spectrum_t>(index);
    else if (index == transmittance_plug)
        transmittance_ = source_as<i_surface_spectrum_t>(index);
}

bsdf_t* diffuse_translucent_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    // a NaN reflectance lane counts as 1; the transmittance is cut to what the reflectance leaves, and
    // (unlike the reflectance) to 0 from below, a NaN lane giving 0, so no lane scatters a negative or
    // undefined amount
    const spectral_value_t r = lane_clamp_nan_high(evaluate_colour(reflectance_, hit, context), 0.0f, 1.0f);
    const spectral_value_t t0 = evaluate_colour(transmittance_, hit, context);
    spectral_value_t t;
    for (int i = 0; i < lanes; ++i) {
        const float rest = 1.0f - r.lane[i];
        t.lane[i] = t0.lane[i] > 0.0f ? (t0.lane[i] < rest ? t0.lane[i] : rest) : 0.0f;
    }

    lambertian_t reflection;
    reflection.flags = lambertian_t::default_flags;
    reflection.label = label();
    reflection.reflectance = r;
    brdf_to_btdf<lambertian_t> transmission;
    transmission.flags = lobe_flags::transmission | lobe_flags::diffuse;
    transmission.label = label();
    transmission.brdf = reflection;
    transmission.brdf.reflectance = t;
    return make_bsdf<diffuse_translucent_bsdf_t>(context, hit, reflection, transmission);
}

QUORVEL_NODE_CLASS(node_class_of<diffuse_translucent_t>());

} // namespace quorvel
