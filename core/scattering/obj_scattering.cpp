// ObjScattering: class data, plugs and the three-lobe scattering function of a hit.
#include "core/scattering/obj_scattering.h"

#include <cmath>

#include "core/values/float.h"

namespace quorvel {

namespace {
// Builds a surface function from three lobes that share one opacity: a diffuse and a glossy lobe
// scaled by it, and a straight pass-through lobe scaled by what is left. cache_source keeps typed
// pointers to the sources of the colour and number plugs, create_bsdf evaluates them at the hit
// and fills the lobes, and may_pass_straight answers from the opaqueness source alone, without a
// hit. The pointers have to be cached before the other two are called, and the number defaults
// repeated in create_bsdf agree with those declared for the plugs.
const sml::float3 white{1.0f, 1.0f, 1.0f};
} // namespace

const node_class_data_t& obj_imp_t::class_data()
{
    // declared in the order the editors list them, stored by index
    static const node_class_data_t data(node_class_description_t{
        api::clsids::ObjScattering,
        node_class_info(api::clsids::ObjScattering, scattering_node_interfaces()),
        "A general purpose BSDF that can be used to simulate a multitude of differet materials.",
        {"http://en.wikipedia.org/wiki/Lambertian_reflectance",
         "http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            numeric_plug(opaqueness_plug, "opaqueness", 1.0f,
                         scattering_slider_info("Opacity", "How much the material is see-through.", "linear", 0.0f, 1.0f,
                                          0.0f, 1.0f)),
            spectrum_plug(transparent_color_plug, "transparent color", white,
                          scattering_plug_info("Transparent Color", "The see-through color.")),
            spectrum_plug(diffuse_plug, "diffuse", white, scattering_plug_info("Diffuse Color", "Amount of diffuse reflection.")),
            spectrum_plug(specular_plug, "specular", white,
                          scattering_plug_info("Specular Color", "Amough of specular reflection.")),
            numeric_plug(shininess_plug, "shininess", 10.0f,
                         scattering_slider_info("Shininess", "The size of specular highlights.", "log", 1.0f, 20000.0f, 1.0f,
                                          10000.0f)),
            label_plug_declaration(label_plug),
        }});
    return data;
}

// The pointers are borrowed, so they are good only while the source is alive; calling this again
// for an index replaces that one pointer. The label plug falls to the default branch, as
// create_bsdf gets it through label().
void obj_imp_t::cache_source(std::int32_t index)
{
    switch (index) {
    case diffuse_plug:
        diffuse_ = source_as<i_surface_spectrum_t>(index);
        break;
    case specular_plug:
        specular_ = source_as<i_surface_spectrum_t>(index);
        break;
    case shininess_plug:
        shininess_ = source_as<i_surface_numeric_t>(index);
        break;
    case opaqueness_plug:
        opaqueness_ = source_as<i_surface_numeric_t>(index);
        break;
    case transparent_color_plug:
        transparent_color_ = source_as<i_surface_spectrum_t>(index);
        break;
    default:
        break;
    }
}

bsdf_t* obj_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    // the inputs first, then the storage; the clamps take NaN to their upper bound
    const float opacity = clamp_nan_high(evaluate_number(opaqueness_, hit, context, 1.0f), 0.0f, 1.0f);
    // the transparent colour is not clamped (it may amplify); only what is not a number is dropped
    const spectral_value_t transparent = finite_lanes(evaluate_colour(transparent_color_, hit, context));

    lambertian_t diffuse;
    diffuse.flags = lambertian_t::default_flags;
    diffuse.label = label();
    // Opacity scales the colour before the clamp: a channel of 3 at opacity 0.5 becomes 1.5 and
    // then 1.
    diffuse.reflectance = lane_clamp_nan_high(opacity * evaluate_colour(diffuse_, hit, context), 0.0f, 1.0f);

    obj_glossy_lobe_t glossy;
    glossy.flags = obj_glossy_lobe_t::default_flags;
    glossy.label = label();
    glossy.reflectance = lane_clamp_nan_high(opacity * evaluate_colour(specular_, hit, context), 0.0f, 1.0f);
    glossy.distribution.exponent =
        clamp_nan_high(evaluate_number(shininess_, hit, context, 10.0f), min_exponent, max_exponent);

    straight_transmission_t through;
    through.flags = straight_transmission_t::default_flags;
    through.label = label();
    // At opacity 0.25 this lobe keeps 0.75 of the transparent colour; at 1 it is black.
    through.transmittance = std::fmax(0.0f, 1.0f - opacity) * transparent;

    return make_bsdf<obj_bsdf_t>(context, hit, diffuse, glossy, through);
}

bool obj_imp_t::may_pass_straight() const
{
    // No source counts as opaque, in line with the fallback of 1 in create_bsdf.
    if (!opaqueness_)
        return false;
    // a Float reads as its value where finite and 0 elsewhere, at every hit
    const auto* constant = dynamic_cast<const float_imp_t*>(opaqueness_);
    // Another kind of source may vary from hit to hit, so the answer has to be the cautious one.
    if (!constant)
        return true;
    const float opacity = constant->value();
    // A non-finite constant reads as opacity 0, hence true: 2 gives false, while 0.99 and NaN give
    // true.
    return !(std::isfinite(opacity) && opacity >= 1.0f);
}

QUORVEL_NODE_CLASS(node_class_of<obj_t>());

} // namespace quorvel
