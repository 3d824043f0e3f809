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

// Declares the three stages of the deprecated path tracer: a node that gathers inputs, a factory
// that holds the settings and requests sample arrays, and an instance that traces samples.
// Settings and array indices pass from stage to stage by value, so an instance works on its own
// copies. The arrays have to be requested before an instance is made, since their indices start at
// -1.
class bsdf_t;
struct camera_sample_t;

// Lists the application's integrator marker but does not answer it, as the class always has.
class path_trace_integrator1_imp_t final : public node_t<path_trace_integrator1_imp_t, i_integrator_t> {
public:
    using node_t::node_t;
    static const node_class_data_t& class_data();

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override;
    iface::iptr<i_integrator_factory_t> create_factory() override;
    path_trace_settings_t settings() const;

private:
    // Plain pointers that hold no reference to the values behind them; each is null until an
    // update supplies a source.
    const i_int_t* max_path_length_ = nullptr;
    const i_int_t* light_samples_ = nullptr;
    const i_float_t* epsilon_ = nullptr;
    const i_bool_t* caustics_ = nullptr;
    const i_float_t* specular_clamping_ = nullptr;
    const i_float_t* secondary_clamping_ = nullptr;
};

class path_trace_integrator1_t final : public node_object_t<path_trace_integrator1_imp_t> {
public:
    using path_trace_integrator1_imp_t = quorvel::path_trace_integrator1_imp_t;
    using node_object_t::node_object_t;
};

struct path_trace1_arrays_t {
    std::int32_t light_pick_2d = -1;
    std::int32_t light_pick_1d = -1;
    std::int32_t direction_2d = -1; // depth d >= 1 at element d - 1
    // Like direction_2d, this array and the next have no element for depth 0.
    std::int32_t lobe_1d = -1;
    std::int32_t roulette_1d = -1;
};

class path_trace_integrator1_factory_t final : public integrator_factory_base_t {
public:
    path_trace_integrator1_factory_t(iface::i_unknown_t* controller, const path_trace_settings_t& settings);

    void request_sample_arrays() override;
    i_integrator_instance_t* create_instance() override;

    const path_trace_settings_t& settings() const { return settings_; }
    const path_trace1_arrays_t& arrays() const { return arrays_; }

private:
    // Adds rules to the automaton beyond those of the requested outputs; such a rule must not
    // raise the output count.
    void add_own_rules(AccumAutomata& automaton) override;
    std::int32_t light_sample_count() const override { return settings_.light_samples; }

    path_trace_settings_t settings_;
    path_trace1_arrays_t arrays_;
};

class path_trace_integrator1_instance_t final : public integrator_instance_base_t {
public:
    explicit path_trace_integrator1_instance_t(const path_trace_integrator1_factory_t& factory);
    void trace_sample(film_sample_list_t& samples, render_context_t& context) override;

private:
    // State of one path between its vertices. min_density starts at 1, so a running minimum over
    // it cannot exceed 1, and specular_chain starts true because no bounce has broken the chain
    // yet.
    struct path_t {
        spectral_value_t throughput;
        std::int32_t depth = 0;
        float min_density = 1.0f;
        bool specular_chain = true;
    };
    void direct_light(const surface_hit_t& hit, const bsdf_t& bsdf, const vector4_t& wo, const path_t& path,
                      const camera_sample_t& sample, render_context_t& context);
    // `part` comes by value, so clamping it leaves the caller's value alone.
    void accumulate_part(spectral_value_t part, lpe_symbol_t side, lpe_symbol_t scattering, lpe_symbol_t light,
                         const path_t& path);

    path_trace_settings_t settings_;
    path_trace1_arrays_t arrays_;
    // Kept beside the settings so that the kernel multiplies instead of dividing for each light
    // sample.
    float inverse_light_samples_;
    float specular_threshold_;
    float secondary_threshold_;
};

} // namespace quorvel
