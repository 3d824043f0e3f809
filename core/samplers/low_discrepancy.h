// LowDiscrepancySampler, the renderer's default sampler: one input, the samples per pixel that every pass
// adds once the render has warmed up; it makes low-discrepancy factories.
#pragma once

#include "core/samplers/sampler_node.h"
#include "core/values/float.h"

namespace quorvel {

class low_discrepancy_imp_t final : public sampler_node_t<low_discrepancy_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();
    static constexpr float default_samples_per_pixel = 2.0f;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    // Reads "samples per pixel" now; before the node's first update (or from a source that gives no
    // number) it takes the plug's default.
    iface::iptr<i_sampler_factory_t> create_factory() override;

private:
    // No reference: the plug's connection keeps the source alive.
    const i_float_t* spp_source_ = nullptr;
};

// `low_discrepancy_t::create(outer, iid, out)` makes one with its plug declared and connected to its
// default (the node is updated once), as the renderer and the previews make their default samplers.
class low_discrepancy_t final : public node_object_t<low_discrepancy_imp_t> {
public:
    using low_discrepancy_imp_t = quorvel::low_discrepancy_imp_t;
    using node_object_t::node_object_t;

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);
    static bool create_registered(const iface::iptr<iface::i_unknown_t>& outer,
                                  const iface::iptr<iface::i_unknown_map_t>& arguments, const iface::guid_t& iid,
                                  void* out);
};

} // namespace quorvel
