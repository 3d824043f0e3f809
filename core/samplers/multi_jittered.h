// MultiJitteredSampler: a sampler node without settings that makes multi-jittered factories.
#pragma once

#include "core/samplers/sampler_node.h"

namespace quorvel {

class multi_jittered_imp_t final : public sampler_node_t<multi_jittered_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    // A new factory in its initial state: the node has nothing that enters it.
    iface::iptr<i_sampler_factory_t> create_factory() override;
};

class multi_jittered_t final : public node_object_t<multi_jittered_imp_t> {
public:
    using multi_jittered_imp_t = quorvel::multi_jittered_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
