// The path tracer's kernel: one camera sample from the camera to the end of its path.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <stdexcept>

#include "core/cameras/camera.h"
#include "core/integrators/film_samples.h"
#include "core/integrators/kernel_helpers.h"
#include "core/integrators/path_trace_factory.h"
#include "core/lights/emission_sampler.h"
#include "core/media/medium.h"
#include "core/media/medium_stack.h"
#include "core/samplers/sampler.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/material.h"
#include "core/values/evaluation.h"

namespace quorvel {

namespace {

// Follows one camera sample through the scene and hands the light it gathers to the film.
// trace_sample starts the path at the camera, sets up the medium stack, then repeats one step:
// draw a direction from the current BSDF, play roulette, trace the ray, let a medium scatter or
// pass it, and collect emission in surface_events. The path state carries throughput and the
// current vertex between steps, while the accumulator follows the same events for the light path
// expressions, so its pushes and pops must balance on each way out. Results of the medium setup
// are kept in the instance and reused by later samples.
constexpr std::uint32_t volume_lobe = 4;

} // namespace

// Brings the context's stack to depth 0 with the scene's medium as its only level, and skips the
// work if the previous reset still stands. The entry is compared byte by byte as well, since the
// stack belongs to the context and could have been altered without the flag being cleared.
void path_trace_integrator_instance_t::reset_vacuum_stack(medium_stack_t& stack, i_medium_t* scene_medium)
{
    if (vacuum_stack_intact_ && vacuum_stack_ == &stack && vacuum_stack_medium_ == scene_medium && stack.depth == 0 &&
        !stack.entries.empty() &&
        std::memcmp(stack.entries[0].bytes, vacuum_stack_entry_.bytes, sizeof vacuum_stack_entry_.bytes) == 0)
        return;
    // Cleared before the pool is emptied and set again only at the end, so an exception in between
    // leaves no claim that the stack is intact.
    vacuum_stack_intact_ = false;
    vacuum_stack_pool_.reset();
    // the level is made in the instance's pool; what the path pushes later comes from the context's
    struct pool_restore_t {
        medium_stack_t& stack;
        memory_pool_t* pool;
        // Runs on an exception too, so the context's stack never keeps pointing at the instance's
        // pool after this call.
        ~pool_restore_t() { stack.memory_pool = pool; }
    } restore{stack, stack.memory_pool};
    stack.memory_pool = &vacuum_stack_pool_;
    medium_stack_reset(stack, 0, -1, nullptr, scene_medium);
    vacuum_stack_ = &stack;
    vacuum_stack_entry_ = stack.entries[0];
    vacuum_stack_medium_ = scene_medium;
    vacuum_stack_intact_ = true;
}

// Finds which media surround the camera by sending a probe straight down onto it from above and
// toggling each medium boundary met on the way. The crossings are remembered by camera position,
// and a later sample from exactly the same point replays them without tracing.
void path_trace_integrator_instance_t::probe_camera_medium(const surface_hit_t& camera_vertex,
                                                           render_context_t& context)
{
    i_scene_t* scene = context.scene;
    // among vacuums alone the camera's medium changes nothing
    if (!factory().has_media()) {
        reset_vacuum_stack(context.medium_stack, scene->medium());
        return;
    }
    medium_stack_reset(context.medium_stack, 0, -1, nullptr, scene->medium());
    const vector4_t& position = camera_vertex.P;
    if (probe_known_ && probe_position_.x == position.x && probe_position_.y == position.y &&
        probe_position_.z == position.z) {
        for (const probe_crossing_t& c : probe_crossings_)
            medium_stack_toggle(context.medium_stack, c.instance_id, c.instance, c.medium);
        return;
    }
    // Set before the probe runs, so that a result of no crossings is remembered too and the early
    // returns below are not repeated for this position.
    probe_known_ = true;
    probe_position_ = position;
    probe_crossings_.clear();
    const float r = scene->bounding_sphere().radius;
    if (!(r > 0.0f) || !std::isfinite(r))
        return;
    // The start is two radii above the camera. For a camera within the bounding sphere that point
    // is at least one radius from the centre, so the probe begins outside the scene's objects.
    // With r = 5 it starts 10 units up and t_far = 10 ends it at the camera.
    ray_t probe = make_ray(camera_vertex.P + vector4_t{0.0f, 2.0f * r, 0.0f, 0.0f}, vector4_t{0.0f, -1.0f, 0.0f, 0.0f},
                           0.0f, 2.0f * r);
    ++context.ray_count;
    // One yes-or-no query settles the common case of nothing above the camera, which leaves just
    // the scene's own medium on the stack.
    if (!scene->occluded(probe))
        return;
    const instance_list_t& instances = scene->instances();
    // Bounds the walk through stacked surfaces: a path length of 12 allows at most 13 crossings.
    for (std::int32_t i = 0; i <= settings_.max_path_length; ++i) {
        ++context.ray_count;
        surface_hit_t hit;
        scene->intersect_ids(probe, hit);
        if (hit.instance_id < 0 || static_cast<std::size_t>(hit.instance_id) >= instances.size())
            return;
        i_instance_t* instance = instances[static_cast<std::size_t>(hit.instance_id)];
        if (!instance)
            return;
        const std::int32_t id = hit.instance_id;
        instance->fill_hit(probe, hit, context);
        const face_group_t* group = face_group_of(hit);
        if (group && group->medium) {
            medium_stack_toggle(context.medium_stack, id, instance, group->medium);
            probe_crossings_.push_back(probe_crossing_t{id, instance, group->medium});
        }
        // Moves the start just past the surface found, by a step scaled to the hit, or the next
        // query could find the same surface again. The walk ends once the start reaches the
        // camera.
        probe.t_near = hit.t + ray_offset * hit.epsilon_scale;
        if (!(probe.t_near < probe.t_far))
            return;
    }
}

// Breaking out of the loop keeps what the path has gathered and still writes a film sample. The
// two plain returns, for an unusable camera sample and for a hit without a shading record, write
// none.
void path_trace_integrator_instance_t::trace_sample(film_sample_list_t& samples, render_context_t& context)
{
    if (!context.sampler || !context.camera_instance || !context.scene)
        throw std::logic_error("a camera sample traced without its sampler, camera or scene");
    path_accumulator_t& acc = accumulator();
    const camera_sample_t& sample = context.sampler->sample;
    i_scene_t* scene = context.scene;
    prefetch_light_picks(sample);

    acc.clear_set(0);
    acc.push_state();

    const sml::float2 film{{sample.film_x * inverse_width(), sample.film_y * inverse_height()}};
    const sml::float2 lens{{sample.lens_u, sample.lens_v}};
    const bool film_first = context.camera_instance->film_sample_first();
    // The camera says which pair it wants first. Both go to start_path, and the second pair also
    // serves as the direction sample of step 0.
    const camera_samples_t camera_samples{film_first ? film : lens, film_first ? lens : film};

    path_state_t path;
    bsdf_t* camera_bsdf = nullptr;
    float camera_density = 0.0f;
    context.camera_instance->start_path(path.throughput, path.vertex, camera_density, camera_bsdf, camera_samples,
                                        0.5f, context);
    // Written as a negated comparison so that a NaN density is refused as well as zero or a
    // negative one.
    if (!(camera_density > 0.0f) || !camera_bsdf || all_lanes_zero(path.throughput)) {
        acc.pop_state();
        return;
    }
    path.bsdf = camera_bsdf;
    // No ray has arrived at the camera, but step 0 already passes the negated direction to the
    // BSDF, so it needs a defined value.
    path.ray_direction = vector4_t{0.0f, 0.0f, 1.0f, 0.0f};
    probe_camera_medium(path.vertex, context);

    surface_hit_t previous = path.vertex;
    float mis_density = 0.0f;
    std::uint32_t previous_flags = 0;
    bool specular_only = true;
    bool camera_ray = true;

    while (path.b < settings_.max_path_length) {
        const std::int32_t b = path.b;
        sml::float2 u2 = camera_samples.second;
        float u1 = 0.0f;
        // From the first bounce on, elements are taken at b - 1, as step 0 used none of these
        // arrays.
        if (b > 0) {
            u2 = sample.arrays_2d[static_cast<std::size_t>(arrays_.direction_2d)][b - 1];
            u1 = sample.arrays_1d[static_cast<std::size_t>(arrays_.lobe_1d)][b - 1];
        }
        bsdf_sample_t drawn;
        std::uint32_t flags = 0;
        label_t label;
        spectral_value_t weight =
            path.bsdf->sample(-path.ray_direction, drawn, u2, u1, lobe_flags::all, flags, label, context);
        if (!(drawn.pdf > 0.0f) || all_lanes_zero(weight))
            break;
        const float density = drawn.pdf;
        float roulette_density = density;
        // Ends weak paths at random and strengthens the survivors so that the mean is unchanged.
        // If the largest weighted lane is 0.25, a random number of 0.6 ends the path, while 0.1
        // keeps it with its weight multiplied by 4 and its density by 0.25. The lower bound of
        // 1e-5 keeps the division finite.
        if (path.scatter_count >= settings_.roulette_start) {
            const float q = held_to(largest_lane(weight * context.lane_weight), 1e-5f, 1.0f);
            if (sample.arrays_1d[static_cast<std::size_t>(arrays_.roulette_1d)][b] > q)
                break;
            weight *= 1.0f / q;
            roulette_density = density * q;
        }
        const bool straight = (flags & lobe_flags::straight) != 0;
        // A straight passage does not count as a new scattering event: the previous vertex and its
        // flags stay, and the density is multiplied on. Emission found behind such a surface is
        // therefore weighed as if seen from the last real bounce.
        if (straight) {
            mis_density *= roulette_density;
        } else {
            previous = path.vertex;
            mis_density = roulette_density;
            previous_flags = flags;
            if (b == 0) {
                camera_ray = true;
            } else {
                // Stays true while the bounces after the camera have been singular. One other
                // bounce turns it off for the rest of the path.
                specular_only = specular_only && (flags & lobe_flags::singular);
                camera_ray = false;
            }
        }
        path.throughput *= weight;
        // The medium changes only when a surface is crossed. Scattering inside a volume is
        // excluded by its lobe flag, and a vertex without an instance has no boundary to toggle.
        if (!(flags & volume_lobe) && (flags & lobe_flags::transmission) && path.vertex.instance) {
            const face_group_t* group = face_group_of(path.vertex);
            if (group && group->medium) {
                medium_stack_toggle(context.medium_stack, path.vertex.instance_id, path.vertex.instance,
                                    group->medium);
                // The stack no longer matches the remembered reset, so the next sample has to
                // rebuild it.
                vacuum_stack_intact_ = false;
            }
        }
        acc.move(b == 0 ? lpe_camera : lpe_event_number(flags), lpe_scattering_number(flags), label);

        const ray_t ray = spawn_ray(path.vertex, drawn.direction, ray_offset);
        path.ray_direction = drawn.direction;
        surface_hit_t hit;
        reset_hit(hit);
        scene->intersect(ray, hit, context);
        ++context.ray_count;
        if (!hit.shading) {
            acc.pop_state();
            return;
        }

        bsdf_t* phase = nullptr;
        i_medium_t* medium = factory().has_media() ? current_medium(context.medium_stack) : nullptr;
        if (medium) {
            ray_t segment = ray;
            // Limits the medium to the stretch before the surface, so a scattering point cannot
            // lie behind the hit.
            segment.t_far = hit.t;
            segment = medium_space_ray(segment, current_medium_instance(context.medium_stack));
            float t = 0.0f, scatter_pdf = 0.0f, scatter_reverse_pdf = 0.0f, pass_pdf = 1.0f;
            const spectral_value_t medium_weight = medium->sample_distance(
                segment, sample.arrays_1d[static_cast<std::size_t>(arrays_.medium_1d)][b], t, phase, scatter_pdf,
                scatter_reverse_pdf, pass_pdf, context);
            if (all_lanes_zero(medium_weight))
                break;
            path.throughput *= medium_weight;
            // A phase function means the ray scattered before it reached the surface. The surface
            // hit is then dropped and the new vertex lies in the volume. Without one the ray
            // passed, and the density takes the chance of passing.
            if (phase) {
                surface_hit_t point;
                reset_hit(point);
                point.P = ray.origin + ray.direction * t;
                point.t = t;
                point.epsilon_scale = std::max(max_abs3(point.P), t);
                path.vertex = point;
                path.bsdf = phase;
                mis_density *= scatter_pdf;
            } else {
                mis_density *= pass_pdf;
            }
        }
        if (!phase) {
            // the camera's own ray sees what it meets directly when it crossed no medium but a vacuum (a
            // scene without media leaves `medium` null, and is_vacuum uncalled)
            const bool seen_directly = b == 0 && (!medium || is_vacuum(medium));
            if (!surface_events(hit, camera_ray, seen_directly, specular_only, previous_flags, mis_density, previous,
                                sample, path, context))
                break;
            const face_group_t* group = face_group_of(hit);
            const bsdf_t* bsdf =
                group && group->material ? group->material->create_bsdf(ray, hit, context) : nullptr;
            if (!bsdf)
                break;
            path.vertex = hit;
            path.bsdf = bsdf;
        }
        if (!straight) {
            // The camera's own density is left out, as the count is still 0 at step 0. The
            // smallest density of the later bounces scales the secondary clamp in surface_events,
            // so unlikely paths are clamped harder.
            if (path.scatter_count > 0)
                path.min_density = std::min(path.min_density, density);
            ++path.scatter_count;
        }
        ++path.b;
        // b has already been raised, and a light sample would add one more segment. At the last
        // allowed vertex it is skipped, so no path exceeds max_path_length.
        if (path.bsdf->matches(31) && path.b < settings_.max_path_length)
            direct_lighting(path, sample, context);
    }
    acc.pop_state();
    // Values refused on the way to the film are added to the instance's running count.
    dropped_values += append_film_sample(acc, 0, sample.film_x, sample.film_y, 0.0f, 1.0f, eye_layer, samples, context);
}

// Collects the light at a surface the path has reached and returns whether the path goes on. Only
// an environment hit ends it; an emitting surface can still scatter.
bool path_trace_integrator_instance_t::surface_events(const surface_hit_t& hit, bool camera_ray, bool seen_directly,
                                                      bool specular_only, std::uint32_t previous_flags,
                                                      float mis_density, const surface_hit_t& previous,
                                                      const camera_sample_t& sample, path_state_t& path,
                                                      render_context_t& context)
{
    path_accumulator_t& acc = accumulator();
    const std::uint32_t record_flags = hit.shading->flags;
    float emission_factor = 1.0f;

    i_2d_spectrum_t* background = factory().background_image();
    // camera_ray stays true through straight passages, so the background image also shows behind
    // surfaces that let the camera's ray pass unbent.
    if (camera_ray && (record_flags & shading_record_t::environment_flag) && background) {
        const point_2d_t st{{sample.film_x * inverse_width(), -(sample.film_y * inverse_height())}};
        i_2d_numeric_t* opacity = factory().background_opacity();
        const float alpha = opacity ? held_to(opacity->evaluate(st, context), 0.0f, 1.0f) : 1.0f;
        acc.push_state();
        acc.move(lpe_light, lpe_diffuse, lpe_symbol_t());
        acc.accumulate(path.throughput * background->evaluate_illuminant(st, context) * alpha, 0);
        acc.pop_state();
        // The environment gets what the image leaves over: an opacity of 0.25 lets 0.75 of its
        // emission through, and a missing opacity input lets none through.
        emission_factor = 1.0f - alpha;
    }

    const emission_sampler_t* lights = factory().emission_sampler();
    if ((record_flags & shading_record_t::emissive_flag) && lights) {
        const i_emission_t* emitter = lights->emitter_of_instance(hit.instance_id);
        const float pick = lights->element_probability(hit.instance_id, hit.primitive_id);
        if (emitter && pick > 0.0f) {
            emission_record_t* records = nullptr;
            emission_record_t** tail = &records;
            float weight_sum = 0.0f;
            emitter->emission_at_hit(previous, hit, 1.0f, weight_sum, tail, context);
            // Cases in which the hit is not shared with light samples: none are taken, the path
            // has met only singular bounces, or caustics are on and the last bounce was singular.
            // With caustics off, a singular bounce after a diffuse one leaves w at 0 and drops the
            // light.
            const bool counts_whole = settings_.light_samples == 0 || specular_only ||
                                      (settings_.caustics && (previous_flags & lobe_flags::singular));
            for (const emission_record_t* r = records; r; r = r->next) {
                float w = 0.0f;
                if (counts_whole) {
                    w = 1.0f;
                } else if (settings_.use_mis && !(previous_flags & lobe_flags::singular)) {
                    const float n = path.direct_count == 1 ? static_cast<float>(settings_.light_samples) : 1.0f;
                    // The density with which light sampling would have picked this point,
                    // multiplied by the number of samples taken. With density 0.25, pick 0.5 and n
                    // = 4 it is 0.5. Against a path density of 0.5 the squares are equal and w is
                    // 0.5.
                    const float light_density = r->density * pick * n;
                    const float p2 = mis_density * mis_density;
                    const float sum = p2 + light_density * light_density;
                    w = sum > 0.0f ? p2 / sum : 0.0f;
                }
                spectral_value_t contribution = path.throughput * r->value * (w * emission_factor);
                if (all_lanes_zero(contribution))
                    continue;
                acc.push_state();
                acc.move(lpe_light, r->lobe_flags & lobe_flags::glossy ? lpe_glossy : lpe_diffuse, r->label);
                // Applied to each emission record on its own, before accumulation, so one bright
                // record does not reduce the others.
                clamp(contribution, specular_only ? specular_threshold_ : secondary_threshold_ * path.min_density);
                acc.accumulate(contribution, 0);
                acc.pop_state();
            }
        }
    }

    if (record_flags & shading_record_t::environment_flag) {
        add_background_event(acc, seen_directly, path.throughput, context);
        return false;
    }
    return true;
}

} // namespace quorvel
