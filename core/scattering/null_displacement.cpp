// NullDisplacement: class data; no plugs, nothing stored but the node body.
#include "core/scattering/null_displacement.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel {

// Builds the class record once, on the first call, and returns that same object afterwards; the
// record is given no plug list. The registration at the end of the file enters the class under its
// public object type, not its body type.
const node_class_data_t& null_displacement_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        clsids::NullDisplacement,
        node_class_info(clsids::NullDisplacement, answered_interfaces()),
        "No displacement or normal perturbation is applied to the surface. The surface normal is the result of "
        "interpolation of the shading normals at vertices, as in Phong Shading.",
        {"http://en.wikipedia.org/wiki/Phong_shading"}});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<null_displacement_t>());

} // namespace quorvel
