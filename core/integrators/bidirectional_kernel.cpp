// The bidirectional kernel: the light and eye subpaths of one camera sample, the density of reaching the
// light start directly, and the dispatch of every join to its strategy.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "core/cameras/camera.h"
#include "core/integrators/bidirectional_factory.h"
#include "core/integrators/bidirectional_helpers.h"
#include "core/integrators/film_samples.h"
#include "core/integrators/kernel_helpers.h"
#include "core/lights/emission_sampler.h"
#include "core/media/medium_stack.h"
#include "core/samplers/sampler.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

// One set of these lets walk() serve both sides. The array ids select sample arrays whose entry j
// belongs to step j of the walk, so a surface passed straight through still uses up its entry.
struct bidirectional_integrator_instance_t::walk_t {
    std::int32_t max_length;
    std::int32_t roulette_start;
    bool eye;
    std::int32_t direction_2d;
    std::int32_t lobe_1d;
    std::int32_t roulette_1d;
    sml::float2 first_direction; // the eye's sampling at the camera takes the camera's second pair
};

namespace {

// Vertex 0 before its start: no ids, no distance, no material table, no instance.
void preset_start(subpath_t& path)
{
    // Zero until set_start runs: when the camera start fails, connect_subpaths then finds no eye
    // vertices instead of those of the sample before.
    path.count = 0;
    path_vertex_t& v = path.vertices[0];
    reset_hit(v.hit);
    v.bsdf = nullptr;
    v.pdf_fwd = 0.0f;
    std::fill(path.labels.begin(), path.labels.end(), label_t());
}

// Makes the path one vertex long. The hit's instance and primitive ids must be set before the
// call, because emitter_point_pdf later finds the emitter through the stored hit.
void set_start(subpath_t& path, const spectral_value_t& weight, const surface_hit_t& hit, const bsdf_t* bsdf,
               float density)
{
    path_vertex_t& v = path.vertices[0];
    v.throughput = weight;
    v.hit = hit;
    v.bsdf = bsdf;
    v.pdf_fwd = density;
    v.wo = hit.Ng;
    v.all_specular = true;
    v.min_pdf = FLT_MAX;
    v.position_error = position_error_bound(hit.P);
    path.events[0] = path_event_t{};
    path.count = 1;
}

} // namespace

// Replaces the drawn lobe's densities by those of all lobes together, since another strategy could
// have made the same direction through another lobe. The eye scatters forward with eval_pdf and
// back with the adjoint; the light does the opposite. The sampled throughput weight is not
// touched.
void whole_densities(const bsdf_t& bsdf, const vector4_t& wo, bool eye, bsdf_sample_t& drawn,
                     spectral_value_t& reverse_weight, float& reverse_density, render_context_t& context)
{
    float whole = 0.0f, back = 0.0f;
    if (eye)
        bsdf.eval_pdf(wo, drawn.direction, lobe_flags::all, whole, context);
    else
        bsdf.eval_adjoint_pdf(wo, drawn.direction, lobe_flags::all, whole, context);
    const spectral_value_t back_value = eye ? bsdf.eval_adjoint_pdf(drawn.direction, wo, lobe_flags::all, back, context)
                                            : bsdf.eval_pdf(drawn.direction, wo, lobe_flags::all, back, context);
    // A zero from either evaluation keeps the number that sampling gave.
    if (whole > 0.0f)
        drawn.pdf = whole;
    if (back > 0.0f) {
        reverse_density = back;
        // Value over density, the form in which walk() takes its reverse roulette factor: a value
        // of 0.3 at density 0.6 gives 0.5.
        reverse_weight = back_value * (1.0f / back);
    }
}

// Runs before each subpath, because the light walk toggles media on the same stack and the eye
// must start again from the scene's own medium.
void bidirectional_integrator_instance_t::prepare_walk(render_context_t& context) const
{
    context.lane_weight = spectral_value_t(1.0f);
    context.pixel_sample = &context.sampler->sample;
    medium_stack_reset(context.medium_stack, 0, -1, nullptr, context.scene->medium());
}

void bidirectional_integrator_instance_t::trace_sample(film_sample_list_t& samples, render_context_t& context)
{
    if (!context.sampler || !context.camera_instance || !context.scene)
        throw std::logic_error("a camera sample traced without its sampler, camera or scene");
    // The order is fixed: the joins read both subpaths and also light_start_pdf_, which is set at
    // the end of the light's.
    if (!trace_light_subpath(context))
        return;
    trace_eye_subpath(context);
    connect_subpaths(samples, context);
}

