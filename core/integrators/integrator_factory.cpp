// The shared life cycle of integrator factories.
#include "core/integrators/integrator_factory.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "core/framework/core_log.h"
#include "core/integrators/kernel_helpers.h"
#include "core/lights/emission_sampler.h"
#include "core/samplers/sampler.h"

namespace quorvel {

namespace {

// The reciprocal of a positive size; 0 for none.
float reciprocal(std::int32_t size)
{
    return size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
}

} // namespace

std::shared_ptr<AccumAutomata> integrator_factory_base_t::compile_rules(const std::vector<lpe_rule_set_t>& rules)
{
    // an expression that does not parse is reported by the first try and left out of the others
    std::set<const std::string*> unparsed;
    std::uint64_t spent = 0;
    // the automaton of the integrator's own rules and the rule sets marked in `kept`; null when it
    // would take more than `work_limit`
    const auto try_compile = [&](const std::vector<char>& kept, std::uint64_t work_limit) {
        auto automaton = std::make_shared<AccumAutomata>(automaton_state_limit_, work_limit);
        add_own_rules(*automaton);
        for (std::size_t output = 0; output < rules.size(); ++output)
            if (kept[output])
                for (const std::string& rule : rules[output])
                    if (!unparsed.count(&rule) && !automaton->add_rule(rule.c_str(), static_cast<std::int32_t>(output)))
                        unparsed.insert(&rule);
        try {
            automaton->compile();
        } catch (const lpe_too_complex_error&) {
            spent += automaton->work();
            return std::shared_ptr<AccumAutomata>();
        }
        spent += automaton->work();
        return automaton;
    };
    std::vector<char> kept(rules.size(), 1);
    if (auto automaton = try_compile(kept, automaton_work_limit_))
        return automaton;

    // Too complex together. The rule sets are taken one at a time, the last ones (the renderer's own
    // outputs) first, while they fit in one more budget that all these tries share; a set that does not
    // fit is left out whole, so that no search over single rules can run for minutes.
    std::fill(kept.begin(), kept.end(), 0);
    std::shared_ptr<AccumAutomata> automaton = try_compile(kept, automaton_work_limit_);
    if (!automaton) {
        automaton = std::make_shared<AccumAutomata>();
        automaton->compile();
    }
    spent = 0;
    for (std::size_t output = rules.size(); output-- > 0;) {
        kept[output] = 1;
        const std::uint64_t left = automaton_work_limit_ - std::min(spent, automaton_work_limit_);
        if (auto bigger = try_compile(kept, left))
            automaton = std::move(bigger);
        else
            kept[output] = 0;
    }
    for (std::size_t output = 0; output < rules.size(); ++output) {
        if (kept[output] || rules[output].empty())
            continue;
        std::string list;
        for (const std::string& rule : rules[output])
            list += (list.empty() ? "" : ", ") + rule;
        core_log("[pathexp] light-path expressions too complex to compile: " + list + " left out");
    }
    return automaton;
}

void integrator_factory_base_t::prepare(const sml::int2& resolution, const std::vector<lpe_rule_set_t>& rules,
                                        i_sampler_factory_t* sampler_factory, i_camera_factory_t* camera_factory,
                                        i_scene_t* scene, i_2d_spectrum_t* background_image,
                                        i_2d_numeric_t* background_opacity, const emission_sampler_t* emission_sampler)
{
    // build first, then replace: a failure leaves the previous render's objects whole
    auto pool = std::make_shared<memory_pool_t>();
    auto context = std::make_shared<render_context_t>(0, scene, nullptr, pool.get(), nullptr, nullptr);
    std::shared_ptr<AccumAutomata> automaton = compile_rules(rules);

    light_picks_.clear();
    automaton_ = std::move(automaton);
    context_ = std::move(context);
    pool_ = std::move(pool);
    sampler_factory_ = sampler_factory;
    camera_factory_ = camera_factory;
    scene_ = scene;
    has_media_ = !scene || scene_has_media(*scene);
    shadows_blocked_ = scene && scene_blocks_shadows(*scene);
    background_image_ = background_image;
    background_opacity_ = background_opacity;
    emission_sampler_ = emission_sampler;
    width_ = resolution[0];
    height_ = resolution[1];
    beauty_output_ = 0;
    for (std::size_t output = 0; output < rules.size(); ++output)
        if (rules[output] == lpe_rule_set_t{"C<.>*L"})
            beauty_output_ = static_cast<std::int32_t>(output);
}

void integrator_factory_base_t::declare_film_layers(std::vector<film_layer_t>& layers)
{
    layers.push_back({"eye", film_layer_weight_normalised});
}

void integrator_factory_base_t::begin_pass(std::int32_t)
{
    if (!sampler_factory_ || !pool_)
        throw std::logic_error("integrator pass begun before prepare");
    const std::vector<camera_sample_t>& records = sampler_factory_->pass_samples();
    pool_->reset();
    const std::int32_t count = light_sample_count();
    if (count > 0 && emission_sampler_ && !emission_sampler_->elements().empty() && (light_pick_array_2d_ < 0 || light_pick_array_1d_ < 0))
        throw std::logic_error("integrator pass begun before its sample arrays were requested");
    build_light_picks(light_picks_, records, count, light_pick_array_2d_, light_pick_array_1d_, emission_sampler_, *context_);
    context_->pixel_sample = &zero_pixel_sample();
}

void integrator_factory_base_t::delete_instance(i_integrator_instance_t* instance)
{
    delete static_cast<integrator_instance_base_t*>(instance);
}

integrator_instance_base_t::integrator_instance_base_t(const integrator_factory_base_t& factory, int set_count)
    : factory_(&factory),
      light_picks_(&factory.light_picks()),
      inverse_width_(reciprocal(factory.width())),
      inverse_height_(reciprocal(factory.height())),
      accumulator_(*factory.automaton(), set_count)
{
}

bool integrator_instance_base_t::query_interface(const iface::guid_t& iid, void* out)
{
    iface::release_slot(out);
    if (iid != iface::i_unknown_t::iid && iid != i_integrator_instance_t::iid)
        return false;
    *static_cast<i_integrator_instance_t**>(out) = this;
    return true;
}

namespace {

// The members below are exported from the core library and so are not inlined into one another: these
// are the bodies they share, the table's look-up kept apart from the pick made on the spot (which needs
// far more registers saved than a look-up).

[[gnu::noinline]] const light_pick_t* fresh_pick(const emission_sampler_t* lights, const camera_sample_t& sample,
                                                 std::int32_t i, std::int32_t array_2d, std::int32_t array_1d,
                                                 light_pick_t& fresh, render_context_t& context)
{
    if (!lights)
        return nullptr;
    const sml::float2 uv = sample.arrays_2d[static_cast<std::size_t>(array_2d)][i];
    const float u3 = sample.arrays_1d[static_cast<std::size_t>(array_1d)][i];
    return pick_light(*lights, uv, u3, fresh, context) ? &fresh : nullptr;
}

// The pass table's pick where the sample has a record in it, else one made now into `fresh`.
inline const light_pick_t* pick_of(const light_pick_table_t& table, const emission_sampler_t* lights,
                                   const camera_sample_t& sample, std::int32_t i, std::int32_t array_2d,
                                   std::int32_t array_1d, light_pick_t& fresh, render_context_t& context)
{
    if (sample.sample_index >= 0 && static_cast<std::size_t>(sample.sample_index) < table.records())
        return table.pick(static_cast<std::size_t>(sample.sample_index), static_cast<std::size_t>(i));
    return fresh_pick(lights, sample, i, array_2d, array_1d, fresh, context);
}

} // namespace

const light_pick_t* integrator_instance_base_t::light_pick(const camera_sample_t& sample, std::int32_t i,
                                                          std::int32_t array_2d, std::int32_t array_1d,
                                                          light_pick_t& fresh, render_context_t& context) const
{
    return pick_of(*light_picks_, factory_->emission_sampler(), sample, i, array_2d, array_1d, fresh, context);
}

bool integrator_instance_base_t::sample_light(const surface_hit_t& receiver, const camera_sample_t& sample,
                                              std::int32_t i, std::int32_t array_2d, std::int32_t array_1d,
                                              light_arrival_t& arrival, render_context_t& context) const
{
    const light_pick_t* pick =
        pick_of(*light_picks_, factory_->emission_sampler(), sample, i, array_2d, array_1d, arrival.fresh, context);
    arrival.pick = pick;
    if (!pick || !(pick->density > 0.0f))
        return false;
    reset_hit(arrival.point);
    pick->emitter->sample_toward(arrival.radiance, receiver, arrival.point, arrival.ray, arrival.flags, arrival.label,
                                 arrival.emission_density, arrival.distance, pick->sample, context);
    arrival.point.instance_id = pick->instance;
    arrival.point.primitive_id = pick->element;
    arrival.density = arrival.ray.density * pick->density;
    arrival.radiance *= 1.0f / pick->density;
    return !all_lanes_zero(arrival.radiance) && arrival.density > 0.0f && std::isfinite(arrival.density);
}

} // namespace quorvel
