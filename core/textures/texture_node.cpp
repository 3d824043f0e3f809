// Plug information shared by the texture classes.
#include "core/textures/texture_node.h"

namespace quorvel {

// Texts are stored as std::string, so the map owns copies rather than the caller's pointers.
// `desc` must not be null; only `ui_name` may be.
iface::any_map texture_plug_info(const char* ui_name, const char* desc)
{
    iface::any_map info{{"desc", std::string(desc)}};
    if (ui_name)
        info.emplace("ui-name", std::string(ui_name));
    return info;
}

iface::any_map texture_slider_info(const char* ui_name, const char* desc, float min, float max, float slider_min,
                                   float slider_max)
{
    iface::any_map info = texture_plug_info(ui_name, desc);
    // The four limits go in as given, as floats, with no check that the slider's range lies within
    // min and max.
    info.emplace("widget_type", std::string("edit+slider"));
    info.emplace("slider_scale", std::string("linear"));
    info.emplace("min", min);
    info.emplace("max", max);
    info.emplace("slider_min", slider_min);
    info.emplace("slider_max", slider_max);
    return info;
}

} // namespace quorvel