bool bidirectional_integrator_instance_t::trace_light_subpath(render_context_t& context)
{
    preset_start(light_);
    prepare_walk(context);
    const camera_sample_t& sample = context.sampler->sample;
    const emission_sampler_t* lights = factory().emission_sampler();

    const float u = sample.arrays_1d[static_cast<std::size_t>(arrays_.light_start_1d)][0];
    const float v = sample.arrays_2d[static_cast<std::size_t>(arrays_.light_start_2d)][0][1];
    // Without lights the zero probability also keeps the null pointer from being used below.
    const emission_sampler_t::pick_t pick =
        lights ? lights->pick(u) : emission_sampler_t::pick_t{0, 0.0f, 0.0f};
    const i_emission_t* emitter = pick.probability > 0.0f ? lights->emitter_of(pick.position) : nullptr;
    if (!emitter)
        return false;
    const emission_sampler_t::element_t& element = lights->elements()[static_cast<std::size_t>(pick.position)];
    surface_hit_t hit;
    reset_hit(hit);
    bsdf_t* bsdf = nullptr;
    float area_density = 0.0f;
    spectral_value_t weight;
    const float uv[2] = {pick.remapped, v};
    emitter->sample_emission(weight, hit, bsdf, area_density, uv, element.element, context);
    // Chance of the element times density on its area: 0.25 and 2 give 0.5. The negated test below
    // also turns away a NaN.
    const float start_density = pick.probability * area_density;
    if (!(start_density > 0.0f) || !bsdf || !hit.shading)
        return false;
    hit.instance_id = element.instance;
    hit.primitive_id = element.element;
    // Only the pick's probability is divided out here: an element picked with probability 0.25 has
    // its weight multiplied by 4.
    set_start(light_, weight * refined_reciprocal(pick.probability), hit, bsdf, start_density);

    walk(light_,
         walk_t{settings_.max_light_length, settings_.light_roulette_start, false, arrays_.light_direction_2d,
                arrays_.light_lobe_1d, arrays_.light_roulette_1d, sml::float2{{0.0f, 0.0f}}},
         context);
    // Has to follow the walk, since it reads the light's vertex 1 as the receiver.
    light_start_pdf_ = light_start_pdf(light_, context);
    return true;
}

void bidirectional_integrator_instance_t::trace_eye_subpath(render_context_t& context)
{
    preset_start(eye_);
    prepare_walk(context);
    const camera_sample_t& sample = context.sampler->sample;
    const sml::float2 film{{sample.film_x * inverse_width(), sample.film_y * inverse_height()}};
    const sml::float2 lens{{sample.lens_u, sample.lens_v}};
    // The camera says which pair it consumes first. That order decides which pair start_path uses
    // for the start and which one walk() gets as its first direction.
    const bool film_first = context.camera_instance->film_sample_first();
    const camera_samples_t points{film_first ? film : lens, film_first ? lens : film};

    spectral_value_t weight;
    surface_hit_t hit;
    reset_hit(hit);
    float density = 0.0f;
    bsdf_t* bsdf = nullptr;
    context.camera_instance->start_path(weight, hit, density, bsdf, points, 0.5f, context);
    if (!(density > 0.0f) || !bsdf || !hit.shading)
        return;
    set_start(eye_, weight, hit, bsdf, density);
    walk(eye_,
         walk_t{settings_.max_eye_length, settings_.eye_roulette_start, true, arrays_.eye_direction_2d,
                arrays_.eye_lobe_1d, arrays_.eye_roulette_1d, points.second},
         context);
}

