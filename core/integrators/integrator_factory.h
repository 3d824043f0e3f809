// What every integrator factory and instance share: the per-render pool, context and light-path
// automaton made by `prepare`, the "eye" layer, the per-pass light picks, and the instance's boilerplate.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/framework/allocation.h"
#include "core/framework/core_object.h"
#include "core/framework/memory_pool.h"
#include "core/integrators/integrator.h"
#include "core/integrators/light_pick.h"
#include "core/integrators/path_accumulator.h"
#include "core/integrators/path_trace_settings.h"
#include "core/lights/emission.h"
#include "core/samplers/sampler.h"
#include "core/scene/hit.h"
#include "object_model/object.h"

namespace quorvel {

class integrator_factory_base_t : public iface::inner_t<i_integrator_factory_t> {
public:
    using inner_t::inner_t;

    void prepare(const sml::int2& resolution, const std::vector<lpe_rule_set_t>& rules,
                 i_sampler_factory_t* sampler_factory, i_camera_factory_t* camera_factory, i_scene_t* scene,
                 i_2d_spectrum_t* background_image, i_2d_numeric_t* background_opacity,
                 const emission_sampler_t* emission_sampler) override;
    void declare_film_layers(std::vector<film_layer_t>& layers) override;
    void begin_pass(std::int32_t pass_index) override;
    void delete_instance(i_integrator_instance_t* instance) override;

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    i_sampler_factory_t* sampler_factory() const { return sampler_factory_; }
    i_camera_factory_t* camera_factory() const { return camera_factory_; }
    i_scene_t* scene() const { return scene_; }
    i_2d_spectrum_t* background_image() const { return background_image_; }
    i_2d_numeric_t* background_opacity() const { return background_opacity_; }
    const emission_sampler_t* emission_sampler() const { return emission_sampler_; }
    // False when every medium of the prepared scene is a vacuum (`scene_has_media`).
    bool has_media() const { return has_media_; }
    // True when every surface of the prepared scene blocks shadow rays (`scene_blocks_shadows`): a shadow
    // ray that meets any geometry is blocked.
    bool shadows_blocked() const { return shadows_blocked_; }
    const std::shared_ptr<AccumAutomata>& automaton() const { return automaton_; }
    const std::shared_ptr<memory_pool_t>& pool() const { return pool_; }
    const std::shared_ptr<render_context_t>& context() const { return context_; }
    const light_pick_table_t& light_picks() const { return light_picks_; }
    // The output whose rule set is the beauty's {"C<.>*L"} (the last such set); 0 when there is none.
    // Integrators that do not walk the automaton file their light there.
    std::int32_t beauty_output() const { return beauty_output_; }

protected:
    // Rules of the integrator's own, added before the outputs' (the discard rule, where it is used).
    virtual void add_own_rules(AccumAutomata&) {}
    // The integrator's own rules, then every output's rules in output order and ascending text, compiled.
    // When they take the automaton past its limits, the outputs' rule sets that do not fit are reported
    // on the core log and left out whole.
    std::shared_ptr<AccumAutomata> compile_rules(const std::vector<lpe_rule_set_t>& rules);
    // How many light picks each record gets.
    virtual std::int32_t light_sample_count() const = 0;

    // The requests whose values the light picks read, set by `request_sample_arrays`; -1 before.
    std::int32_t light_pick_array_2d_ = -1;
    std::int32_t light_pick_array_1d_ = -1;
    // The most states a compiled automaton may take, and the most work one compilation may take.
    std::size_t automaton_state_limit_ = AccumAutomata::default_max_states;
    std::uint64_t automaton_work_limit_ = AccumAutomata::default_max_work;

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t beauty_output_ = 0;
    // destroyed in reverse order: the automaton, the light picks, the context, then the pool
    std::shared_ptr<memory_pool_t> pool_;
    std::shared_ptr<render_context_t> context_;
    light_pick_table_t light_picks_;
    i_sampler_factory_t* sampler_factory_ = nullptr;
    i_camera_factory_t* camera_factory_ = nullptr;
    i_scene_t* scene_ = nullptr;
    i_2d_spectrum_t* background_image_ = nullptr;
    i_2d_numeric_t* background_opacity_ = nullptr;
    const emission_sampler_t* emission_sampler_ = nullptr;
    bool has_media_ = true;
    bool shadows_blocked_ = false;
    std::shared_ptr<AccumAutomata> automaton_;
};

// The five arrays of a kernel that takes light samples at its vertices and goes on by sampling its
// scattering functions, as request indices; -1 until requested.
struct light_sampling_arrays_t {
    std::int32_t light_pick_2d = -1;
    std::int32_t light_pick_1d = -1;
    std::int32_t direction_2d = -1;
    std::int32_t lobe_1d = -1;
    std::int32_t roulette_1d = -1;
};

// The factory of such a kernel (the direct-lighting integrator, the deprecated path tracer): settings with a
// max path length m and a light sample count n, both held to their limits; the discard rule before the
// outputs' rules; n light picks per record. The direction and lobe arrays hold m + `continuation_offset`
// numbers, the roulette array m - 1.
template <class Settings>
class light_sampling_factory_t : public integrator_factory_base_t {
public:
    light_sampling_factory_t(iface::i_unknown_t* controller, const Settings& settings,
                             std::int32_t continuation_offset)
        : integrator_factory_base_t(controller), settings_(settings), continuation_offset_(continuation_offset)
    {
        settings_.max_path_length = held_path_length(settings_.max_path_length);
        settings_.light_samples = held_light_samples(settings_.light_samples);
    }

