// The sun and sun-sky environments' shared plug declarations.
#include "core/lights/sun_plugs.h"

#include <string>

#include "core/lights/environment.h"
#include "core/values/float.h"
#include "core/values/rgb_color.h"

namespace quorvel {

// Builds the plug declarations that more than one environment uses, so that names, defaults and
// ranges agree between them. The functions hold no state: a caller passes the index the plug has
// in its own enumeration and gets back a complete declaration with accepted interfaces, default
// source and user interface metadata. Text goes into the metadata map as std::string, so the map
// receives a string of its own instead of a pointer to the caller's characters.
plug_declaration_t sun_spectrum_plug(std::int32_t index, const char* name, const char* ui_name, const char* desc,
                                     float min, float max, float slider_min, float slider_max)
{
    // Two interfaces are accepted because the sun environment holds the same scale in two forms,
    // one as i_spectrum_t and one as i_pspectrum_t.
    return plug_declaration_t{index,
                              name,
                              {iids::i_spectrum_t, iids::i_pspectrum_t},
                              false,
                              rgb_spectrum_t::default_source(sml::float3{1.0f, 1.0f, 1.0f}),
                              iface::any_map{{"desc", std::string(desc)},
                                             {"ui-name", std::string(ui_name)},
                                             {"slider_scale", std::string("log")},
                                             {"min", min},
                                             {"max", max},
                                             {"slider_min", slider_min},
                                             {"slider_max", slider_max}}};
}

plug_declaration_t sun_direction_plug(std::int32_t index)
{
    // Any length will do, since set_sun normalises the value: (0, 2, 0) gives the same sun as the
    // default.
    return plug_declaration_t{index,
                              "sun_direction",
                              {iids::i_float3_t},
                              false,
                              float3_t::default_source(vector4_t{0.0f, 1.0f, 0.0f, 0.0f}),
                              iface::any_map{{"desc", std::string("Direction pointing toward the sun.")},
                                             {"ui-name", std::string("Sun Direction")},
                                             {"widget_type", std::string("hemi")}}};
}

plug_declaration_t turbidity_plug(std::int32_t index)
{
    // The range is metadata here; set_sun clamps the turbidity on its own, so a value set outside
    // the range is still handled.
    return plug_declaration_t{index,
                              "turbidity",
                              {iids::i_float_t},
                              false,
                              float_t::default_source(1.9f),
                              iface::any_map{{"desc", std::string("The hazyness of the atmosphere.")},
                                             {"ui-name", std::string("Turbidity")},
                                             {"widget_type", std::string("edit+slider")},
                                             {"slider_scale", std::string("log")},
                                             {"min", 1.9f},
                                             {"max", 10.0f},
                                             {"slider_min", 1.9f},
                                             {"slider_max", 10.0f}}};
}

plug_declaration_t sun_cone_angle_plug(std::int32_t index, bool deprecated_slider)
{
    iface::any_map info{{"desc", std::string("The spherical angle covered by the sun. Bigger angles make the sun "
                                             "bigger.")},
                        {"ui-name", std::string("Sun Cone Angle")},
                        {"widget_type", std::string("edit+slider")}};
    // Both branches fill the same five keys, so a key added to one belongs in the other too.
    if (deprecated_slider) {
        info["slider_scale"] = std::string("linear");
        info["min"] = 0.2f;
        info["max"] = 2.0f;
        info["slider_min"] = 0.2f;
        info["slider_max"] = 2.0f;
    } else {
        // On a log scale the step from 0.3 to 3 degrees takes as much slider travel as the step
        // from 3 to 30.
        info["slider_scale"] = std::string("log");
        info["min"] = 0.2f;
        info["max"] = 30.0f;
        info["slider_min"] = 0.1f;
        info["slider_max"] = 45.0f;
    }
    // set_sun uses the angle as the cone's half angle, so the default 0.3 gives a disc 0.6 degrees
    // across.
    return plug_declaration_t{index, "sun_cone_angle", {iids::i_float_t}, false, float_t::default_source(0.3f), info};
}

plug_declaration_t environment_transform_plug(std::int32_t index)
{
    // The default is passed as the function itself, uncalled, where the other plugs pass the
    // result of default_source for a fixed value.
    return plug_declaration_t{index,
                              "transform",
                              {iids::i_transform_t},
                              false,
                              make_default_environment_transform,
                              iface::any_map{{"desc", std::string("Environment transformation, to change orientation "
                                                                  "of the environment map.")},
                                             {"ui-name", std::string("Transform")}}};
}

} // namespace quorvel
