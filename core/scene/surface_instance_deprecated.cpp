// SurfaceInstance-Deprecated: class data and registration; everything else is the surface instance's.
#include "core/scene/surface_instance_deprecated.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/values/int.h"

namespace quorvel {

// The data is built on the first call, in a function-local static, and later calls return that
// same object, so the reference stays valid for as long as the program uses it.
const instance_class_data_t& surface_instance_deprecated_imp_t::class_data()
{
    // The position in the plug list gives a plug its index: geometry 0, transform 1, medium
    // precedence 2. A plug put before the third would break medium_precedence_plug and shift the
    // material plugs, which start at 3.
    static const instance_class_data_t data(
        [] {
            iface::any_map precedence_info;
            precedence_info["ui-name"] = std::string("Medium Precedence");
            precedence_info["desc"] = std::string("Medium Precedence.");
            return node_class_description_t{
                api::clsids::SurfaceInstance_Deprecated,
                node_class_info(api::clsids::SurfaceInstance_Deprecated, surface_instance_interfaces()),
                "Deprecated. Please create a new surface instance",
                {},
                {geometry_plug_declaration(), transform_plug_declaration(),
                 plug_declaration_t{medium_precedence_plug, "medium precedence", {iids::i_int_t}, false,
                                    int_t::default_source(1), std::move(precedence_info)}}};
        }(),
        nullptr, true);
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<surface_instance_deprecated_t>());

} // namespace quorvel
