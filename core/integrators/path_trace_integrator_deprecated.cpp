// PathTraceIntegrator1-Deprecated's class data, inputs, factory and kernel, and its registration. With MIS
// on, emission that a continuation from a lit surface finds is added with the weight that complements the
// light samples', so that the two strategies count the light once (the older kernel weighed its light
// samples alone and rendered too dark).
#include "core/integrators/path_trace_integrator_deprecated.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/cameras/camera.h"
#include "core/integrators/film_samples.h"
#include "core/integrators/kernel_helpers.h"
#include "core/integrators/occlusion_integrator.h"
#include "core/lights/emission_sampler.h"
#include "core/media/medium_stack.h"
#include "core/samplers/sampler.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

namespace {

// Gathers the node's inputs into settings and traces camera paths with them. For each segment
// trace_sample adds emission the ray ran into, has direct_light sample the lights at the new
// vertex, then draws the next direction. direct_light splits its result into a diffuse and a
// glossy part and gives both to accumulate_part. All three share one accumulator whose state
// follows the path, so each push_state needs its pop_state. Light samples and continuations also
// share their weights: a change to the density on one side needs the same change on the other.
plug_declaration_t bare_plug(std::int32_t index, std::string name, const iface::guid_t& accepted,
                             std::function<iface::iptr<api::i_node1_t>()> default_source)
{
    return plug_declaration_t{index, std::move(name), {accepted}, false, std::move(default_source), {}};
}

} // namespace

const node_class_data_t& path_trace_integrator_deprecated_imp_t::class_data()
{
    const iface::guid_set interfaces{api::iids::i_node1_t, api::iids::i_integrator_t, iids::i_integrator_t,
                                     iface::i_serializable_t::iid};
    // The indices 0 to 6 are the literal numbers used in on_plug_update, so renumbering a plug
    // means changing both.
    static const node_class_data_t data(node_class_description_t{
        clsids::PathTraceIntegrator1_Deprecated,
        node_class_info(clsids::PathTraceIntegrator1_Deprecated, interfaces),
        {},
        {},
        {bare_plug(0, "max path length", iids::i_int_t, int_t::default_source(12)),
         bare_plug(1, "num light samples", iids::i_int_t, int_t::default_source(1)),
         bare_plug(2, "min contribution", iids::i_float_t, float_t::default_source(0.01f)),
         bare_plug(3, "epsilon", iids::i_float_t, float_t::default_source(128.0f)),
         bare_plug(4, "caustics", iids::i_bool_t, bool_t::default_source(false)),
         bare_plug(5, "specular clamping", iids::i_float_t, float_t::default_source(1.0f)),
         bare_plug(6, "secondary clamping", iids::i_float_t, float_t::default_source(1.0f))}});
    return data;
}

void path_trace_integrator_deprecated_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug,
                                                  api::i_node1_t::update_context_t)
{
    switch (plug->index()) {
    case 0: max_path_length_ = source_as<i_int_t>(0); break;
    case 1: light_samples_ = source_as<i_int_t>(1); break;
    case 3: epsilon_ = source_as<i_float_t>(3); break;
    case 4: caustics_ = source_as<i_bool_t>(4); break;
    case 5: specular_clamping_ = source_as<i_float_t>(5); break;
    case 6: secondary_clamping_ = source_as<i_float_t>(6); break;
    default: break; // "min contribution" never reaches a setting
    }
}

path_trace_settings_t path_trace_integrator_deprecated_imp_t::settings() const
{
    path_trace_settings_t settings;
    if (max_path_length_)
        settings.max_path_length = held_path_length(max_path_length_->value());
    if (light_samples_)
        settings.light_samples = held_light_samples(light_samples_->value());
    // The input counts in multiples of epsilon_plug_unit and is not held to a range; 0 gives an
    // epsilon of 0.
    if (epsilon_)
        settings.ray_epsilon = epsilon_->value() * epsilon_plug_unit;
    if (caustics_)
        settings.caustics = caustics_->value();
    if (specular_clamping_)
        settings.specular_clamping = held_clamp(specular_clamping_->value(), 0.0f, 1e10f);
    // Unlike specular clamping, this one cannot reach 0: its lower bound is 1e-4.
    if (secondary_clamping_)
        settings.secondary_clamping = held_clamp(secondary_clamping_->value(), 1e-4f, 1e10f);
    return settings;
}

