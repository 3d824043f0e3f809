// The deprecated bidirectional kernel: the two subpaths of a camera sample, every join of them up to the
// combined length, each join's ends split into diffuse and glossy parts for the outputs, and the power
// heuristic over the strategies that make the same path, summed in double precision.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "core/cameras/camera.h"
#include "core/integrators/bidirectional_helpers.h"
#include "core/integrators/bidirectional_integrator_deprecated.h"
#include "core/integrators/film_samples.h"
#include "core/integrators/kernel_helpers.h"
#include "core/lights/emission_sampler.h"
#include "core/media/medium_stack.h"
#include "core/samplers/sampler.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

// Holds what differs between the two walks, so that one loop serves both. The three array members
// are indices into the camera sample's arrays. max_vertices counts the start as well, so 1 means
// that no ray is cast; roulette_start is the first step, counted from 0, that plays roulette.
struct bidirectional_integrator1_instance_t::walk_t {
    std::int32_t max_vertices;
    std::int32_t roulette_start;
    bool eye;
    std::int32_t direction_2d;
    std::int32_t lobe_1d;
    std::int32_t roulette_1d;
    sml::float2 first_direction; // the camera's own pair, for the eye's sampling at the camera
};

// One end of a join: its value (bsdf value times the subpath's throughput), the part of it that its
// diffuse lobes on the join's side give, and its event.
struct bidirectional_integrator1_instance_t::end_t {
    spectral_value_t full;
    // accumulate_split takes the glossy part as full - diffuse, so this must be filled before that
    // call. Joins of stored vertices leave it empty at first and evaluate it after the shadow ray
    // and the weight have let the join through.
    spectral_value_t diffuse;
    lpe_symbol_t event;
};

namespace {

// True when two points at distance d are too close for their rounding errors to tell the join's direction.
bool too_close(const vector4_t& a, const vector4_t& b, float d)
{
    // The bounds are worked out from the positions, since the walks of this kernel don't fill in
    // the vertices' own position_error.
    const float error = std::max(std::max(position_error_bound(a), position_error_bound(b)), step_error_128(d));
    return !(error < 0.5f * d);
}

// Reflection when `toward` and the vertex's back direction lie on the same side of its geometric normal.
std::uint32_t side_of(const path_vertex_t& v, const vector4_t& toward)
{
    // Comparing signs by their product works whichever way Ng points: cosines of 0.5 and 0.5, or
    // of -0.5 and -0.5, both give 0.25. A direction lying exactly in the surface gives 0 and
    // counts as transmission.
    return dot3(toward, v.hit.Ng) * dot3(v.wo, v.hit.Ng) > 0.0f ? lobe_flags::reflection : lobe_flags::transmission;
}

lpe_symbol_t side_event(std::uint32_t side)
{
    const lpe_symbols_t& sym = lpe_symbols();
    return side == lobe_flags::reflection ? sym.reflect : sym.transmit;
}

// The event of a stored vertex, from the lobe that was sampled to make it: "R" or "T", "S", "G" or "D".
lpe_symbol_t stored_event(std::uint32_t flags)
{
    const lpe_symbols_t& sym = lpe_symbols();
    return flags & lobe_flags::reflection ? sym.reflect : sym.transmit;
}

// The value of a join's end toward `toward` (mask 127) with its density and roulette factor; the
// adjoint for the light side.
spectral_value_t end_value(const path_vertex_t& v, const vector4_t& toward, bool adjoint, float& pdf, float& rr,
                           render_context_t& context)
{
    const spectral_value_t f = adjoint ? v.bsdf->eval_adjoint_pdf(v.wo, toward, lobe_flags::all, pdf, context)
                                       : v.bsdf->eval_pdf(v.wo, toward, lobe_flags::all, pdf, context);
    // The factor is taken from the function alone, before the throughput comes in, because the
    // walk's roulette also looks at one step's weight. With the throughput included, the weights
    // would assume survival chances that the walk doesn't use.
    rr = roulette_factor(f, pdf, context);
    return f * v.throughput;
}

spectral_value_t diffuse_value(const path_vertex_t& v, const vector4_t& toward, bool adjoint,
                               render_context_t& context)
{
    // The side is part of the mask so that the diffuse value matches the one reflection or
    // transmission event the join reports. The density is dropped: the weights use that of the
    // whole function, from end_value.
    const std::uint32_t mask = side_of(v, toward) | lobe_flags::diffuse;
    float pdf = 0.0f;
    const spectral_value_t f = adjoint ? v.bsdf->eval_adjoint_pdf(v.wo, toward, mask, pdf, context)
                                       : v.bsdf->eval_pdf(v.wo, toward, mask, pdf, context);
    return f * v.throughput;
}

void set_start(subpath_t& path, const spectral_value_t& weight, const surface_hit_t& hit, const bsdf_t* bsdf,
               float density)
{
    path_vertex_t& v = path.vertices[0];
    v.throughput = weight;
    v.hit = hit;
    v.bsdf = bsdf;
    v.pdf_fwd = density;
    // A start has no vertex before it, so the normal stands in as its back direction. An emitter's
    // scattering function takes the normal there, and side_of then judges a join by its own
    // direction alone.
    v.wo = hit.Ng;
    v.all_specular = true;
    v.min_pdf = FLT_MAX;
    path.events[0] = path_event_t{};
    path.count = 1;
}

// Runs before both walks. The light walk can end inside a medium, and the eye walk must not
// inherit that stack or the lane weights left behind.
void prepare_walk(render_context_t& context)
{
    context.lane_weight = spectral_value_t(1.0f);
    context.pixel_sample = &context.sampler->sample;
    medium_stack_reset(context.medium_stack, 0, -1, nullptr, context.scene->medium());
}

} // namespace

