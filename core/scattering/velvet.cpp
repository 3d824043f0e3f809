// VelvetScattering: class data, plugs and the two velvet lobes of a hit.
#include "core/scattering/velvet.h"

namespace quorvel {

namespace {
// A negative exponent would make 0^e infinite; it counts as 0, and so does NaN.
float exponent_of(float e) { return clamp_nan_low(e, 0.0f, FLT_MAX); }
} // namespace

// Declares the plugs once, on the first call, under the indices that cache_source switches on. The
// defaults 0.5 and 10 are repeated as fallbacks in create_bsdf and must agree with it. The slider
// ranges do not protect the lobes: a value of -1 can still arrive from a source, which is why the
// exponents are clamped there.
const node_class_data_t& velvet_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::VelvetScattering,
        node_class_info(clsids::VelvetScattering, scattering_node_interfaces()),
        "A BSDF simulating the scattering of velvet materials.",
        {"http://en.wikipedia.org/wiki/Bidirectional_scattering_distribution_function",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {
            spectrum_plug(reflectance_plug, "reflectance", {0.4f, 0.0f, 0.0f},
                          scattering_plug_info("Reflectance", "How much light is reflected.")),
            numeric_plug(back_scattering_plug, "back_scattering", 0.5f,
                         scattering_slider_info("Back Scattering", "Amount of back scattering.", "log", 0.0f, 1000.0f,
                                                0.0f, 1000.0f)),
            spectrum_plug(horizon_color_plug, "horizon_scattering_color", {0.75f, 0.1f, 0.1f},
                          scattering_plug_info("Horizontal Scattering Color", "Color of the horizontal scattering.")),
            numeric_plug(horizon_falloff_plug, "horizon_scattering_falloff", 10.0f,
                         scattering_slider_info("Horizontal Scattering Falloff", "Falloff for horizontal scattering.",
                                                "log", 0.0f, 1000.0f, 0.0f, 1000.0f)),
            label_plug_declaration(label_plug),
        }});
    return data;
}

void velvet_imp_t::cache_source(std::int32_t index)
{
    // A plug without a case keeps its pointer at nullptr. The label needs none, since it is read
    // through label().
    switch (index) {
    case reflectance_plug:
        reflectance_ = source_as<i_surface_spectrum_t>(index);
        break;
    case back_scattering_plug:
        back_scattering_ = source_as<i_surface_numeric_t>(index);
        break;
    case horizon_color_plug:
        horizon_color_ = source_as<i_surface_spectrum_t>(index);
        break;
    case horizon_falloff_plug:
        horizon_falloff_ = source_as<i_surface_numeric_t>(index);
        break;
    default:
        break;
    }
}

// Evaluates the cached sources at the hit and copies the results into two independent lobes, each
// with its own colour and exponent and both with the node's label.
bsdf_t* velvet_imp_t::create_bsdf(const ray_t&, const surface_hit_t& hit, render_context_t& context) const
{
    minnaert_t back;
    back.flags = minnaert_t::default_flags;
    back.label = label();
    // colours are not clamped (they may amplify); only what is not a number is dropped
    back.colour = finite_lanes(evaluate_colour(reflectance_, hit, context));
    // At 0 this lobe is a plain cosine; above 0 it weakens as the two directions part and is 0
    // once they are 90 degrees or more apart. Positive infinity ends at FLT_MAX.
    back.exponent = exponent_of(evaluate_number(back_scattering_, hit, context, 0.5f));

    velvety_t horizon;
    horizon.flags = velvety_t::default_flags;
    horizon.label = label();
    horizon.colour = finite_lanes(evaluate_colour(horizon_color_, hit, context));
    // The factor is (1 - c)^(exponent / 2), with c the cosine of the first direction. At the
    // default 10 it is 0 along the normal and about 0.90 at 1.55 radians.
    horizon.exponent = exponent_of(evaluate_number(horizon_falloff_, hit, context, 10.0f));
    // The lobes go in the order of velvet_bsdf_t, back scattering first.
    return make_bsdf<velvet_bsdf_t>(context, hit, back, horizon);
}

QUORVEL_NODE_CLASS(node_class_of<velvet_t>());

} // namespace quorvel
