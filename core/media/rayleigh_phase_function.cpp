// RayleighPhaseFunction: class data and registration.
#include "core/media/rayleigh_phase_function.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

// Describes the class and enters it in the node class table, so the node can be made from its
// clsid. The description is a function-local static, built on the first call and then shared, so
// it exists whenever registration asks for it.
const node_class_data_t& rayleigh_phase_function_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::RayleighPhaseFunction,
        node_class_info(clsids::RayleighPhaseFunction, phase_function_interfaces()),
        "Implements the Rayleigh phase function, which can be used to simulate scattering happening in the "
        "atmosphere.",
        {"http://en.wikipedia.org/wiki/Rayleigh_scattering",
         "https://github.com/imageworks/OpenShadingLanguage/wiki/OSL-Light-Path-Expressions"},
        {label_plug_declaration(label_plug)}});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<rayleigh_phase_function_t>());

} // namespace quorvel
