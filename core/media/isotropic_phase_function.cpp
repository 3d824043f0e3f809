// IsotropicPhaseFunction: class data, its direct maker and registration.
#include "core/media/isotropic_phase_function.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

// Describes the isotropic phase function node to the class table and makes instances of it
// directly through create_node; class_data serves any caller with one shared description, built on
// first use.
const node_class_data_t& isotropic_phase_function_imp_t::class_data()
{
    // A function-local static is initialised once, even with concurrent first callers, so the
    // returned reference stays valid between calls.
    static const node_class_data_t data(node_class_description_t{
        clsids::IsotropicPhaseFunction,
        node_class_info(clsids::IsotropicPhaseFunction, phase_function_interfaces()),
        "Implements an isotropic phase function, in which light is scattered with equal probability in all "
        "directions.",
        {"https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {label_plug_declaration(label_plug)}});
    return data;
}

bool make_isotropic_phase_function_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid,
                                        void* out)
{
    return create_node<isotropic_phase_function_t>(outer, iid, out);
}

QUORVEL_NODE_CLASS(node_class_of<isotropic_phase_function_t>());

} // namespace quorvel