    void request_sample_arrays() override
    {
        i_sampler_factory_t* samplers = sampler_factory();
        if (!samplers)
            throw std::logic_error("integrator arrays requested before prepare");
        const std::int32_t m = settings_.max_path_length;
        const std::int32_t n = settings_.light_samples;
        arrays_.light_pick_2d = samplers->request_2d(n, 0);
        arrays_.light_pick_1d = samplers->request_1d(n, 0);
        arrays_.direction_2d = samplers->request_2d(m + continuation_offset_, 0);
        arrays_.lobe_1d = samplers->request_1d(m + continuation_offset_, 0);
        arrays_.roulette_1d = samplers->request_1d(m - 1, 0);
        light_pick_array_2d_ = arrays_.light_pick_2d;
        light_pick_array_1d_ = arrays_.light_pick_1d;
    }

    const Settings& settings() const { return settings_; }
    const light_sampling_arrays_t& arrays() const { return arrays_; }
    // 1/n, 0 without light samples.
    float inverse_light_samples() const
    {
        return settings_.light_samples > 0 ? 1.0f / static_cast<float>(settings_.light_samples) : 0.0f;
    }

protected:
    // An instance of the kernel, once `prepare` has run.
    template <class Instance, class Factory>
    static i_integrator_instance_t* make_instance(const Factory& factory)
    {
        if (!factory.automaton())
            throw std::logic_error("integrator instance made before prepare");
        return new Instance(factory);
    }

private:
    void add_own_rules(AccumAutomata& automaton) override { automaton.add_rule("C<.>*SDS<.>*L", -1); }
    std::int32_t light_sample_count() const override { return settings_.light_samples; }

    Settings settings_;
    light_sampling_arrays_t arrays_;
    std::int32_t continuation_offset_;
};

// One light sample toward a receiver: the light point (with its emitter element's instance and element
// ids), the ray toward it, the radiance arriving over the pick's probability, the ray's density times that
// probability, and the light's lobe and label. The pick may point into `fresh`.
struct light_arrival_t {
    light_pick_t fresh{};
    const light_pick_t* pick = nullptr;
    surface_hit_t point;
    light_ray_t ray{};
    spectral_value_t radiance;
    float density = 0.0f;
    float emission_density = 0.0f;
    float distance = 0.0f;
    std::uint32_t flags = 0;
    label_t label;

    light_arrival_t() = default;
    light_arrival_t(const light_arrival_t&) = delete;
    light_arrival_t& operator=(const light_arrival_t&) = delete;
};

// The instance boilerplate: not counted by its users (the factory deletes it), answering its own
// interface only. `set_count` output sets for the kernel's accumulator.
class integrator_instance_base_t : public i_integrator_instance_t, public aligned_object_t {
public:
    integrator_instance_base_t(const integrator_factory_base_t& factory, int set_count);
    virtual ~integrator_instance_base_t() = default;

    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }

    const integrator_factory_base_t& factory() const { return *factory_; }
    path_accumulator_t& accumulator() { return accumulator_; }
    float inverse_width() const { return inverse_width_; }
    float inverse_height() const { return inverse_height_; }
    // Light sample i of the current sample: the pass table's pick where the sample has a record in it,
    // otherwise one made now into `fresh` from element i of its arrays `array_2d` and `array_1d`. Null
    // when nothing was picked.
    const light_pick_t* light_pick(const camera_sample_t& sample, std::int32_t i, std::int32_t array_2d,
                                   std::int32_t array_1d, light_pick_t& fresh, render_context_t& context) const;
    // Hints the cache at the pass table's picks of the records that follow the sample's; nothing for a
    // sample without a record.
    void prefetch_light_picks(const camera_sample_t& sample) const
    {
        if (sample.sample_index >= 0)
            light_picks_->prefetch_after(static_cast<std::size_t>(sample.sample_index));
    }
    // Light sample i of the current sample toward `receiver` (see light_pick); false when nothing arrives:
    // no pick, a light that sends nothing, or a density that is not positive and finite.
    bool sample_light(const surface_hit_t& receiver, const camera_sample_t& sample, std::int32_t i,
                      std::int32_t array_2d, std::int32_t array_1d, light_arrival_t& arrival,
                      render_context_t& context) const;
    // Film values dropped because they were not finite.
    std::int64_t dropped_values = 0;

private:
    const integrator_factory_base_t* factory_;
    const light_pick_table_t* light_picks_;
    float inverse_width_;
    float inverse_height_;
    path_accumulator_t accumulator_;
};

// A factory object with one reference for the caller.
template <class Imp, class... Args>
iface::iptr<i_integrator_factory_t> make_integrator_factory(Args&&... args)
{
    iface::iptr<iface::i_unknown_t> hold(new core_object_t<Imp>(nullptr, std::forward<Args>(args)...));
    return iface::query<i_integrator_factory_t>(hold);
}

} // namespace quorvel