// The joins read both subpaths from members, so they come last. Without a usable light start the
// sample ends early and appends nothing. If the eye subpath fails instead, connect_subpaths still
// appends a sample, with nothing accumulated in it.
void bidirectional_integrator1_instance_t::trace_sample(film_sample_list_t& samples, render_context_t& context)
{
    if (!context.sampler || !context.camera_instance || !context.scene)
        throw std::logic_error("a camera sample traced without its sampler, camera or scene");
    if (!trace_light_subpath(context))
        return;
    trace_eye_subpath(context);
    connect_subpaths(samples, context);
}

bool bidirectional_integrator1_instance_t::trace_light_subpath(render_context_t& context)
{
    light_.count = 0;
    eye_.count = 0;
    prepare_walk(context);
    const camera_sample_t& sample = context.sampler->sample;
    const emission_sampler_t* lights = factory().emission_sampler();
    const float u = sample.arrays_1d[static_cast<std::size_t>(arrays_.light_start_1d)][0];
    const float v = sample.arrays_2d[static_cast<std::size_t>(arrays_.light_start_2d)][0][1];
    // Without lights the substitute pick has probability 0, so the null `lights` is not
    // dereferenced below. A real pick hands back a remapped number, which is paired with v to
    // place the point on the element.
    const emission_sampler_t::pick_t pick = lights ? lights->pick(u) : emission_sampler_t::pick_t{0, 0.0f, 0.0f};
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
    // A pick chance of 0.25 and an area density of 2 give 0.5, which becomes pdf_fwd of vertex 0
    // and the base of the walk's running product. The pick's chance is divided out of the weight
    // separately, since sample_emission is not told of it.
    const float start_density = pick.probability * area_density;
    if (!(start_density > 0.0f) || !bsdf || !hit.shading)
        return false;
    hit.instance_id = element.instance;
    hit.primitive_id = element.element;
    set_start(light_, weight * refined_reciprocal(pick.probability), hit, bsdf, start_density);
    walk(light_,
         walk_t{settings_.max_light_length, settings_.light_roulette_start, false, arrays_.light_direction_2d,
                arrays_.light_lobe_1d, arrays_.light_roulette_1d, sml::float2{{0.0f, 0.0f}}},
         context);

    // The order matters: the mode depends on the start's record, and light_start_pdf reads both
    // the mode and vertex 1, which the walk has made by now. The mode is on just for a start in
    // the surroundings; eye vertices then draw fresh starts and don't join the stored one.
    direct_mode_ = settings_.use_direct_lighting && (record_flags(light_.vertices[0].hit) & shading_record_t::environment_flag);
    light_start_pdf_ = light_start_pdf(context);
    // The storage for a fresh pick is a member because the pick is read again later, in
    // sample_light_start. Null means that there is no usable pick.
    pick_ = light_pick(sample, 0, arrays_.direct_pick_2d, arrays_.direct_pick_1d, fresh_pick_, context);
    if (pick_ && !(pick_->density > 0.0f))
        pick_ = nullptr;
    return true;
}

void bidirectional_integrator1_instance_t::trace_eye_subpath(render_context_t& context)
{
    eye_.count = 0;
    prepare_walk(context);
    const camera_sample_t& sample = context.sampler->sample;
    const sml::float2 film{{sample.film_x * inverse_width(), sample.film_y * inverse_height()}};
    const sml::float2 lens{{sample.lens_u, sample.lens_v}};
    const bool film_first = context.camera_instance->film_sample_first();
    // The camera says which of the two pairs it wants first. Both go to start_path, and the second
    // is handed to the walk as well, where it draws the direction of the first step.
    const camera_samples_t points{film_first ? film : lens, film_first ? lens : film};
    spectral_value_t importance;
    surface_hit_t hit;
    reset_hit(hit);
    float density = 0.0f;
    bsdf_t* bsdf = nullptr;
    context.camera_instance->start_path(importance, hit, density, bsdf, points, 0.5f, context);
    if (!(density > 0.0f) || !bsdf || !hit.shading)
        return;
    set_start(eye_, importance, hit, bsdf, density);
    walk(eye_,
         walk_t{settings_.max_eye_length + 1, settings_.eye_roulette_start, true, arrays_.eye_direction_2d,
                arrays_.eye_lobe_1d, arrays_.eye_roulette_1d, points.second},
         context);
}

