// Class data and registration of the Text node.
#include "core/values/text.h"

#include "core/framework/node_class.h"

namespace quorvel {

const node_class_data_t& string_imp_t::class_data()
{
    static const node_class_data_t data(describe(api::clsids::String, "A string of characters.",
                                                 {"http://en.wikipedia.org/wiki/String_(computer_science)"}));
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::String, string_t::create_registered, string_t::deserialize, &string_t::class_info);

} // namespace quorvel
