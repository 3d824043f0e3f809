// MultiJitteredSampler's class data and factory, and its registration.
#include "core/samplers/multi_jittered.h"

#include "core/samplers/multi_jittered_factory.h"

namespace quorvel {

// Ties the sampler's class id and description to its node class, which the registration at the end
// hands to the node system, and makes a fresh factory on each create_factory call.
const node_class_data_t& multi_jittered_imp_t::class_data()
{
    // Built once, on the first call; later calls return the same object.
    static const node_class_data_t data(describe_sampler(clsids::MultiJitteredSampler,
                                                         "Sampler generating points using multi-jittered random "
                                                         "sequences.",
                                                         "https://en.wikipedia.org/wiki/Monte_Carlo_integration", {}));
    return data;
}

iface::iptr<i_sampler_factory_t> multi_jittered_imp_t::create_factory()
{
    return make_sampler_factory<multi_jittered_factory_imp_t>();
}

QUORVEL_NODE_CLASS(node_class_of<multi_jittered_t>());

} // namespace quorvel