// Step j samples the scattering at the current hit, then stores that hit as vertex n, then traces
// on to the next one. Storing waits for the sampling because a surface passed straight through
// must not become a vertex. So j counts hits and n counts vertices: if hit 2 is passed through,
// hit 3 becomes vertex 2, measured from vertex 1.
void bidirectional_integrator_instance_t::walk(subpath_t& path, const walk_t& w, render_context_t& context)
{
    const camera_sample_t& sample = context.sampler->sample;
    i_scene_t* scene = context.scene;
    surface_hit_t hit = path.vertices[0].hit;
    const bsdf_t* bsdf = path.vertices[0].bsdf;
    float hit_error = path.vertices[0].position_error;
    vector4_t ray_direction{0.0f, 0.0f, 1.0f, 0.0f};
    float p = path.vertices[0].pdf_fwd;
    spectral_value_t throughput = path.vertices[0].throughput;
    std::int32_t n = 1;
    bool all_specular = true;
    // Running products since the last stored vertex; surfaces passed through multiply into them,
    // and they restart at 1 once a vertex is stored.
    float reverse_pdf = 1.0f, reverse_roulette = 1.0f, previous_cosine = 0.0f;
    std::uint32_t previous_flags = 0;
    float smallest = FLT_MAX;

    // stores the current hit as vertex n; false when its density is no longer finite
    const auto store = [&](std::int32_t j) {
        const path_vertex_t& previous = path.vertices[static_cast<std::size_t>(n - 1)];
        const float d2 = length_squared3(hit.P - previous.hit.P);
        // Turns the directional density into one per area: cosine 0.5 at distance 2 gives 0.125.
        // As p is never restarted, pdf_fwd is the density of the whole subpath up to this vertex.
        // Coinciding points divide by zero and fail the finite test below.
        const float g = std::fabs(dot3(hit.Ng, ray_direction)) / d2;
        p *= g;
        if (!std::isfinite(p))
            return false;
        // The event at n describes the step between n - 1 and n: the area density of reaching n -
        // 1 backwards from n, its roulette factor, the bare geometry factor for joins that bring
        // their own density, and the lobe flags drawn at n - 1.
        path.events[static_cast<std::size_t>(n)] =
            path_event_t{previous_cosine / d2 * reverse_pdf, reverse_roulette, previous_cosine / d2,
                         static_cast<std::int32_t>(previous_flags), j};
        path_vertex_t& v = path.vertices[static_cast<std::size_t>(n)];
        v.throughput = throughput;
        v.hit = hit;
        v.bsdf = bsdf;
        v.pdf_fwd = p;
        v.wo = -ray_direction;
        v.all_specular = all_specular;
        v.min_pdf = w.eye ? smallest : FLT_MAX;
        v.position_error = hit_error;
        ++n;
        return true;
    };

    for (std::int32_t j = 0; j < w.max_length; ++j) {
        const std::size_t jj = static_cast<std::size_t>(j);
        // The environment ends the eye subpath as a last vertex with a null bsdf, so this test
        // must come before the sampling.
        if (w.eye && (record_flags(hit) & shading_record_t::environment_flag)) {
            if (j >= 1)
                store(j);
            break;
        }
        const sml::float2 u2 = w.eye && j == 0 ? w.first_direction : sample.arrays_2d[static_cast<std::size_t>(w.direction_2d)][jj];
        const float u1 = w.eye && j == 0 ? 0.0f : sample.arrays_1d[static_cast<std::size_t>(w.lobe_1d)][jj];
        bsdf_sample_t drawn;
        std::uint32_t flags = 0;
        label_t label;
        spectral_value_t reverse_weight;
        float reverse_density = 0.0f;
        spectral_value_t weight =
            w.eye ? bsdf->sample_bidir(-ray_direction, drawn, u2, u1, lobe_flags::all, flags, label, reverse_weight,
                                       reverse_density, context)
                  : bsdf->sample_adjoint_bidir(-ray_direction, drawn, u2, u1, lobe_flags::all, flags, label,
                                               reverse_weight, reverse_density, context);
        path.labels[jj] = label;
        // Singular and straight lobes keep the densities they were drawn with. The call must
        // precede the reverse products and the smallest density, which take the replaced numbers.
        if (j >= 1 && !(flags & (lobe_flags::singular | lobe_flags::straight)) && drawn.pdf > 0.0f)
            whole_densities(*bsdf, -ray_direction, w.eye, drawn, reverse_weight, reverse_density, context);
        reverse_pdf *= reverse_density;
        // The survival chance that the roulette below would give a walk coming the other way, with
        // the same bounds: 0.3 stays 0.3, and 1.4 becomes 1.
        reverse_roulette *= held_to(largest_lane(reverse_weight * context.lane_weight), 1e-5f, 1.0f);

        const bool pass_through = (flags & lobe_flags::transmission) && (flags & lobe_flags::straight);
        if (!pass_through) {
            if (j >= 1) {
                if (!store(j))
                    break;
                // Updated after storing, so a vertex's flag speaks of the vertices before it and
                // not of itself. The same holds for the smallest density.
                all_specular = all_specular && (flags & lobe_flags::singular);
            }
            previous_cosine = std::fabs(dot3(hit.Ng, drawn.direction));
            reverse_pdf = 1.0f;
            reverse_roulette = 1.0f;
            previous_flags = flags;
            if (w.eye)
                smallest = std::min(smallest, drawn.pdf);
        }
        // The last permitted hit is stored but sends out no ray, so a subpath has at most
        // max_length vertices with its start: 3 allows the start and two hits.
        if (j + 1 == w.max_length)
            break;
        if (all_lanes_zero(weight) || !(drawn.pdf > 0.0f))
            break;
        float density = drawn.pdf;
        if (j >= w.roulette_start) {
            // Survival goes into both numbers: a weight of 0.25 gives q = 0.25, the survivor's
            // weight returns to 1, and the density, and with it pdf_fwd, is quartered.
            const float q = held_to(largest_lane(weight * context.lane_weight), 1e-5f, 1.0f);
            if (sample.arrays_1d[static_cast<std::size_t>(w.roulette_1d)][jj] > q)
                break;
            density *= q;
            weight *= refined_reciprocal(q);
        }
        p *= density;
        throughput *= weight;
        // Straight transmission counts here too: it makes no vertex, yet the ray still enters or
        // leaves the medium.
        if ((flags & lobe_flags::transmission) && hit.instance) {
            const face_group_t* group = face_group_of(hit);
            if (group && group->medium)
                medium_stack_toggle(context.medium_stack, hit.instance_id, hit.instance, group->medium);
        }

        // every vertex but the camera's is a surface point, which the ray leaves from the side it goes to
        const vector4_t origin =
            w.eye && j == 0 ? hit.P : off_surface(hit.P, hit.Ng, hit_error, drawn.direction);
        const ray_t ray = make_ray(origin, drawn.direction, hit.epsilon_scale * settings_.epsilon);
        surface_hit_t next;
        reset_hit(next);
        scene->intersect(ray, next, context);
        ++context.ray_count;
        ray_direction = drawn.direction;
        if (!next.shading)
            break;
        const bool environment = (next.shading->flags & shading_record_t::environment_flag) != 0;
        if (!w.eye && environment)
            break;
        const float next_error = position_error_bound(next.P);
        // Ends the walk where rounding could be half the step or more, as at t = 0.01 with an
        // error of 0.005; distance and geometry factor would mean little there.
        if (std::max(next_error, step_error_128(next.t)) >= 0.5f * next.t)
            break;
        const face_group_t* group = face_group_of(next);
        const bsdf_t* next_bsdf = group && group->material ? group->material->create_bsdf(ray, next, context) : nullptr;
        // a surface without scattering cannot be a vertex; the environment is stored without one
        if (!next_bsdf && !environment)
            break;
        hit = next;
        hit_error = next_error;
        bsdf = next_bsdf;
    }

    // A point start cannot be reached by the other side's scattering, so both the stored density
    // and the factor that joins multiply by are zeroed.
    if (n >= 2 && (record_flags(path.vertices[0].hit) & shading_record_t::point_flag)) {
        path.events[1].pdf_rev = 0.0f;
        path.events[1].g_prev = 0.0f;
    }
    // Nothing lies beyond the last vertex, so its backward numbers depend on the join; the neutral
    // 1 replaces what a discarded direction left.
    path.events[static_cast<std::size_t>(n - 1)].pdf_rev = 1.0f;
    path.events[static_cast<std::size_t>(n - 1)].rr_rev = 1.0f;
    path.count = n;
}

