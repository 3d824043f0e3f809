// DirectLightingIntegrator's class data, inputs, factory and kernel, and its registration. With MIS on,
// light reached by a continuation from a gathering surface adds its emission with the weight that
// complements the light samples', so that the two strategies together count the light once. The light
// goes to the beauty output alone; the path's events walk the automaton only for the background, whose
// light the sky does not show here (it is black) but whose coverage the alpha outputs read.
#include "core/integrators/direct_lighting_integrator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/cameras/camera.h"
#include "core/integrators/film_samples.h"
#include "core/integrators/kernel_helpers.h"
#include "core/integrators/path_trace_settings.h"
#include "core/lights/emission_sampler.h"
#include "core/media/medium_stack.h"
#include "core/samplers/sampler.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

// Built at the first call and shared afterwards. The plug numbers here are those that
// on_plug_update switches on, so the two have to change together.
const node_class_data_t& direct_integrator_imp_t::class_data()
{
    static const node_class_data_t data(describe_integrator(
        clsids::DirectLightingIntegrator,
        "This integrator computes the light contribution coming from direct lighting, meaning light hitting the "
        "surfaces directly, without taking into consideration the contribution of light reflected by other "
        "surfaces.",
        {"https://en.wikipedia.org/wiki/Path_tracing"},
        {integrator_plug(0, "max path length", iids::i_int_t, int_t::default_source(5), "Max Path Length",
                         "Maximum length of path considered."),
         integrator_plug(1, "num light samples", iids::i_int_t, int_t::default_source(1), "Num Light Samples",
                         "Number of direct lighting samples at each hit point."),
         integrator_plug(2, "min contribution", iids::i_float_t, float_t::default_source(0.01f), "Min Contribution",
                         "Minimum contribution before terminating the path."),
         integrator_plug(3, "epsilon", iids::i_float_t, float_t::default_source(128.0f), "Epsilon",
                         "Intersection threshold."),
         integrator_plug(4, "use MIS", iids::i_bool_t, bool_t::default_source(true), "Use MIS",
                         "Enable Multiple Importance Sampling.")}));
    return data;
}

// Keeps the typed source of the plug that changed; the values themselves are read later, by
// settings().
void direct_integrator_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    case 0: max_path_length_ = source_as<i_int_t>(0); break;
    case 1: light_samples_ = source_as<i_int_t>(1); break;
    case 3: epsilon_ = source_as<i_float_t>(3); break;
    case 4: use_mis_ = source_as<i_bool_t>(4); break;
    default: break; // "min contribution" is shown and stored, never used
    }
}

// A plug without a source leaves the struct's initial value in place, which is also how a node
// that was never updated gets its settings.
direct_lighting_settings_t direct_integrator_imp_t::settings() const
{
    direct_lighting_settings_t settings;
    if (max_path_length_)
        settings.max_path_length = held_path_length(max_path_length_->value());
    if (light_samples_)
        settings.light_samples = held_light_samples(light_samples_->value());
    if (epsilon_)
        settings.epsilon = epsilon_->value() * epsilon_plug_unit;
    if (use_mis_)
        settings.use_mis = use_mis_->value();
    return settings;
}

iface::iptr<i_integrator_factory_t> direct_integrator_imp_t::create_factory()
{
    // The values are read at this moment and handed over as a struct, so the factory does not look
    // at the plugs.
    return make_integrator_factory<direct_integrator_factory_t>(settings());
}

QUORVEL_NODE_CLASS(node_class_of<direct_integrator_t>());

bool make_direct_integrator_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    // The rule of COM-style aggregation: an outer object may ask a new inner one for nothing but
    // its i_unknown_t.
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    // the registered create function declares the plugs; nothing updates the node, so it keeps the
    // initial settings
    return node_classes().at(clsids::DirectLightingIntegrator).create(outer, nullptr, iid, out);
}

direct_integrator_factory_t::direct_integrator_factory_t(iface::i_unknown_t* controller,
                                                         const direct_lighting_settings_t& settings)
    : light_sampling_factory_t(controller, settings, 0)
{
}

i_integrator_instance_t* direct_integrator_factory_t::create_instance()
{
    return make_instance<direct_integrator_instance_t>(*this);
}

