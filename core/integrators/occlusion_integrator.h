// OcclusionIntegrator: ambient occlusion at the first surface seen, the share of cosine-distributed rays
// over the side facing the camera that travel "max distance" unblocked, as a white value.
#pragma once

#include <cstdint>

#include "core/integrators/integrator_factory.h"
#include "core/integrators/integrator_node.h"
#include "core/values/float.h"
#include "core/values/int.h"

namespace quorvel {

struct occlusion_settings_t {
    // The values before any input has been read.
    float max_distance = 10.0f;
    std::int32_t samples = 1;
    float epsilon = 1.52587890625e-05f; // 2^-16
};

// Plug units of "epsilon": the float machine epsilon, so that 128 gives 2^-16.
constexpr float epsilon_plug_unit = 1.1920928955078125e-07f;

class occlusion_integrator_imp_t final : public integrator_node_t<occlusion_integrator_imp_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    iface::iptr<i_integrator_factory_t> create_factory() override;
    occlusion_settings_t settings() const;

private:
    const i_float_t* max_distance_ = nullptr;
    const i_int_t* samples_ = nullptr;
    const i_float_t* epsilon_ = nullptr;
};

class occlusion_integrator_t final : public node_object_t<occlusion_integrator_imp_t> {
public:
    using occlusion_integrator_imp_t = quorvel::occlusion_integrator_imp_t;
    using node_object_t::node_object_t;
};

class occlusion_integrator_factory_t final : public integrator_factory_base_t {
public:
    occlusion_integrator_factory_t(iface::i_unknown_t* controller, const occlusion_settings_t& settings);

    void request_sample_arrays() override;
    // Nothing is picked per pass.
    void begin_pass(std::int32_t) override {}
    i_integrator_instance_t* create_instance() override;

    const occlusion_settings_t& settings() const { return settings_; }
    std::int32_t directions_2d() const { return directions_2d_; }

private:
    std::int32_t light_sample_count() const override { return 0; }

    occlusion_settings_t settings_;
    std::int32_t directions_2d_ = -1;
};

class occlusion_integrator_instance_t final : public integrator_instance_base_t {
public:
    explicit occlusion_integrator_instance_t(const occlusion_integrator_factory_t& factory);
    void trace_sample(film_sample_list_t& samples, render_context_t& context) override;

private:
    occlusion_settings_t settings_;
    float inverse_samples_;
    std::int32_t directions_2d_;
    std::int32_t output_;
};

} // namespace quorvel
