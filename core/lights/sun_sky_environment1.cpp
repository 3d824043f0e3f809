// The deprecated SunSkyEnvironment: class data and registration.
#include "core/lights/sun_sky_environment1.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/lights/sun_sky_environment.h"

namespace quorvel {

// Describes the deprecated class through the shared plug list, passing true to select its cone
// slider, and registers it under its own class id.
const node_class_data_t& sun_sky_environment1_imp_t::class_data()
{
    // Built once, on the first call; later calls return the same object.
    static const node_class_data_t data(node_class_description_t{
        clsids::SunSkyEnvironment1,
        node_class_info(clsids::SunSkyEnvironment1, listed_interfaces()),
        "Environment emission that illiminates the scene with the physically correct spectral radiance coming from "
        "the sun and sky.",
        {"http://en.wikipedia.org/wiki/Diffuse_sky_radiation"},
        sun_sky_plugs(true)});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<sun_sky_environment1_t>());

} // namespace quorvel