// Extends a subpath step by step and records what the weights need: pdf_fwd is the density of the
// whole subpath up to a vertex, and the events hold the reverse densities of a walk coming from
// the other end. mis_weight and add_emitted rebuild these products, so a change to the roulette or
// the densities here must be made there too.
void bidirectional_integrator1_instance_t::walk(subpath_t& path, const walk_t& w, render_context_t& context)
{
    const camera_sample_t& sample = context.sampler->sample;
    std::int32_t n = 1;
    // Step k scatters at vertex k and makes vertex k + 1. n grows just when a vertex has been
    // stored, so leaving the loop early keeps the vertices finished so far.
    for (std::int32_t k = 0; k + 1 < w.max_vertices; ++k) {
        const std::size_t kk = static_cast<std::size_t>(k);
        const path_vertex_t& v = path.vertices[kk];
        if (!v.bsdf)
            break;
        const vector4_t wo = k == 0 ? vector4_t{0.0f, 0.0f, -1.0f, 0.0f} : v.wo;
        const bool camera_pair = w.eye && k == 0;
        // The eye's first step uses the camera's pair, so eye vertex 1 reads element 0 of the
        // arrays. At k = 0 the subtraction wraps around, but the element isn't read then. The
        // roulette array isn't shifted: both walks read it at k.
        const std::size_t element = w.eye ? kk - 1 : kk;
        const sml::float2 u2 =
            camera_pair ? w.first_direction : sample.arrays_2d[static_cast<std::size_t>(w.direction_2d)][element];
        const float u1 = camera_pair ? 0.0f : sample.arrays_1d[static_cast<std::size_t>(w.lobe_1d)][element];
        bsdf_sample_t drawn;
        std::uint32_t flags = 0;
        label_t label;
        spectral_value_t reverse_weight;
        float reverse_pdf = 0.0f;
        spectral_value_t f = w.eye ? v.bsdf->sample_bidir(wo, drawn, u2, u1, lobe_flags::all, flags, label,
                                                          reverse_weight, reverse_pdf, context)
                                   : v.bsdf->sample_adjoint_bidir(wo, drawn, u2, u1, lobe_flags::all, flags, label,
                                                                  reverse_weight, reverse_pdf, context);
        if (all_lanes_zero(f) || !(drawn.pdf > 0.0f))
            break;
        // Singular lobes keep the densities that the sampling reported, since evaluating them for
        // a given direction yields zero. Start vertices keep theirs as well.
        if (k >= 1 && !(flags & lobe_flags::singular)) {
            // a function of several lobes reports the density of the lobe that drew the direction; the joins
            // and the weights read whole functions, so the subpath keeps the densities of the whole function,
            // both ways (the weight stays the drawn lobe's, which estimates the whole function by itself)
            float whole = 0.0f, back = 0.0f;
            if (w.eye)
                v.bsdf->eval_pdf(wo, drawn.direction, lobe_flags::all, whole, context);
            else
                v.bsdf->eval_adjoint_pdf(wo, drawn.direction, lobe_flags::all, whole, context);
            const spectral_value_t back_value =
                w.eye ? v.bsdf->eval_adjoint_pdf(drawn.direction, wo, lobe_flags::all, back, context)
                      : v.bsdf->eval_pdf(drawn.direction, wo, lobe_flags::all, back, context);
            if (whole > 0.0f)
                drawn.pdf = whole;
            if (back > 0.0f) {
                reverse_pdf = back;
                reverse_weight = back_value * (1.0f / back);
            }
        }
        float p = drawn.pdf;
        if (k >= w.roulette_start) {
            // Survivors make up for the paths that end: with q = 0.25, a weight of 0.25 becomes 1
            // and a density of 2 becomes 0.5. The density has to carry q, because the weights
            // apply the same factor from the same step on. The floor of 1e-5 keeps the reciprocal
            // finite.
            const float q = held_to(largest_lane(f * context.lane_weight), 1e-5f, 1.0f);
            if (sample.arrays_1d[static_cast<std::size_t>(w.roulette_1d)][kk] > q)
                break;
            p *= q;
            f *= refined_reciprocal(q);
        }
        path_event_t& event = path.events[kk];
        // g_prev is the cosine at the previous vertex over the squared distance, so the product is
        // the density per area of stepping back onto that vertex. rr_rev is kept apart, since the
        // opposite walk would play roulette there just from its own start step on.
        event.pdf_rev = reverse_pdf * event.g_prev;
        event.rr_rev = held_to(largest_lane(reverse_weight * context.lane_weight), 1e-5f, 1.0f);
        // The medium is switched before the next ray is cast, so that the intersection and the
        // next material run with the stack of the side the ray is now on.
        if ((flags & lobe_flags::transmission) && v.hit.instance) {
            const face_group_t* group = face_group_of(v.hit);
            if (group && group->medium)
                medium_stack_toggle(context.medium_stack, v.hit.instance_id, v.hit.instance, group->medium);
        }

        const ray_t ray = spawn_ray(v.hit, drawn.direction, settings_.epsilon);
        surface_hit_t next;
        reset_hit(next);
        context.scene->intersect(ray, next, context);
        if (w.eye)
            ++context.ray_count;
        if (!next.shading)
            break;
        const bool background = (next.shading->flags & shading_record_t::environment_flag) != 0;
        // Light that leaves the scene offers nothing to join and isn't stored. The eye's
        // background hit is stored, because add_emitted reads the background from it.
        if (background && !w.eye)
            break;
        // When rounding errors reach half the distance, neither the direction nor 1 / d2 can be
        // relied on, and the subpath ends before such a vertex is stored.
        if (!background && std::max(position_error_bound(next.P), step_error_128(next.t)) >= 0.5f * next.t)
            break;
        const face_group_t* group = face_group_of(next);
        const bsdf_t* next_bsdf =
            !background && group && group->material ? group->material->create_bsdf(ray, next, context) : nullptr;

        const float d2 = next.t * next.t;
        path_vertex_t& stored = path.vertices[kk + 1];
        stored.throughput = v.throughput * f;
        stored.bsdf = next_bsdf;
        // The density goes on as a running product per area: a cosine of 0.5, p = 0.8, a previous
        // density of 0.5 and a distance of 2 give 0.5 * 0.8 * 0.5 / 4 = 0.05.
        stored.pdf_fwd = std::fabs(dot3(next.Ng, drawn.direction)) * p * v.pdf_fwd / d2;
        stored.wo = -drawn.direction;
        stored.all_specular = true;
        stored.min_pdf = FLT_MAX;
        stored.hit = next;
        // An event describes the step into its vertex, so events[i].flags_prev tells how vertex i
        // - 1 scattered, and the joins read it that way. The reverse fields stay zero until this
        // vertex scatters in the next step.
        path.events[kk + 1] = path_event_t{0.0f, 0.0f, std::fabs(dot3(v.hit.Ng, drawn.direction)) / d2,
                                           static_cast<std::int32_t>(flags), 0};
        n = k + 2;
        // the background ends the eye subpath; a vertex without scattering ends either
        if (background || !next_bsdf)
            break;
    }
    // A start that is a single point can't be hit by chance, so the density of stepping back onto
    // it is zero. g_prev is cleared as well, because the weights multiply it by reverse densities
    // they evaluate themselves.
    if (n >= 2 && (record_flags(path.vertices[0].hit) & shading_record_t::point_flag)) {
        path.events[1].pdf_rev = 0.0f;
        path.events[1].g_prev = 0.0f;
    }
    // The last vertex can hold reverse values from a step that drew a direction but stored no
    // vertex, so they are reset to 1. With two vertices this also replaces the zero set just
    // above, while g_prev keeps its own.
    path.events[static_cast<std::size_t>(n - 1)].pdf_rev = 1.0f;
    path.events[static_cast<std::size_t>(n - 1)].rr_rev = 1.0f;
    path.count = n;
}

