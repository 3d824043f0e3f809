// DielectricMedium-Deprecated: class data and registration.
#include "core/media/dielectric_medium2.h"

#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/float.h"
#include "core/values/rgb_color.h"

namespace quorvel {

// Describes and registers the deprecated class, which takes its evaluation from absorbing_medium_t
// and supplies its own plug data. Plug 0 keeps the shared index attenuation_plug but is named
// "transmission", the name the class declares for it.
const node_class_data_t& dielectric_medium2_imp_t::class_data()
{
    const auto desc_only = [](const char* desc) { return iface::any_map{{"desc", std::string(desc)}}; };
    // White is the clear default here, where the current class uses black: transmission 1 becomes
    // absorption 1 - 1 = 0. Precedence defaults to 1, not 10, so changing it would alter nodes
    // that rely on the default.
    static const node_class_data_t data(node_class_description_t{
        clsids::DielectricMedium_Deprecated,
        node_class_info(clsids::DielectricMedium_Deprecated, answered_interfaces()),
        "Implements a dielectric medium, such as water, glass, etc.",
        {"http://en.wikipedia.org/wiki/Dielectric"},
        {
            {attenuation_plug, "transmission", {iids::i_spectrum_t}, false,
             rgb_spectrum_t::default_source(sml::float3{1.0f, 1.0f, 1.0f}),
             desc_only("How much light is transmitted versus absorbed while traveling through the medium.")},
            {eta_plug, "eta", {iids::i_spectrum_t}, false, float_t::default_source(1.5f),
             desc_only("Index of refraction of the medium.")},
            {precedence_plug, "precedence", {iids::i_int_t}, false, int_t::default_source(1),
             desc_only("Medium precedence, when multiple media are nested one inside the other. The medium with "
                       "highest precedence is considered the current medium.")},
        }});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<dielectric_medium2_t>());

} // namespace quorvel
