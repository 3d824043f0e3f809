// Class data and registration of RotationTransform.
#include "core/values/rotation_transform.h"

#include "core/framework/node_class.h"

namespace quorvel {

// Builds the class description once, on the first call, in a function-local static and returns the
// same object from then on; the registration below ties the class id to the functions that create
// and deserialize a node.
const node_class_data_t& rotation_transform_imp_t::class_data()
{
    static const node_class_data_t data(
        describe(api::clsids::RotationTransform,
                 "Transformation representing a rotation in 3d space. It's the contatenation of 3d rotations around "
                 "the X, Y and Z axis."));
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::RotationTransform, rotation_transform_t::create_registered,
                   rotation_transform_t::deserialize, &rotation_transform_t::class_info);

} // namespace quorvel