float bidirectional_integrator1_instance_t::element_pick(const surface_hit_t& point) const
{
    const emission_sampler_t* lights = factory().emission_sampler();
    // Zero tells the callers that the light side can't start at this point, and they drop the
    // contribution or the density that depends on it.
    if (!lights || lights->elements().empty() || !lights->emitter_of_instance(point.instance_id))
        return 0.0f;
    return lights->element_probability(point.instance_id, point.primitive_id);
}

float bidirectional_integrator1_instance_t::light_start_pdf(render_context_t& context) const
{
    // In direct mode an eye vertex draws the start from where it stands, so the density is that of
    // sampling it from vertex 1's position. mis_weight uses it for the alternative that joins a
    // longer eye subpath to the start alone. Without a vertex 1 the start's own density is
    // returned.
    if (!direct_mode_ || light_.count < 2)
        return light_.vertices[0].pdf_fwd;
    const surface_hit_t& start = light_.vertices[0].hit;
    const float pick = element_pick(start);
    if (!(pick > 0.0f))
        return 0.0f;
    const i_emission_t* emitter = factory().emission_sampler()->emitter_of_instance(start.instance_id);
    return pick * emitter->direct_position_pdf(light_.vertices[1].hit, start, context);
}

// k counts the segments of the finished path: s = 2 and t = 1 join three eye vertices to two light
// vertices over 4 segments, and t = -1 means no light vertex. Set 0 gathers what belongs to the
// sample's own pixel and is appended once, after the loops.
void bidirectional_integrator1_instance_t::connect_subpaths(film_sample_list_t& samples, render_context_t& context)
{
    const std::int32_t light_count = light_.count;
    const std::int32_t eye_count = eye_.count;
    if (light_count == 0)
        return;
    const lpe_symbols_t& sym = lpe_symbols();
    path_accumulator_t& acc = accumulator();
    acc.clear_set(0);
    acc.push_state();
    for (std::int32_t s = -1; s < eye_count; ++s) {
        for (std::int32_t k = 1; k <= light_count + eye_count - 1 && k <= settings_.max_combined_length; ++k) {
            const std::int32_t t = k - s - 1;
            if (t < -1 || t > light_count - 1)
                continue;
            // The turn s = -1 joins nothing, nor does s = 0 with the light start: a light the
            // camera sees directly is found by add_emitted at s = 1.
            if (s == 0 && t >= 1)
                connect_to_camera(t, samples, context);
            else if (s >= 1 && t == -1)
                add_emitted(s, context);
            else if (s >= 1 && t == 0 && direct_mode_)
                sample_light_start(s, context);
            else if (s >= 1 && t == 0)
                connect_light_start(s, context);
            else if (s >= 1)
                connect_vertices(s, t, context);
        }
        // Moves over the scattering at vertex s, so the joins at s + 1 start from a state that
        // holds the events of vertices 0 to s. This works because the joins pop whatever they
        // pushed.
        const std::int32_t next = s + 1;
        if (next >= 1 && next <= eye_count - 1) {
            const std::uint32_t flags = static_cast<std::uint32_t>(eye_.events[static_cast<std::size_t>(next)].flags_prev);
            acc.move(next == 1 ? sym.camera : stored_event(flags), scattering_symbol(flags), nullptr, sym.stop);
        }
    }
    acc.pop_state();
    const camera_sample_t& sample = context.sampler->sample;
    dropped_values += append_film_sample(acc, 0, sample.film_x, sample.film_y, 0.0f, 1.0f, eye_layer, samples, context);
}