direct_integrator_instance_t::direct_integrator_instance_t(const direct_integrator_factory_t& factory)
    : integrator_instance_base_t(factory, 1),
      settings_(factory.settings()),
      arrays_(factory.arrays()),
      inverse_light_samples_(factory.inverse_light_samples()),
      output_(factory.beauty_output())
{
}

// Light arriving at the hit from the light samples, each tested for occlusion before the bsdf is
// evaluated. The caller multiplies by the path's throughput.
spectral_value_t direct_integrator_instance_t::gather(const surface_hit_t& hit, const bsdf_t& bsdf,
                                                      const vector4_t& wo, const camera_sample_t& sample,
                                                      render_context_t& context)
{
    spectral_value_t sum;
    for (std::int32_t i = 0; i < settings_.light_samples; ++i) {
        light_arrival_t light;
        // A sample that finds no light adds nothing but still counts in the average, since the sum
        // is scaled by the full number of samples.
        if (!sample_light(hit, sample, i, arrays_.light_pick_2d, arrays_.light_pick_1d, light, context))
            continue;
        const float t_near = hit.epsilon_scale * settings_.epsilon;
        ++context.ray_count;
        // The shadow ray is shortened at both ends, so that neither the surface itself nor the
        // light's own surface blocks it: a distance of 10 with a t_near of 0.01 is tested from
        // 0.01 to 9.99.
        if (context.scene->occluded(make_ray(hit.P, light.ray.direction, t_near, light.distance - t_near)))
            continue;
        float bsdf_density = 0.0f;
        const spectral_value_t f = bsdf.eval_pdf(wo, light.ray.direction, 31, bsdf_density, context);
        float w = 1.0f;
        if (settings_.use_mis) {
            // Power heuristic with the number of light samples in the density: 2 samples at
            // density 0.5 give e = 1, and against a bsdf density of 1 the weight is 0.5. In
            // trace_sample the same numbers give the other 0.5.
            const float e = static_cast<float>(settings_.light_samples) * light.density;
            w = e * e / (bsdf_density * bsdf_density + e * e);
        }
        sum += f * light.radiance * (w * inverse_light_samples_);
    }
    return sum;
}

