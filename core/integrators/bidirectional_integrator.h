// BidirectionalIntegrator: bidirectional path tracing, the renderer's default integrator. Four inputs (max
// path length, light samples and two clamps) enter each factory it makes.
#pragma once

#include "core/integrators/bidirectional_factory.h"
#include "core/integrators/integrator_node.h"
#include "core/values/float.h"
#include "core/values/int.h"

namespace quorvel {

class bidirectional_integrator_imp_t final : public integrator_node_t<bidirectional_integrator_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    static constexpr std::int32_t max_path_length_plug = 0;
    static constexpr std::int32_t light_samples_plug = 1;
    static constexpr std::int32_t specular_clamping_plug = 2;
    static constexpr std::int32_t secondary_clamping_plug = 3;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    // Reads the inputs now, each held to its limits; an input not yet cached keeps its initial setting.
    iface::iptr<i_integrator_factory_t> create_factory() override;
    bidirectional_settings_t settings() const;

private:
    // No references: the plugs' connections keep the sources alive.
    const i_int_t* max_path_length_ = nullptr;
    const i_int_t* light_samples_ = nullptr;
    const i_float_t* specular_clamping_ = nullptr;
    const i_float_t* secondary_clamping_ = nullptr;
};

class bidirectional_integrator_t final : public node_object_t<bidirectional_integrator_imp_t> {
public:
    using bidirectional_integrator_imp_t = quorvel::bidirectional_integrator_imp_t;
    using node_object_t::node_object_t;
};

// The node with its plugs declared, as the registered create function answers: false for an outer object
// with another id than i_unknown_t, or an unknown interface. Renderers make their default integrator so.
bool make_bidirectional_integrator_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid,
                                        void* out);

} // namespace quorvel
