// Class data and registration of the integer value nodes.
#include "core/values/int.h"

#include "core/framework/node_class.h"

namespace quorvel {

namespace {
// Builds the class data of the three integer nodes, each on first request, and registers their
// class ids. The descriptions share this list, which must be constructed before they use it and so
// stands first.
const std::vector<std::string> integer_refs{"http://en.wikipedia.org/wiki/Integer"};
} // namespace

const node_class_data_t& int_imp_t::class_data()
{
    static const node_class_data_t data(describe(api::clsids::Int, "An integer numeric value.", integer_refs));
    return data;
}

const node_class_data_t& int2_imp_t::class_data()
{
    static const node_class_data_t data(
        describe(api::clsids::Int2, "A vector of two integer numeric values.", integer_refs));
    return data;
}

const node_class_data_t& int3_imp_t::class_data()
{
    static const node_class_data_t data(
        describe(api::clsids::Int3, "A vector of three integer numeric values.", integer_refs));
    return data;
}

// Registration names the outer type, such as int_t, while the class data above is defined on the
// int_imp_t it is paired with.
QUORVEL_NODE_CLASS(api::clsids::Int, int_t::create_registered, int_t::deserialize, &int_t::class_info);
QUORVEL_NODE_CLASS(api::clsids::Int2, int2_t::create_registered, int2_t::deserialize, &int2_t::class_info);
QUORVEL_NODE_CLASS(api::clsids::Int3, int3_t::create_registered, int3_t::deserialize, &int3_t::class_info);

} // namespace quorvel