// The density with which light sampling from vertex 1 would have chosen this start. Alone, the
// start has no receiver and keeps the density it was drawn with.
float bidirectional_integrator_instance_t::light_start_pdf(const subpath_t& light, render_context_t& context) const
{
    if (light.count < 2)
        return light.vertices[0].pdf_fwd;
    return emitter_point_pdf(light.vertices[0].hit, &light.vertices[1].hit, context);
}

// Density per area of choosing this point on its emitter, including the pick of the element. With
// a receiver it is the density of sampling light for that point, without one that of starting a
// light path. Zero means this emitter or element cannot be picked.
float bidirectional_integrator_instance_t::emitter_point_pdf(const surface_hit_t& point, const surface_hit_t* receiver,
                                                             render_context_t& context) const
{
    const emission_sampler_t* lights = factory().emission_sampler();
    const i_emission_t* emitter = lights ? lights->emitter_of_instance(point.instance_id) : nullptr;
    if (!emitter)
        return 0.0f;
    const float pick = lights->element_probability(point.instance_id, point.primitive_id);
    if (!(pick > 0.0f))
        return 0.0f;
    return pick * (receiver ? emitter->direct_position_pdf(*receiver, point, context)
                            : emitter->emission_position_pdf(point, context));
}

float bidirectional_integrator_instance_t::eye_number(std::int32_t s, const render_context_t& context) const
{
    // Indexed by the vertex alone, so a vertex gets the same number in each join it takes part in.
    return context.sampler->sample.arrays_1d[static_cast<std::size_t>(arrays_.eye_evaluation_1d)][s];
}