iface::iptr<i_integrator_factory_t> path_trace_integrator_deprecated_imp_t::create_factory()
{
    return make_integrator_factory<path_trace_integrator_deprecated_factory_t>(settings());
}

QUORVEL_NODE_CLASS(node_class_of<path_trace_integrator_deprecated_t>());

path_trace_integrator_deprecated_factory_t::path_trace_integrator_deprecated_factory_t(
    iface::i_unknown_t* controller, const path_trace_settings_t& settings)
    : light_sampling_factory_t(controller, settings, -1)
{
}

i_integrator_instance_t* path_trace_integrator_deprecated_factory_t::create_instance()
{
    return make_instance<path_trace_integrator_deprecated_instance_t>(*this);
}

// With both clampings at their default of 1, the specular threshold is 0.01 and the secondary one
// 1e-4, the latter still to be multiplied by the path's lowest density.
path_trace_integrator_deprecated_instance_t::path_trace_integrator_deprecated_instance_t(const path_trace_integrator_deprecated_factory_t& factory)
    : integrator_instance_base_t(factory, 1),
      settings_(factory.settings()),
      arrays_(factory.arrays()),
      inverse_light_samples_(factory.inverse_light_samples()),
      specular_threshold_(0.01f * factory.settings().specular_clamping),
      secondary_threshold_(1e-4f * factory.settings().secondary_clamping)
{
}

void path_trace_integrator_deprecated_instance_t::accumulate_part(spectral_value_t part, lpe_symbol_t side,
                                                        lpe_symbol_t scattering, lpe_symbol_t light,
                                                        const path_t& path)
{
    if (all_lanes_zero(part))
        return;
    const lpe_symbols_t& sym = lpe_symbols();
    path_accumulator_t& acc = accumulator();
    // The two moves describe a path that ends at the light. The state is saved first so that the
    // next part, and the path itself, go on from the current vertex.
    acc.push_state();
    acc.move(side, scattering, nullptr, sym.stop);
    acc.move(sym.light, light, nullptr, sym.stop);
    // The first vertex and purely specular chains get the fixed limit. Other paths get a limit
    // that shrinks with their least likely bounce: a lowest density of 0.2 and a secondary
    // threshold of 1e-4 give 2e-5.
    const float threshold = path.depth == 0 || path.specular_chain ? specular_threshold_
                                                                   : path.min_density * secondary_threshold_;
    for (int i = 0; i < spectral_value_t::size; ++i)
        part[i] = std::min(part[i], threshold);
    acc.accumulate(part, 0);
    acc.pop_state();
}