void bidirectional_integrator1_instance_t::move_light_events(std::int32_t t)
{
    const lpe_symbols_t& sym = lpe_symbols();
    // Turn e reports the scattering at vertex e - 1. For t = 2 that is vertex 1 and then the
    // start, as the light's event.
    for (std::int32_t e = t; e >= 1; --e) {
        const std::uint32_t flags = static_cast<std::uint32_t>(light_.events[static_cast<std::size_t>(e)].flags_prev);
        accumulator().move(e == 1 ? sym.light : stored_event(flags), scattering_symbol(flags), nullptr, sym.stop);
    }
}

void bidirectional_integrator1_instance_t::accumulate_split(const end_t& eye, const end_t& light, float scale,
                                                            std::int32_t set, std::int32_t t, bool lower_light_events)
{
    const lpe_symbols_t& sym = lpe_symbols();
    path_accumulator_t& acc = accumulator();
    const spectral_value_t eye_parts[2] = {eye.diffuse, eye.full - eye.diffuse};
    const spectral_value_t light_parts[2] = {light.diffuse, light.full - light.diffuse};
    const lpe_symbol_t kinds[2] = {sym.diffuse, sym.glossy};
    for (int e = 0; e < 2; ++e)
        for (int l = 0; l < 2; ++l) {
            const spectral_value_t value = eye_parts[e] * light_parts[l] * scale;
            if (all_lanes_zero(value))
                continue;
            acc.push_state();
            acc.move(eye.event, kinds[e], nullptr, sym.stop);
            acc.move(light.event, kinds[l], nullptr, sym.stop);
            if (lower_light_events)
                move_light_events(t);
            acc.accumulate(value, set);
            acc.pop_state();
        }
}

bool bidirectional_integrator1_instance_t::unoccluded(const surface_hit_t& a, const surface_hit_t& b,
                                                      const vector4_t& direction, float distance,
                                                      render_context_t& context) const
{
    // The ray stops an epsilon short of b, so that b's own surface isn't taken for an occluder.
    // Whatever the scene reports as occluding ends the join; this kernel doesn't walk through
    // surfaces that let light pass.
    const ray_t ray = spawn_ray(a, direction, settings_.epsilon, distance - b.epsilon_scale * settings_.epsilon);
    ++context.ray_count;
    return !context.scene->occluded(ray);
}

void bidirectional_integrator1_instance_t::add_emitted(std::int32_t s, render_context_t& context)
{
    const lpe_symbols_t& sym = lpe_symbols();
    path_accumulator_t& acc = accumulator();
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    const std::uint32_t flags = record_flags(y.hit);
    if (flags & shading_record_t::environment_flag) {
        acc.push_state();
        acc.move(sym.background, lpe_symbol_t(), nullptr, sym.stop);
        // weighed by the path, as the path tracer's background is: seen through a bounce it is dimmed;
        // eye vertex 1 ends the camera's own ray
        accumulate_background(acc, s == 1, y.throughput, 0, context);
        acc.pop_state();
    }
    if (!(flags & shading_record_t::emissive_flag))
        return;
    const emission_sampler_t* lights = factory().emission_sampler();
    const i_emission_t* emitter = lights ? lights->emitter_of_instance(y.hit.instance_id) : nullptr;
    if (!emitter)
        return;
    spectral_value_t emitted;
    bsdf_t* light_bsdf = nullptr;
    float area_density = 0.0f;
    emitter->eval_light_vertex(emitted, y.hit, light_bsdf, area_density, context);
    const float b = element_pick(y.hit) * area_density;
    if (!(b > 0.0f) || !light_bsdf)
        return;
    // a light's scattering function takes its normal first and the direction leaving it second; its eval
    // leaves the cosine at the light out (the adjoint has it), so it gives the radiance the eye receives
    float m = 0.0f;
    const spectral_value_t f = light_bsdf->eval_pdf(y.hit.Ng, y.wo, lobe_flags::all, m, context);
    const spectral_value_t value = f * emitted;
    if (all_lanes_zero(value))
        return;

    // At s = 1 the weight stays 1, since connect_subpaths makes no join of the lens with the light
    // start and so offers no other way to this path.
    double u = 1.0;
    if (s >= 2) {
        const double p = eye_.vertices[static_cast<std::size_t>(s)].pdf_fwd;
        double sum = p * p;
        double e = b;
        if (direct_mode_)
            e = static_cast<double>(element_pick(y.hit)) *
                emitter->direct_position_pdf(eye_.vertices[static_cast<std::size_t>(s - 1)].hit, y.hit, context);
        bool previous_singular = (eye_.events[static_cast<std::size_t>(s)].flags_prev & lobe_flags::singular) != 0;
        // The nearest alternative joins eye vertex s - 1 to the light start, with e as the density
        // of choosing this point there. A singular bounce at s - 1 rules that join out.
        if (!previous_singular) {
            const double alternative = eye_.vertices[static_cast<std::size_t>(s - 1)].pdf_fwd * e;
            sum += alternative * alternative;
        }
        // hand eye vertices s-1, s-2, ... to the light side, whose vertex `count` is made from `count - 1`
        double path_density = b;
        const float emitter_roulette = roulette_factor(f, m, context);
        for (std::int32_t c = s - 1, count = 1; c >= 0 && count < settings_.max_light_length; --c, ++count) {
            // The light walk would make vertex `count` in its step count - 1, so that number is
            // held against the roulette start. Its subpath then has count + 1 vertices, which
            // explains the loop's bound.
            const bool roulette = count - 1 >= settings_.light_roulette_start;
            double factor = 0.0;
            if (c == s - 1) {
                // The first step leaves the emitter, whose density m has just been evaluated;
                // g_prev makes it a density per area at eye vertex s - 1. Further back, the events
                // already hold such products from the eye walk.
                factor = static_cast<double>(m) * (roulette ? emitter_roulette : 1.0f) *
                         eye_.events[static_cast<std::size_t>(s)].g_prev;
            } else {
                const path_event_t& event = eye_.events[static_cast<std::size_t>(c + 1)];
                factor = static_cast<double>(event.pdf_rev) * (roulette ? event.rr_rev : 1.0f);
            }
            path_density *= factor;
            if (c - 1 < 0) {
                sum += path_density * path_density;
                break;
            }
            const bool singular = (eye_.events[static_cast<std::size_t>(c)].flags_prev & lobe_flags::singular) != 0;
            // A join between c - 1 and c needs a bounce that isn't singular at both, and
            // previous_singular remembers the one at c. path_density is carried on either way,
            // since longer light subpaths can still run through a singular bounce.
            const double alternative = singular || previous_singular
                                           ? 0.0
                                           : path_density * eye_.vertices[static_cast<std::size_t>(c - 1)].pdf_fwd;
            previous_singular = singular;
            sum += alternative * alternative;
        }
        // The power heuristic with exponent 2: if this strategy has density 4 and the one
        // alternative 3, the weight is 16 / 25 = 0.64.
        u = p * p / sum;
        if (!std::isfinite(u))
            return;
    }
    const float weight = static_cast<float>(u);
    if (!(weight > 0.0f))
        return;
    const std::uint32_t side = dot3(y.wo, y.hit.Ng) > 0.0f ? lobe_flags::reflection : lobe_flags::transmission;
    float unused = 0.0f;
    // Here the glossy part is evaluated and the rest counts as diffuse, the reverse of
    // accumulate_split. Either way the two parts add up to the whole value.
    const spectral_value_t glossy =
        light_bsdf->eval_pdf(y.hit.Ng, y.wo, side | lobe_flags::glossy, unused, context) * emitted;
    const spectral_value_t parts[2] = {(value - glossy) * y.throughput * weight, glossy * y.throughput * weight};
    const lpe_symbol_t kinds[2] = {sym.diffuse, sym.glossy};
    for (int i = 0; i < 2; ++i) {
        if (all_lanes_zero(parts[i]))
            continue;
        acc.push_state();
        acc.move(sym.light, kinds[i], nullptr, sym.stop);
        acc.accumulate(parts[i], 0);
        acc.pop_state();
    }
}

