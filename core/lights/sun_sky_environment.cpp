// SunSkyEnvironment: class data, its nine plugs and registration.
#include "core/lights/sun_sky_environment.h"

#include <string>

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/lights/sun_plugs.h"
#include "core/values/float.h"

namespace quorvel {

// Describes the current sun-sky node class and hands that description to the class registration at
// the end. The plug list is shared with the deprecated class, and its one flag goes no further
// than the cone angle's slider. Each entry carries an index from sun_sky_light_t, the same index
// that set_source() later switches on to cache the plug's source, so the two have to change
// together.
std::vector<plug_declaration_t> sun_sky_plugs(bool deprecated_slider)
{
    using light = sun_sky_light_t;
    // The entries follow plug_index_t from scale_plug (0) to label_plug_index (8). A new plug
    // needs an enumerator before plug_count and a case in set_source(), whose default branch
    // ignores unknown indices. sky_theta_max is in degrees: rebuild() converts it to radians and
    // uses the same 180 when no source is cached.
    return {sun_spectrum_plug(light::scale_plug, "scale", "Scale", "Overall scale factor for the illumination power.",
                              1e-7f, 10000.0f, 1e-5f, 1000.0f),
            sun_direction_plug(light::sun_direction_plug_index),
            turbidity_plug(light::turbidity_plug_index),
            sun_cone_angle_plug(light::cone_plug, deprecated_slider),
            sun_spectrum_plug(light::sun_scale_plug, "sun_scale", "Sun Scale",
                              "Scale factor for the sun illumination power.", 0.0f, 100.0f, 0.0f, 10.0f),
            sun_spectrum_plug(light::sky_scale_plug, "sky_scale", "Sky Scale",
                              "Scale factor for the sky illumination power.", 0.0f, 100.0f, 0.0f, 10.0f),
            plug_declaration_t{light::theta_max_plug,
                               "sky_theta_max",
                               {iids::i_float_t},
                               false,
                               float_t::default_source(180.0f),
                               iface::any_map{{"desc", std::string("The maximum angle under the horizon that the sky "
                                                                   "is simulated. Smaller values give faster "
                                                                   "convergence.")},
                                              {"ui-name", std::string("Sun Theta Max")},
                                              {"widget_type", std::string("edit+slider")},
                                              {"slider_scale", std::string("linear")},
                                              {"min", 5.0f},
                                              {"max", 180.0f},
                                              {"slider_min", 5.0f},
                                              {"slider_max", 180.0f}}},
            environment_transform_plug(light::transform_plug),
            label_plug(light::label_plug_index)};
}

const node_class_data_t& sun_sky_environment_imp_t::class_data()
{
    // The local static is built on the first call, once even when several threads arrive together,
    // so the returned reference stays good for later callers.
    static const node_class_data_t data(node_class_description_t{
        api::clsids::SunSkyEnvironment,
        node_class_info(api::clsids::SunSkyEnvironment, listed_interfaces()),
        "Environment emission that illiminates the scene with the physically correct spectral radiance coming from "
        "the sun and sky.",
        {"http://en.wikipedia.org/wiki/Diffuse_sky_radiation"},
        sun_sky_plugs(false)});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<sun_sky_environment_t>());

} // namespace quorvel
