// DirectLightingIntegrator: light that reaches the first gathering surface straight from the emitters,
// through chains of mirrors, refractions and pass-through surfaces; the render driver's direct shader
// makes one with `make_direct_integrator_node`.
#pragma once

#include <cstdint>

#include "core/integrators/integrator_factory.h"
#include "core/integrators/integrator_node.h"
#include "core/integrators/occlusion_integrator.h"
#include "core/values/bool.h"
#include "core/values/float.h"
#include "core/values/int.h"

namespace quorvel {

class bsdf_t;
struct camera_sample_t;

struct direct_lighting_settings_t {
    // The values before any input has been read (what the direct shader's node keeps).
    std::int32_t max_path_length = 10;
    std::int32_t roulette_start = 2;
    std::int32_t light_samples = 1;
    float epsilon = 1.52587890625e-05f; // 2^-16
    bool use_mis = true;
};

class direct_integrator_imp_t final : public integrator_node_t<direct_integrator_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    iface::iptr<i_integrator_factory_t> create_factory() override;
    direct_lighting_settings_t settings() const;

private:
    const i_int_t* max_path_length_ = nullptr;
    const i_int_t* light_samples_ = nullptr;
    const i_float_t* epsilon_ = nullptr;
    const i_bool_t* use_mis_ = nullptr;
};

class direct_integrator_t final : public node_object_t<direct_integrator_imp_t> {
public:
    using direct_integrator_imp_t = quorvel::direct_integrator_imp_t;
    using node_object_t::node_object_t;
};

// The node with its plugs declared but never updated, so with the initial settings; as a registered create
// function answers: false for an outer object with another id than i_unknown_t, or an unknown interface.
bool make_direct_integrator_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

class direct_integrator_factory_t final : public light_sampling_factory_t<direct_lighting_settings_t> {
public:
    // Continuations from depth d take direction and lobe element d, roulette element d - 1 (d >= 1).
    direct_integrator_factory_t(iface::i_unknown_t* controller, const direct_lighting_settings_t& settings);

    i_integrator_instance_t* create_instance() override;
};

class direct_integrator_instance_t final : public integrator_instance_base_t {
public:
    explicit direct_integrator_instance_t(const direct_integrator_factory_t& factory);
    void trace_sample(film_sample_list_t& samples, render_context_t& context) override;

private:
    // Light samples at a gathering hit: their sum over N, each weighed against the bsdf's own density.
    spectral_value_t gather(const surface_hit_t& hit, const bsdf_t& bsdf, const vector4_t& wo,
                            const camera_sample_t& sample, render_context_t& context);

    direct_lighting_settings_t settings_;
    light_sampling_arrays_t arrays_;
    float inverse_light_samples_;
    std::int32_t output_;
};

} // namespace quorvel