void bidirectional_integrator1_instance_t::connect_light_start(std::int32_t s, render_context_t& context)
{
    connect_vertices(s, 0, context);
}

// Also serves the light start: t = 0 changes the light end's event and leaves out the replay of
// earlier light events. Both ends are evaluated before the shadow ray, so that joins worth nothing
// cast none.
void bidirectional_integrator1_instance_t::connect_vertices(std::int32_t s, std::int32_t t, render_context_t& context)
{
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    const path_vertex_t& z = light_.vertices[static_cast<std::size_t>(t)];
    if ((record_flags(y.hit) & (shading_record_t::environment_flag | no_connection_flag)) || !y.bsdf || !z.bsdf)
        return;
    // the light start is joined whatever its own flags say
    if (t >= 1 && (record_flags(z.hit) & no_connection_flag))
        return;
    const vector4_t delta = y.hit.P - z.hit.P;
    const float d2 = length_squared3(delta);
    const float d = std::sqrt(d2);
    if (too_close(y.hit.P, z.hit.P, d))
        return;
    const vector4_t dir = delta * (1.0f / d);
    float pdf_light = 0.0f, rr_light = 0.0f, pdf_eye = 0.0f, rr_eye = 0.0f;
    end_t light{end_value(z, dir, true, pdf_light, rr_light, context), {}, t == 0 ? lpe_symbols().light : side_event(side_of(z, dir))};
    if (all_lanes_zero(light.full))
        return;
    end_t eye{end_value(y, -dir, false, pdf_eye, rr_eye, context), {}, side_event(side_of(y, -dir))};
    if (all_lanes_zero(eye.full))
        return;
    if (!unoccluded(y.hit, z.hit, -dir, d, context))
        return;
    const float w = mis_weight(s, t, dir, std::fabs(dot3(y.hit.Ng, dir)), rr_eye, pdf_eye, std::fabs(dot3(z.hit.Ng, dir)),
                               rr_light, pdf_light, d2, 1.0f, z.pdf_fwd, z.bsdf, context);
    if (!(w > 0.0f))
        return;
    light.diffuse = diffuse_value(z, dir, true, context);
    eye.diffuse = diffuse_value(y, -dir, false, context);
    accumulate_split(eye, light, w / d2, 0, t, t >= 1);
}

