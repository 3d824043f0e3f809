// Class data and registration of the real-number value nodes.
#include "core/values/float.h"

#include "core/framework/node_class.h"

namespace quorvel {

namespace {
// Builds the class data of three real-number nodes, each on first request, and registers each
// class id with the functions that create, deserialize and describe its node. The three
// descriptions share this list. Objects at namespace scope in one file are constructed from top to
// bottom, so it must stay above anything that may ask for class data during start-up.
const std::vector<std::string> real_number_refs{"http://en.wikipedia.org/wiki/Real_number",
                                                "http://en.wikipedia.org/wiki/Floating_point"};
} // namespace

const node_class_data_t& float_imp_t::class_data()
{
    // Built by the first call, even when several threads arrive together; later calls return the
    // same object.
    static const node_class_data_t data(
        describe(api::clsids::Float, "A real (floating point) numeric value.", real_number_refs));
    return data;
}

const node_class_data_t& float2_imp_t::class_data()
{
    static const node_class_data_t data(
        describe(api::clsids::Float2, "A vector of two real (floating point) numeric values.", real_number_refs));
    return data;
}

const node_class_data_t& float3_imp_t::class_data()
{
    static const node_class_data_t data(
        describe(api::clsids::Float3, "A vector of three real (floating point) numeric values.", real_number_refs));
    return data;
}

QUORVEL_NODE_CLASS(api::clsids::Float, float_t::create_registered, float_t::deserialize, &float_t::class_info);
QUORVEL_NODE_CLASS(api::clsids::Float2, float2_t::create_registered, float2_t::deserialize, &float2_t::class_info);
QUORVEL_NODE_CLASS(api::clsids::Float3, float3_t::create_registered, float3_t::deserialize, &float3_t::class_info);

} // namespace quorvel
