// UniformAreaEmission: class data, the cached intensity and its two readings.
#include "core/lights/uniform_area_emission.h"

#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/lights/light_bsdf.h"
#include "core/values/rgb_color.h"

namespace quorvel {

// Describes the node class with its single intensity plug and turns the connected spectrum into
// emitted light and power. When the plug changes, `on_plug_update` caches two interfaces of the
// same source: one is read at a path's wavelengths by `eval_emission`, the other on the quadrature
// by `emitted_power`. Until then both are null and the node emits nothing. The class data is built
// once, on the first call.
const node_class_data_t& uniform_area_emission_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::UniformAreaEmission,
        node_class_info(clsids::UniformAreaEmission, answered_interfaces()),
        "Uniform area emission. This node emits light uniformly on every point on the surface. It can be used to "
        "make emissive materials.",
        {},
        {plug_declaration_t{intensity_plug,
                            "intensity",
                            {iids::i_spectrum_t, iids::i_pspectrum_t},
                            false,
                            rgb_spectrum_t::default_source(sml::float3{1.0f, 1.0f, 1.0f}),
                            iface::any_map{{"desc", std::string("The emissive power.")},
                                           {"ui-name", std::string("Intensity")},
                                           {"slider_scale", std::string("log")},
                                           {"min", 1e-9f},
                                           {"max", 1e15f},
                                           {"slider_min", 1e-5f},
                                           {"slider_max", 1e9f}}}}});
    return data;
}

spectral_value_t& uniform_area_emission_imp_t::eval_emission(spectral_value_t& out, const surface_hit_t&,
                                                             render_context_t& context) const
{
    // Without a source every lane is 0. Otherwise `emitted_light` bounds the result: an intensity
    // of 2 stays 2, -3 becomes 0 and 3e38 becomes 1e30.
    return out = intensity_ ? emitted_light(intensity_->evaluate_illuminant(context)) : spectral_value_t(0.0f);
}

float uniform_area_emission_imp_t::emitted_power(const wavelength_quadrature_t& quadrature) const
{
    if (!intensity_quadrature_)
        return 0.0f;
    return emitted_power_value(spectral_luminance(intensity_quadrature_->evaluate_illuminant(quadrature), quadrature));
}

void uniform_area_emission_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    if (plug->index() != intensity_plug)
        return;
    // Both pointers are replaced together, so radiance and power describe the same spectrum. They
    // are raw pointers that this class never releases.
    intensity_ = source_as<i_spectrum_t>(intensity_plug);
    intensity_quadrature_ = source_as<i_pspectrum_t>(intensity_plug);
}

QUORVEL_NODE_CLASS(node_class_of<uniform_area_emission_t>());

} // namespace quorvel