// Draws a fresh start toward y in direct mode. The pick was made once for the camera sample and is
// shared by its eye vertices; just the point on the light is sampled anew for each of them.
void bidirectional_integrator1_instance_t::sample_light_start(std::int32_t s, render_context_t& context)
{
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    if (!pick_ || !pick_->emitter || !y.bsdf)
        return;
    const emission_sampler_t* lights = factory().emission_sampler();
    const float probability = pick_->density;
    surface_hit_t point;
    reset_hit(point);
    light_ray_t ray{};
    std::uint32_t light_flags = 0;
    label_t light_label;
    float emission_density = 0.0f, distance = 0.0f;
    spectral_value_t radiance;
    pick_->emitter->sample_toward(radiance, y.hit, point, ray, light_flags, light_label, emission_density, distance,
                                  pick_->sample, context);
    // element_pick and the emitter lookup below go by these ids, which a sampled point gets from
    // the picked element and not from a ray hit.
    if (lights && pick_->index >= 0 && static_cast<std::size_t>(pick_->index) < lights->elements().size()) {
        const emission_sampler_t::element_t& element = lights->elements()[static_cast<std::size_t>(pick_->index)];
        point.instance_id = element.instance;
        point.primitive_id = element.element;
    }
    // the pick enters the point's own densities once: `b` below carries it for the light side
    const float density = ray.density * probability;
    radiance *= refined_reciprocal(probability);
    if (!(density > 0.0f))
        return;
    const float d2 = distance * distance;
    // Converts to a density per area for the weights: 0.4 per direction, a cosine of 0.5 and a
    // distance of 2 give 0.05. A start exactly edge-on to y gives zero and is dropped.
    const float area = density * std::fabs(dot3(point.Ng, ray.direction)) / d2;
    if (!(area > 0.0f) || !std::isfinite(area))
        return;
    if (record_flags(y.hit) & (shading_record_t::environment_flag | no_connection_flag))
        return;
    if (too_close(y.hit.P, point.P, distance))
        return;
    const i_emission_t* emitter = lights ? lights->emitter_of_instance(point.instance_id) : nullptr;
    const float b = emitter ? element_pick(point) * emitter->emission_position_pdf(point, context) : 0.0f;
    float pdf_eye = 0.0f, rr_eye = 0.0f;
    end_t eye{end_value(y, ray.direction, false, pdf_eye, rr_eye, context), {}, side_event(side_of(y, ray.direction))};
    if (all_lanes_zero(eye.full))
        return;
    if (!unoccluded(y.hit, point, ray.direction, distance, context))
        return;
    // the weights take the join from the light toward the eye, as every other join's
    const vector4_t dir = -ray.direction;
    // mis_weight multiplies start_scale by the stored start's pdf_fwd, so dividing by it here
    // leaves b, the fresh point's own emission density. The stored vertex lends nothing else at t
    // = 0, and the null function skips the test for singular lobes on the light side.
    const float w = mis_weight(s, 0, dir, std::fabs(dot3(y.hit.Ng, dir)), rr_eye, pdf_eye,
                               std::fabs(dot3(point.Ng, dir)), 1.0f, emission_density, d2,
                               b / light_.vertices[0].pdf_fwd, area, nullptr, context);
    if (!(w > 0.0f))
        return;
    eye.diffuse = diffuse_value(y, ray.direction, false, context);
    const bool glossy = (light_flags & lobe_flags::glossy) != 0;
    const end_t light{radiance, glossy ? spectral_value_t(0.0f) : radiance, lpe_symbols().light};
    // The scale has no division by d2, as the start was drawn by direction and the radiance
    // already arrives at y.
    accumulate_split(eye, light, w, 0, 0, false);
}

void bidirectional_integrator1_instance_t::connect_to_camera(std::int32_t t, film_sample_list_t& samples,
                                                             render_context_t& context)
{
    const path_vertex_t& y = eye_.vertices[0];
    const path_vertex_t& z = light_.vertices[static_cast<std::size_t>(t)];
    if ((record_flags(z.hit) & (shading_record_t::environment_flag | no_connection_flag)) || !z.bsdf || !y.bsdf)
        return;
    const vector4_t delta = y.hit.P - z.hit.P;
    const float d2 = length_squared3(delta);
    const float d = std::sqrt(d2);
    if (too_close(y.hit.P, z.hit.P, d))
        return;
    const vector4_t dir = delta * (1.0f / d);
    sml::float2 raster{{0.0f, 0.0f}};
    if (!context.camera_instance->raster_position(y.hit, -dir, raster))
        return;
    float pdf_light = 0.0f, rr_light = 0.0f, pdf_eye = 0.0f, rr_eye = 0.0f;
    end_t light{end_value(z, dir, true, pdf_light, rr_light, context), {}, side_event(side_of(z, dir))};
    if (all_lanes_zero(light.full))
        return;
    end_t camera{end_value(y, -dir, false, pdf_eye, rr_eye, context), {}, lpe_symbols().camera};
    if (all_lanes_zero(camera.full))
        return;
    if (!unoccluded(y.hit, z.hit, -dir, d, context))
        return;
    // light reaching a point camera's vertex by chance has no density
    const bool point = (record_flags(y.hit) & shading_record_t::point_flag) != 0;
    const float w = mis_weight(0, t, dir, std::fabs(dot3(y.hit.Ng, dir)), rr_eye, pdf_eye, std::fabs(dot3(z.hit.Ng, dir)),
                               rr_light, point ? 0.0f : pdf_light, d2, 1.0f, z.pdf_fwd, z.bsdf, context);
    if (!(w > 0.0f))
        return;
    light.diffuse = diffuse_value(z, dir, true, context);
    camera.diffuse = diffuse_value(y, -dir, false, context);
    path_accumulator_t& acc = accumulator();
    // Set 1 must hold this splat alone, since it is appended right away at its own film position;
    // set 0 goes on collecting the sample's other joins.
    acc.clear_set(1);
    accumulate_split(camera, light, static_cast<float>(pixel_count_) * w / d2, 1, t, true);
    const float width = static_cast<float>(factory().width());
    const float height = static_cast<float>(factory().height());
    dropped_values += append_film_sample(acc, 1, raster[0] * width, raster[1] * height, d, 1.0f, light_layer, samples,
                                         context);
}