void path_trace_integrator_deprecated_instance_t::direct_light(const surface_hit_t& hit, const bsdf_t& bsdf, const vector4_t& wo,
                                                     const path_t& path, const camera_sample_t& sample,
                                                     render_context_t& context)
{
    const lpe_symbols_t& sym = lpe_symbols();
    for (std::int32_t i = 0; i < settings_.light_samples; ++i) {
        light_arrival_t light_sample;
        // A skipped sample still counts as a zero in the average, because the others are scaled by
        // the fixed inverse_light_samples_ and not by the number that succeeded.
        if (!sample_light(hit, sample, i, arrays_.light_pick_2d, arrays_.light_pick_1d, light_sample, context))
            continue;
        const vector4_t& wi = light_sample.ray.direction;
        const float light_density = light_sample.density;
        const float distance = light_sample.distance;
        const std::uint32_t light_flags = light_sample.flags;
        const spectral_value_t& radiance = light_sample.radiance;
        // Equal signs mean both directions lie on the same side of the geometric surface, hence
        // reflection; a product of exactly 0 counts as transmission.
        const std::uint32_t side = dot3(wo, hit.Ng) * dot3(wi, hit.Ng) > 0.0f ? lobe_flags::reflection
                                                                              : lobe_flags::transmission;
        float density = 0.0f;
        // Evaluated before the occlusion query, so a direction the surface does not scatter into
        // costs no shadow ray.
        const spectral_value_t f = bsdf.eval_pdf(wo, wi, 31, density, context);
        if (all_lanes_zero(f))
            continue;
        // The shadow ray is shortened by this length at both ends, which keeps it from hitting the
        // surface it leaves or the light it aims at.
        const float t_near = hit.epsilon_scale * settings_.ray_epsilon;
        ++context.ray_count;
        if (context.scene->occluded(make_ray(hit.P, wi, t_near, distance - t_near)))
            continue;
        // From roulette_start on, a continuation's density includes its chance of survival. The
        // density it is compared with here is scaled by a survival factor too, held to the same
        // range of 1e-5 to 1.
        if (path.depth >= settings_.roulette_start)
            density *= held_to(largest_lane(f * context.lane_weight), 1e-5f, 1.0f);
        float w = 1.0f;
        // Power heuristic over all light samples together. With 4 samples, a light density of 0.5
        // and a bsdf density of 1, pl is 2 and w is 4 / (1 + 4) = 0.8. Without MIS the light
        // samples carry the whole light, so w stays 1.
        if (settings_.use_mis) {
            const float pl = static_cast<float>(settings_.light_samples) * light_density;
            w = pl * pl / (density * density + pl * pl);
        }
        float diffuse_density = 0.0f;
        // A second evaluation limited to diffuse lobes on this side. Taking f - diffuse as the
        // glossy part makes the two add up to f, so the split neither loses nor adds light.
        const spectral_value_t diffuse = bsdf.eval_pdf(wo, wi, side | lobe_flags::diffuse, diffuse_density, context);
        const spectral_value_t c = path.throughput * radiance * (w * inverse_light_samples_);
        const lpe_symbol_t event = side == lobe_flags::reflection ? sym.reflect : sym.transmit;
        const lpe_symbol_t light = light_flags & lobe_flags::glossy ? sym.glossy : sym.diffuse;
        accumulate_part(c * diffuse, event, sym.diffuse, light, path);
        accumulate_part(c * (f - diffuse), event, sym.glossy, light, path);
    }
}

