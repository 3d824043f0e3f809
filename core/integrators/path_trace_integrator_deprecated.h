// PathTraceIntegrator1-Deprecated: the older path tracer that stored projects still name. Its kernel
// splits direct light into diffuse and glossy parts, tests shadows as blocked or not, carries no media
// and always withholds caustic paths.
#pragma once

#include "core/integrators/integrator_factory.h"
#include "core/integrators/integrator_node.h"
#include "core/integrators/path_trace_settings.h"
#include "core/values/bool.h"
#include "core/values/float.h"
#include "core/values/int.h"

namespace quorvel {

class bsdf_t;
struct camera_sample_t;

// Lists the application's integrator marker but does not answer it, as the class always has.
class path_trace_integrator_deprecated_imp_t final : public node_t<path_trace_integrator_deprecated_imp_t, i_integrator_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    iface::iptr<i_integrator_factory_t> create_factory() override;
    path_trace_settings_t settings() const;

private:
    const i_int_t* max_path_length_ = nullptr;
    const i_int_t* light_samples_ = nullptr;
    const i_float_t* epsilon_ = nullptr;
    const i_bool_t* caustics_ = nullptr;
    const i_float_t* specular_clamping_ = nullptr;
    const i_float_t* secondary_clamping_ = nullptr;
};

class path_trace_integrator_deprecated_t final : public node_object_t<path_trace_integrator_deprecated_imp_t> {
public:
    using path_trace_integrator_deprecated_imp_t = quorvel::path_trace_integrator_deprecated_imp_t;
    using node_object_t::node_object_t;
};

class path_trace_integrator_deprecated_factory_t final : public light_sampling_factory_t<path_trace_settings_t> {
public:
    // Depth d >= 1 takes direction, lobe and roulette element d - 1.
    path_trace_integrator_deprecated_factory_t(iface::i_unknown_t* controller, const path_trace_settings_t& settings);

    i_integrator_instance_t* create_instance() override;
};

class path_trace_integrator_deprecated_instance_t final : public integrator_instance_base_t {
public:
    explicit path_trace_integrator_deprecated_instance_t(const path_trace_integrator_deprecated_factory_t& factory);
    void trace_sample(film_sample_list_t& samples, render_context_t& context) override;

private:
    struct path_t {
        spectral_value_t throughput;
        std::int32_t depth = 0;
        float min_density = 1.0f;
        bool specular_chain = true;
    };
    void direct_light(const surface_hit_t& hit, const bsdf_t& bsdf, const vector4_t& wo, const path_t& path,
                      const camera_sample_t& sample, render_context_t& context);
    void accumulate_part(spectral_value_t part, lpe_symbol_t side, lpe_symbol_t scattering, lpe_symbol_t light,
                         const path_t& path);

    path_trace_settings_t settings_;
    light_sampling_arrays_t arrays_;
    float inverse_light_samples_;
    float specular_threshold_;
    float secondary_threshold_;
};

} // namespace quorvel
