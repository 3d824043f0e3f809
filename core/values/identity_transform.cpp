// Class data and registration of IdentityTransform.
#include "core/values/identity_transform.h"

#include "core/framework/node_class.h"

namespace quorvel {

// Describes and registers a transform node that has no inputs; the description is built once, on
// the first call, and combines the class id, the info made from the answered interfaces and a
// text.
const node_class_data_t& identity_transform_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::IdentityTransform, node_class_info(api::clsids::IdentityTransform, answered_interfaces()),
        "Convenience transformation that doesn't do anything."});
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::IdentityTransform, identity_transform_t::create_registered,
                   identity_transform_t::deserialize, &identity_transform_t::class_info);

} // namespace quorvel