float bidirectional_integrator_instance_t::light_number(std::int32_t t, const render_context_t& context) const
{
    return context.sampler->sample.arrays_1d[static_cast<std::size_t>(arrays_.light_evaluation_1d)][t];
}

void bidirectional_integrator_instance_t::connect_subpaths(film_sample_list_t& samples, render_context_t& context)
{
    const std::int32_t light_count = light_.count;
    const std::int32_t eye_count = eye_.count;
    if (light_count == 0)
        return;
    path_accumulator_t& acc = accumulator();
    acc.clear_set(0);
    acc.push_state();
    straight_camera_ray_ = true;
    // Lengths count segments: 3 light and 4 eye vertices make at most 7 - 1 = 6.
    const std::int32_t longest = std::min(settings_.max_combined_length, light_count + eye_count - 1);
    for (std::int32_t s = 0; s < eye_count; ++s) {
        const path_event_t& event = eye_.events[static_cast<std::size_t>(s)];
        if (s >= 2 && !(event.flags_prev & lobe_flags::straight))
            straight_camera_ray_ = false;
        if (s >= 1) {
            const path_event_t& before = eye_.events[static_cast<std::size_t>(s - 1)];
            const std::uint32_t flags = static_cast<std::uint32_t>(event.flags_prev);
            // The automaton's state is the prefix up to eye vertex s and is extended as s grows,
            // so s has to rise one by one. The label is that of the lobe drawn at the vertex
            // before.
            acc.move(s == 1 ? lpe_camera : lpe_event_number(flags), scattering_number(flags),
                     eye_.labels[static_cast<std::size_t>(before.label_slot)]);
            // Slots between two vertices belong to surfaces passed straight through: with vertices
            // at slots 1 and 4, slots 2 and 3 each add a transmission.
            for (std::int32_t slot = before.label_slot + 1; slot < event.label_slot; ++slot)
                acc.move(lpe_transmit, lpe_straight, eye_.labels[static_cast<std::size_t>(slot)]);
        }
        for (std::int32_t l = 1; l <= longest; ++l) {
            // t is the light vertex that completes a path of l segments; -1 means the eye subpath
            // hit the light by itself.
            const std::int32_t t = l - s - 1;
            if (t < -1 || t > light_count - 1)
                continue;
            // A light start is not joined to the camera; a light seen directly comes from s = 1
            // alone, which emitted_weight therefore gives the weight 1.
            if (s == 0) {
                if (t >= 1)
                    connect_to_camera(t, samples, context);
            } else if (t == -1) {
                add_emitted(s, context);
            } else if (t == 0) {
                const std::uint32_t flags = record_flags(eye_.vertices[static_cast<std::size_t>(s)].hit);
                if (!(flags & (shading_record_t::environment_flag | no_connection_flag))) {
                    connect_light_start(s, context);
                    sample_lights(s, context);
                }
            } else {
                connect_vertices(s, t, context);
            }
        }
    }
    acc.pop_state();
    const camera_sample_t& sample = context.sampler->sample;
    dropped_values += append_film_sample(acc, 0, sample.film_x, sample.film_y, 0.0f, 1.0f, eye_layer, samples, context);
}

} // namespace quorvel