// Follows the camera ray through surfaces that do not gather until one does, collects the light
// samples there, and sends one more ray for the light that the bsdf's own direction finds. That
// last ray can add emission or background and then ends the path.
void direct_integrator_instance_t::trace_sample(film_sample_list_t& samples, render_context_t& context)
{
    if (!context.sampler || !context.camera_instance || !context.scene)
        throw std::logic_error("a camera sample traced without its sampler, camera or scene");
    const camera_sample_t& sample = context.sampler->sample;
    const emission_sampler_t* lights = factory().emission_sampler();
    const sml::float2 film{{sample.film_x * inverse_width(), sample.film_y * inverse_height()}};
    const sml::float2 lens{{sample.lens_u, sample.lens_v}};
    ray_t ray;
    context.camera_instance->generate_ray(film, lens, &ray);

    path_accumulator_t& acc = accumulator();
    acc.clear_set(0);
    acc.push_state();
    // a ray from generate_ray has no scattering function to name the camera's lobe
    acc.move(lpe_camera, lpe_none, lpe_symbol_t());

    spectral_value_t light;
    spectral_value_t beta(1.0f);
    // True until a gathering surface has been left; while it is false, a hit neither gathers nor
    // continues.
    bool gathering = true;
    // the density and lobe of the continuation that left a gathering surface; 0 otherwise
    float continuation_density = 0.0f;
    // The surface the last ray left, copied because the loop's hit is gone by the time the emitter
    // needs it as the receiver.
    surface_hit_t from;
    for (std::int32_t depth = 0;; ++depth) {
        surface_hit_t hit;
        reset_hit(hit);
        context.scene->intersect(ray, hit, context);
        ++context.ray_count;
        if (!hit.shading)
            break;
        const std::uint32_t record_flags = hit.shading->flags;
        // A zero density marks a ray whose emission is not to be added, which includes the
        // camera's own.
        if (continuation_density > 0.0f && (record_flags & shading_record_t::emissive_flag) && lights) {
            // the complement of the light samples: light found by the bsdf's own direction
            const i_emission_t* emitter = lights->emitter_of_instance(hit.instance_id);
            const float pick = lights->element_probability(hit.instance_id, hit.primitive_id);
            if (emitter && pick > 0.0f) {
                emission_record_t* records = nullptr;
                emission_record_t** tail = &records;
                float weight_sum = 0.0f;
                emitter->emission_at_hit(from, hit, 1.0f, weight_sum, tail, context);
                for (const emission_record_t* r = records; r; r = r->next) {
                    // Must be built like e in gather, from sample count, density and pick, or the
                    // two weights would no longer add up to 1.
                    const float e = static_cast<float>(settings_.light_samples) * r->density * pick;
                    const float p2 = continuation_density * continuation_density;
                    light += beta * r->value * (p2 / (p2 + e * e));
                }
            }
        }
        if (record_flags & shading_record_t::environment_flag) {
            // this kernel lets light through media unchanged: the camera's own ray met no event
            add_background_event(acc, depth == 0, beta, context);
            break;
        }
        const face_group_t* group = face_group_of(hit);
        const bsdf_t* bsdf = group && group->material ? group->material->create_bsdf(ray, hit, context) : nullptr;
        // No scattering function means the path cannot go on; the light gathered so far is still
        // written after the loop.
        if (!bsdf)
            break;
        const vector4_t wo = -ray.direction;
        // The mask is the one gather evaluates with, so a surface without such lobes takes no
        // light samples and lets the path go on.
        const bool gathers = bsdf->matches(31) != 0;
        if (gathering && gathers)
            light += beta * gather(hit, *bsdf, wo, sample, context);
        // The test comes after gathering, so the hit at depth max_path_length still takes its
        // light samples: with 5, hits at depths 0 to 5 can gather, but the last sends no ray.
        if (!(depth < settings_.max_path_length && gathering))
            break;

        bsdf_sample_t drawn;
        std::uint32_t flags = 0;
        label_t label;
        spectral_value_t weight = bsdf->sample(wo, drawn, sample.arrays_2d[static_cast<std::size_t>(arrays_.direction_2d)][depth],
                                               sample.arrays_1d[static_cast<std::size_t>(arrays_.lobe_1d)][depth],
                                               lobe_flags::all, flags, label, context);
        float density = drawn.pdf;
        if (depth >= settings_.roulette_start) {
            // Survivors are scaled up to keep the mean: at q = 0.5 half the paths end and the rest
            // count double. The number read is entry depth - 1, so roulette_start has to be at
            // least 1.
            const float q = held_to(largest_lane(weight * context.lane_weight), 1e-5f, 1.0f);
            if (sample.arrays_1d[static_cast<std::size_t>(arrays_.roulette_1d)][depth - 1] > q)
                break;
            density *= q;
            weight *= 1.0f / q;
        }
        if (all_lanes_zero(weight) || !(density > 0.0f))
            break;
        // The group can be read without a test: a null group gives no bsdf, and the loop has ended
        // by then.
        if ((flags & lobe_flags::transmission) && hit.instance && group->medium)
            medium_stack_toggle(context.medium_stack, hit.instance_id, hit.instance, group->medium);
        // only light that the light samples could also have found needs the complementary weight
        const bool sampled_by_lights = gathers && !(flags & (lobe_flags::singular | lobe_flags::straight));
        // Without MIS the light samples have weight 1 and already count the light in full, so the
        // density stays 0 and a light hit by the next ray adds nothing.
        continuation_density = settings_.use_mis && settings_.light_samples > 0 && sampled_by_lights ? density : 0.0f;
        acc.move(lpe_event_number(flags), lpe_scattering_number(flags), label);
        from = hit;
        beta *= weight;
        // A gathering surface turns this off, so the next hit is the last; a mirror-like surface
        // that gathers nothing leaves it on.
        gathering = !gathers;
        ray = make_ray(hit.P, drawn.direction, hit.epsilon_scale * settings_.epsilon);
    }
    // Reached from every way out of the loop, so a path that ended early still leaves its film
    // sample and restores the automaton's state.
    acc.pop_state();
    dropped_values +=
        append_light_film_sample(light, output_, acc, 0, sample.film_x, sample.film_y, 1.0f, samples, context);
}

} // namespace quorvel
