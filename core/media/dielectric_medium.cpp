// DielectricMedium: class data and registration.
#include "core/media/dielectric_medium.h"

#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/media/medium_plugs.h"
#include "core/values/float.h"
#include "core/values/rgb_color.h"

namespace quorvel {

// Describes the current class to the node framework and registers it. Each plug row carries the
// enum index that absorbing_medium_t::on_plug_update switches on, so rows and enum must change
// together.
const node_class_data_t& dielectric_medium_imp_t::class_data()
{
    // Built on the first call and shared by later ones. The defaults make a new node clear:
    // absorption 0 takes the early return of 1 in transmittance, and the Float 1.5 serves as a
    // spectrum for eta. Precedence 10 replaces the member's initial 1 at the first update.
    static const node_class_data_t data(node_class_description_t{
        clsids::DielectricMedium,
        node_class_info(clsids::DielectricMedium, answered_interfaces()),
        "Implements a dielectric medium, such as water, glass, etc.",
        {"http://en.wikipedia.org/wiki/Dielectric"},
        {
            {attenuation_plug, "absorption", {iids::i_spectrum_t}, false,
             rgb_spectrum_t::default_source(sml::float3{0.0f, 0.0f, 0.0f}),
             iface::any_map{{"ui-name", std::string("Absorption")},
                            {"desc", std::string("How much light absorbed while traveling through the medium. For "
                                                 "physically correct results, absorption units must be m^-1.")},
                            {"slider_scale", std::string("log")},
                            {"min", 1e-7f},
                            {"max", 1e9f},
                            {"slider_min", 1e-5f},
                            {"slider_max", 10000.0f}}},
            {eta_plug, "eta", {iids::i_spectrum_t}, false, float_t::default_source(1.5f),
             medium_plug_info("Index", "Index of refraction of the medium.")},
            {precedence_plug, "precedence", {iids::i_int_t}, false, int_t::default_source(10), precedence_plug_info()},
        }});
    return data;
}

// Registers the outer node object, not the inner dielectric_medium_imp_t that holds the behaviour.
QUORVEL_NODE_CLASS(node_class_of<dielectric_medium_t>());

} // namespace quorvel
