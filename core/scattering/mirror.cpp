// MirrorScattering: class data, plugs and the mirror scattering function of a hit.
#include "core/scattering/mirror.h"

namespace quorvel {

// Builds the mirror node from a static description and turns its one colour input into a
// single-lobe scattering function for each hit. The reflectance source is cached by plug index,
// and create_bsdf evaluates that cached pointer at the hit. The description is a function-local
// static, so it is constructed on the first call and shared afterwards.
const node_class_data_t& mirror_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::MirrorScattering,
        node_class_info(clsids::MirrorScattering, scattering_node_interfaces()),
        "A BSDF simulating perfectly mirror-like reflection.",
        {"http://en.wikipedia.org/wiki/Specular_reflection",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", {0.999f, 0.999f, 0.999f},
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            label_plug_declaration(label_plug),
        }});
    return data;
}

void mirror_imp_t::cache_source(std::int32_t index)
{
    // Other indices, the label plug's among them, fall through; create_bsdf gets the label from
    // label().
    if (index == reflectance_plug)
        reflectance_ = source_as<i_surface_spectrum_t>(index);
}

bsdf_t* mirror_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    simple_specular_reflection_t lobe;
    lobe.flags = simple_specular_reflection_t::default_flags;
    lobe.label = label();
    // The colour goes through finite_lanes before it enters the lobe.
    lobe.reflectance = finite_lanes(evaluate_colour(reflectance_, hit, context));
    return make_bsdf<single_bsdf<simple_specular_reflection_t>>(context, hit, lobe);
}

QUORVEL_NODE_CLASS(node_class_of<mirror_t>());

} // namespace quorvel