// Weighs one join against the other ways of making the same path. The first loop hands eye
// vertices to the light side one by one, the second hands light vertices to the eye side, and the
// squared densities are summed. Doubles are needed because densities multiply along the path: 1e25
// squared exceeds a float but not a double. dir points from the light to the eye.
float bidirectional_integrator1_instance_t::mis_weight(std::int32_t s, std::int32_t t, const vector4_t& dir,
                                                       float cos_eye, float rr_eye, float pdf_eye, float cos_light,
                                                       float rr_light, float pdf_light, float d2, float start_scale,
                                                       float light_density, const bsdf_t* light_bsdf,
                                                       render_context_t& context) const
{
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    const path_vertex_t& z = light_.vertices[static_cast<std::size_t>(t)];
    if (y.bsdf->matches(lobe_flags::non_singular) == 0 ||
        (light_bsdf && light_bsdf->matches(lobe_flags::non_singular) == 0))
        return 0.0f;
    const line_vector<path_event_t>& ee = eye_.events;
    const line_vector<path_event_t>& el = light_.events;
    const double h = start_scale;
    const double v = static_cast<double>(y.pdf_fwd) * light_density;
    double sum = v * v;

    // the light side takes over eye vertices s, s-1, ...; at step i its subpath holds i + 2 vertices, which
    // the light walk makes only while that is at most the light length
    double path_density = h * z.pdf_fwd;
    bool previous_singular = false;
    for (std::int32_t i = t; i + 1 < settings_.max_light_length; ++i) {
        const std::int32_t c = s - (i - t);
        const bool roulette = i >= settings_.light_roulette_start;
        double factor = 0.0;
        if (i == t) {
            factor = static_cast<double>(cos_eye) * pdf_light * (roulette ? rr_light : 1.0f) / d2;
        } else if (i == t + 1) {
            // Light now reaches y along the join, a direction the eye walk didn't sample there, so
            // the reverse density and roulette factor are evaluated afresh. Vertices further back
            // keep their neighbours and can use the stored events.
            float pdf = 0.0f;
            const spectral_value_t f = y.bsdf->eval_adjoint_pdf(-dir, y.wo, lobe_flags::all, pdf, context);
            factor = static_cast<double>(pdf) * ee[static_cast<std::size_t>(s)].g_prev *
                     (roulette ? roulette_factor(f, pdf, context) : 1.0f);
        } else {
            const path_event_t& event = ee[static_cast<std::size_t>(c + 1)];
            factor = static_cast<double>(event.pdf_rev) * (roulette ? event.rr_rev : 1.0f);
        }
        path_density *= factor;
        if (c - 1 < 0) {
            sum += path_density * path_density;
            break;
        }
        const bool singular = (ee[static_cast<std::size_t>(c)].flags_prev & lobe_flags::singular) != 0;
        const double alternative =
            singular || previous_singular ? 0.0 : path_density * eye_.vertices[static_cast<std::size_t>(c - 1)].pdf_fwd;
        previous_singular = singular;
        sum += alternative * alternative;
    }

    // the eye side takes over light vertices t, t-1, ...
    double eye_density = y.pdf_fwd;
    previous_singular = false;
    std::int32_t b = t;
    // Step i makes eye vertex i + 1, and the eye walk allows max_eye_length + 1 vertices, so the
    // last possible step is max_eye_length - 1.
    for (std::int32_t i = s; i < settings_.max_eye_length; ++i) {
        const bool roulette = i >= settings_.eye_roulette_start;
        double factor = 0.0;
        if (i == s) {
            factor = static_cast<double>(pdf_eye) * cos_light * (roulette ? rr_eye : 1.0f) / d2;
        } else if (i == s + 1) {
            float pdf = 0.0f;
            const spectral_value_t f = z.bsdf->eval_pdf(dir, z.wo, lobe_flags::all, pdf, context);
            factor = static_cast<double>(pdf) * el[static_cast<std::size_t>(t)].g_prev *
                     (roulette ? roulette_factor(f, pdf, context) : 1.0f);
        } else {
            const path_event_t& event = el[static_cast<std::size_t>(b + 1)];
            factor = static_cast<double>(event.pdf_rev) * (roulette ? event.rr_rev : 1.0f);
        }
        eye_density *= factor;
        if (b >= 1) {
            const bool singular = (el[static_cast<std::size_t>(b)].flags_prev & lobe_flags::singular) != 0;
            // At b = 1 the light side is down to its start, which in direct mode is sampled from
            // vertex 1; light_start_pdf_ carries that density.
            const double start = b >= 2 ? h * light_.vertices[static_cast<std::size_t>(b - 1)].pdf_fwd : light_start_pdf_;
            const double alternative = singular || previous_singular ? 0.0 : start * eye_density;
            previous_singular = singular;
            sum += alternative * alternative;
            --b;
        } else {
            // With no light vertices left, the eye subpath reaches the emitter by itself. That is
            // the strategy of add_emitted, so no light density is multiplied in.
            sum += eye_density * eye_density;
            break;
        }
    }
    // v = 2 against one alternative of 1 gives 4 / 5 = 0.8. If the sum is zero the division gives
    // NaN, which is returned as 0, and the callers then drop the join.
    const float weight = static_cast<float>(v * v / sum);
    return std::isfinite(weight) ? weight : 0.0f;
}

} // namespace quorvel
