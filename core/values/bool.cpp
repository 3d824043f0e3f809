// Class data and registration of the Boolean value node.
#include "core/values/bool.h"

#include "core/framework/node_class.h"

namespace quorvel {

const node_class_data_t& bool_imp_t::class_data()
{
    static const node_class_data_t data(describe(api::clsids::Bool, "A boolean (true or false) value."));
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::Bool, bool_t::create_registered, bool_t::deserialize, &bool_t::class_info);

} // namespace quorvel
