// DiffuseScattering: class data, plugs and the Lambertian scattering function of a hit.
#include "core/scattering/diffuse.h"

namespace quorvel {

const node_class_data_t& matte_imp_t::class_data()
{
    // The static is built on the first call and shared by all later ones, so the returned
    // reference stays valid.
    static const node_class_data_t data(node_class_description_t{
        clsids::DiffuseScattering,
        node_class_info(clsids::DiffuseScattering, scattering_node_interfaces()),
        "A BSDF that reflects light in a perfectly diffuse manner, such as in matte paints.",
        {"http://en.wikipedia.org/wiki/Lambertian_reflectance",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", {1.0f, 1.0f, 1.0f},
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            label_plug_declaration(label_plug),
        }});
    return data;
}

// Keeps the typed source of the reflectance plug so that a hit need not look it up. The label plug
// has nothing to cache here and is ignored; its value is read through label().
void matte_imp_t::cache_source(std::int32_t index)
{
    if (index == reflectance_plug)
        reflectance_ = source_as<i_surface_spectrum_t>(index);
}

// The lobe is filled anew for each hit, since the colour may vary over the surface. A reflectance
// lane of NaN or infinity becomes 0, while 1.5 stays 1.5.
bsdf_t* matte_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    lambertian_t lobe;
    lobe.flags = lambertian_t::default_flags;
    lobe.label = label();
    // not clamped; only what is not a number is dropped
    lobe.reflectance = finite_lanes(evaluate_colour(reflectance_, hit, context));
    return make_bsdf<single_bsdf<lambertian_t>>(context, hit, lobe);
}

QUORVEL_NODE_CLASS(node_class_of<matte_t>());

} // namespace quorvel
