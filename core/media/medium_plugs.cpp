// Shared plug information and default sources of the medium classes.
#include "core/media/medium_plugs.h"

#include <string>

#include "core/media/isotropic_phase_function.h"

namespace quorvel {

// Both pointers must be non-null, because each text is copied into a std::string; the map keeps no
// pointer to the caller's characters.
iface::any_map medium_plug_info(const char* ui_name, const char* desc)
{
    return iface::any_map{{"ui-name", std::string(ui_name)}, {"desc", std::string(desc)}};
}

iface::any_map precedence_plug_info()
{
    return medium_plug_info("Precedence", "Medium precedence, when multiple media are nested one inside the other. "
                                          "The medium with highest precedence is considered the current medium.");
}

iface::any_map density_scale_plug_info(const char* desc)
{
    iface::any_map info = medium_plug_info("Density Scale", desc);
    info["widget_type"] = std::string("edit+slider");
    info["slider_scale"] = std::string("log");
    // The value range reaches 1e9 while the slider stops at 100, so 5000 is a valid value beyond
    // the slider's end. The minimum stays above zero because a log scale has no position for 0.
    info["min"] = 1e-6f;
    info["max"] = 1e9f;
    info["slider_min"] = 1e-6f;
    info["slider_max"] = 100.0f;
    return info;
}

iface::iptr<api::i_node1_t> default_phase_function()
{
    iface::iptr<api::i_node1_t> node;
    make_isotropic_phase_function_node(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

} // namespace quorvel