void path_trace_integrator_deprecated_instance_t::trace_sample(film_sample_list_t& samples, render_context_t& context)
{
    if (!context.sampler || !context.camera_instance || !context.scene)
        throw std::logic_error("a camera sample traced without its sampler, camera or scene");
    const lpe_symbols_t& sym = lpe_symbols();
    path_accumulator_t& acc = accumulator();
    const camera_sample_t& sample = context.sampler->sample;
    const emission_sampler_t* lights = factory().emission_sampler();

    const sml::float2 film{{sample.film_x * inverse_width(), sample.film_y * inverse_height()}};
    const sml::float2 lens{{sample.lens_u, sample.lens_v}};
    const bool film_first = context.camera_instance->film_sample_first();
    // The second pair also draws the ray direction from the camera's bsdf below: the lens pair if
    // the camera samples its film first, otherwise the film pair.
    const camera_samples_t camera_samples{film_first ? film : lens, film_first ? lens : film};
    path_t path;
    surface_hit_t vertex;
    bsdf_t* camera_bsdf = nullptr;
    float camera_density = 0.0f;
    context.camera_instance->start_path(path.throughput, vertex, camera_density, camera_bsdf, camera_samples, 0.5f,
                                        context);
    // Written as a negated test so that a NaN density is refused as well. Returning here precedes
    // the first push_state, so the accumulator stays balanced, and no film sample is appended.
    if (!(camera_density > 0.0f) || !camera_bsdf)
        return;
    bsdf_sample_t drawn;
    std::uint32_t flags = 0;
    label_t label;
    path.throughput *= camera_bsdf->sample(vector4_t{0.0f, 0.0f, 1.0f, 0.0f}, drawn, camera_samples.second, 0.0f,
                                           lobe_flags::all, flags, label, context);
    acc.clear_set(0);
    // Matched by the pop after the loop. The loop is therefore left with break, never with return.
    acc.push_state();
    // Singular is tested first, so a lobe flagged both singular and glossy counts as singular.
    acc.move(sym.camera,
             flags & lobe_flags::singular ? sym.singular : flags & lobe_flags::glossy ? sym.glossy : sym.diffuse,
             nullptr, sym.stop);

    ray_t ray = make_ray(vertex.P, drawn.direction);
    surface_hit_t from = vertex;
    // the density of a continuation that left a lit surface by a lobe light samples can reach; 0 otherwise
    float continuation_density = 0.0f;
    // the clamp of the light samples taken where that continuation started
    float continuation_threshold = 0.0f;
    // Each round handles one segment and the vertex it reaches. Emission comes first because the
    // continuation values, `from` and the path still describe the previous vertex; the end of the
    // round overwrites them.
    while (true) {
        surface_hit_t hit;
        reset_hit(hit);
        context.scene->intersect(ray, hit, context);
        ++context.ray_count;
        if (!hit.shading)
            break;
        // The density is 0 for the camera ray, without MIS, and after bounces that light samples
        // cannot match, so emission hit in those cases adds nothing here.
        if (continuation_density > 0.0f && (hit.shading->flags & shading_record_t::emissive_flag) && lights) {
            const i_emission_t* emitter = lights->emitter_of_instance(hit.instance_id);
            const float pick = lights->element_probability(hit.instance_id, hit.primitive_id);
            if (emitter && pick > 0.0f) {
                emission_record_t* records = nullptr;
                emission_record_t** tail = &records;
                float weight_sum = 0.0f;
                emitter->emission_at_hit(from, hit, 1.0f, weight_sum, tail, context);
                for (const emission_record_t* r = records; r; r = r->next) {
                    // The density with which the light samples of the previous vertex would have
                    // found this point. With one sample, a record density of 0.5, a pick of 0.5
                    // and a continuation density of 0.75, pl is 0.25 and the weight 0.5625 / 0.625
                    // = 0.9, which leaves 0.1 to the light samples.
                    const float pl = static_cast<float>(settings_.light_samples) * r->density * pick;
                    const float p2 = continuation_density * continuation_density;
                    spectral_value_t c = path.throughput * r->value * (p2 / (p2 + pl * pl));
                    if (all_lanes_zero(c))
                        continue;
                    // Uses the limit from the vertex the ray left, so that both strategies are
                    // clamped alike.
                    for (int i = 0; i < spectral_value_t::size; ++i)
                        c[i] = std::min(c[i], continuation_threshold);
                    acc.push_state();
                    acc.move(sym.light, r->lobe_flags & lobe_flags::glossy ? sym.glossy : sym.diffuse, nullptr, sym.stop);
                    acc.accumulate(c, 0);
                    acc.pop_state();
                }
            }
        }
        if (hit.shading->flags & shading_record_t::environment_flag) {
            acc.push_state();
            acc.move(sym.background, lpe_symbol_t(), nullptr, sym.stop);
            // weighed by the path, as the current path tracer's background is: seen through tinted glass it
            // is covered as much as it is dimmed
            accumulate_background(acc, path.depth == 0, path.throughput, 0, context);
            acc.pop_state();
            break;
        }
        const face_group_t* group = face_group_of(hit);
        const bsdf_t* bsdf = group && group->material ? group->material->create_bsdf(ray, hit, context) : nullptr;
        if (!bsdf)
            break;
        const vector4_t wo = -ray.direction;
        // Also decides further down whether emission met by the continuation is shared with light
        // samples; where none were taken there is nothing to share.
        const bool lit = bsdf->matches(31) != 0 && settings_.light_samples >= 1;
        if (lit)
            direct_light(hit, *bsdf, wo, path, sample, context);
        // Tested after direct lighting, so the last vertex is still lit. With a maximum of 4,
        // depths 0 to 4 gather light and depths 0 to 3 continue.
        if (path.depth >= settings_.max_path_length)
            break;

        sml::float2 u2{{sample.aux_u, sample.aux_v}};
        float u1 = 0.0f;
        // Depth 0 uses the sample's own auxiliary pair and a lobe number of 0; depth 1 reads
        // element 0 of the arrays, depth 2 element 1.
        if (path.depth > 0) {
            u2 = sample.arrays_2d[static_cast<std::size_t>(arrays_.direction_2d)][path.depth - 1];
            u1 = sample.arrays_1d[static_cast<std::size_t>(arrays_.lobe_1d)][path.depth - 1];
        }
        spectral_value_t weight = bsdf->sample(wo, drawn, u2, u1, lobe_flags::all, flags, label, context);
        float density = drawn.pdf;
        // Russian roulette: the path survives with probability q and its weight is divided by q,
        // which keeps the mean unchanged. If the largest lane is 0.25, one path in four goes on
        // with four times the weight. The density takes the factor q for the MIS weights.
        if (path.depth >= settings_.roulette_start) {
            const float q = held_to(largest_lane(weight * context.lane_weight), 1e-5f, 1.0f);
            if (sample.arrays_1d[static_cast<std::size_t>(arrays_.roulette_1d)][path.depth - 1] > q)
                break;
            density *= q;
            weight *= 1.0f / q;
        }
        bool all_zero = true;
        for (int i = 0; i < spectral_value_t::size; ++i)
            all_zero = all_zero && weight[i] == 0.0f;
        // Nothing further along could add light to such a path; the negated comparison also stops
        // a NaN density.
        if (all_zero || !(density > 0.0f))
            break;
        // Passing through the surface enters or leaves the group's medium. `group` needs no test,
        // because a bsdf exists only where it was found.
        if ((flags & lobe_flags::transmission) && hit.instance && group->medium)
            medium_stack_toggle(context.medium_stack, hit.instance_id, hit.instance, group->medium);
        // Light samples cannot hit a singular or straight direction, so these bounces set the
        // continuation density to 0.
        const bool reachable = lit && !(flags & (lobe_flags::singular | lobe_flags::straight));
        continuation_density = settings_.use_mis && reachable ? density : 0.0f;
        // Must be taken before depth, min_density and specular_chain move on below, so that it
        // equals the limit accumulate_part applied at this vertex.
        continuation_threshold = path.depth == 0 || path.specular_chain ? specular_threshold_
                                                                        : path.min_density * secondary_threshold_;
        from = hit;
        path.throughput *= weight;
        ray = make_ray(hit.P, drawn.direction, hit.epsilon_scale * settings_.ray_epsilon);
        ++path.depth;
        path.min_density = std::min(path.min_density, density);
        // One bounce that is not singular ends the chain for the rest of the path.
        path.specular_chain = path.specular_chain && (flags & lobe_flags::singular);
        // No push here: the path itself moves on, and later light is matched against all bounces
        // so far.
        acc.move(flags & lobe_flags::reflection ? sym.reflect : sym.transmit, lpe_scattering_of(flags), nullptr, sym.stop);
    }
    // Every break of the loop leads here, so a path that found no light still goes on to
    // append_film_sample.
    acc.pop_state();
    dropped_values += append_film_sample(acc, 0, sample.film_x, sample.film_y, 0.0f, 1.0f, eye_layer, samples, context);
}

} // namespace quorvel
