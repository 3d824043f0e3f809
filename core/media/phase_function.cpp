// The interface list that every phase-function class shares, and the reserved phase-function classes.
#include "core/media/phase_function.h"

#include <string>

#include "core/api/ids.h"

namespace quorvel {

iface::guid_set phase_function_interfaces()
{
    // The two phase-function ids differ by namespace: iids holds the one that i_phase_function_t
    // declares as its iid, while the api::iids one is a separate id.
    return iface::guid_set{api::iids::i_node1_t, iids::i_phase_function_t, api::iids::i_phase_function_t,
                           iface::i_serializable_t::iid};
}

namespace {

reserved_class_t reserved_class(const iface::guid_t& clsid, const char* class_name, const char* ui_name)
{
    reserved_class_t c{clsid, {}, {}};
    // Stored as std::string so that the map holds text rather than a bare pointer.
    c.class_info["class_name"] = std::string(class_name);
    c.class_info["ui-name"] = std::string(ui_name);
    c.class_info["supported_interfaces"] = phase_function_interfaces();
    c.metadata["plug_info"] = iface::any_map();
    return c;
}

} // namespace

const reserved_class_t& mie_phase_function_class()
{
    // Built on the first call, once even if threads race, and then shared; the returned reference
    // stays valid until static destruction.
    static const reserved_class_t c =
        reserved_class(reserved_clsids::MiePhaseFunction, "MiePhaseFunction", "Mie Phase Function");
    return c;
}

const reserved_class_t& schlick_phase_function_class()
{
    static const reserved_class_t c =
        reserved_class(reserved_clsids::SchlickPhaseFunction, "SchlickPhaseFunction", "Schlick Phase Function");
    return c;
}

} // namespace quorvel
