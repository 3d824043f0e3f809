// The bidirectional strategies: emitted light reached by the eye subpath, joins of eye vertices to the
// light start, to fresh light samples and to light vertices, and light vertices joined to the lens and
// splatted where they project.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/cameras/camera.h"
#include "core/integrators/bidirectional_factory.h"
#include "core/integrators/bidirectional_helpers.h"
#include "core/integrators/film_samples.h"
#include "core/lights/emission_sampler.h"
#include "core/samplers/sampler.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"
#include "core/values/evaluation.h"

namespace quorvel {

namespace {

// Shadow rays give up after this many pass-through surfaces and count as blocked.
constexpr std::int32_t max_crossings = 1000;
// Shadow rays ask a surface for straight transmission alone. Light that is bent or scattered on
// its way through leaves the join's line, so it can't arrive at the other end.
constexpr std::uint32_t pass_through_lobes = lobe_flags::transmission | lobe_flags::straight;

// True when two points at distance d, of position error bounds a and b, are too close for their rounding
// errors to tell the join's direction.
bool too_close(float a, float b, float d)
{
    // The largest of the two bounds and the rounding step at d must stay under half the distance:
    // with a largest error of 0.01, a join of length 0.02 is refused, since 0.01 < 0.01 fails.
    // Because the test is negated, a NaN distance counts as too close too.
    const float error = std::max(std::max(a, b), step_error_128(d));
    return !(error < 0.5f * d);
}

void hold_below(spectral_value_t& value, float bound)
{
    // Caps lane by lane and does not scale the whole value: with a bound of 2, lanes of 5 and 1
    // become 2 and 1. Rare, very bright paths are held down this way at the cost of some energy
    // and a shift in colour.
    for (int i = 0; i < spectral_value_t::size; ++i)
        value[i] = std::min(value[i], bound);
}

// The event of a joined end: reflection, transmission or volume; glossy or diffuse.
void move_join_end(path_accumulator_t& acc, std::uint32_t flags, label_t label)
{
    acc.move(lpe_event_number(flags), flags & lobe_flags::glossy ? lpe_glossy : lpe_diffuse, label);
}

void move_light(path_accumulator_t& acc, lpe_number_t event, std::uint32_t flags, label_t label)
{
    // The caller names the event, since the flags can't tell a light start or the lens from an
    // ordinary surface. The kind follows the glossy bit, so flags without it are reported as
    // diffuse.
    acc.move(event, flags & lobe_flags::glossy ? lpe_glossy : lpe_diffuse, label);
}

} // namespace

// Walks from a to b and multiplies what the surfaces between them let straight through; zero means
// blocked. The crossings move the accumulator's current state, so callers push the state and move
// the eye end first, and pop it afterwards. Events then read from eye to light, and those left by
// a blocked walk vanish. `a` has to be the end on the eye's side.
spectral_value_t bidirectional_integrator_instance_t::shadow_transmittance(const surface_hit_t& a, float a_error,
                                                                           const surface_hit_t& b, float b_error,
                                                                           const vector4_t& join_direction,
                                                                           float& roulette, render_context_t& context)
{
    roulette = 1.0f;
    i_scene_t* scene = context.scene;
    // each end off its surface on the side the join leaves it by
    const vector4_t from = off_surface(a.P, a.Ng, a_error, join_direction);
    const vector4_t to = off_surface(b.P, b.Ng, b_error, -join_direction);
    // Direction and length are measured again between the shifted ends, since join_direction
    // belongs to the unshifted points. The ray also starts and stops an epsilon inside them, so
    // that neither end's own surface counts as an occluder.
    const vector4_t span = to - from;
    const float distance = std::sqrt(length_squared3(span));
    const vector4_t direction = span * (1.0f / distance);
    ray_t ray = make_ray(from, direction, a.epsilon_scale * settings_.epsilon,
                         distance - b.epsilon_scale * settings_.epsilon);
    ++context.ray_count;
    // One yes-or-no query settles open joins without running a material. The loop below, with its
    // nearest hits and scattering functions, is paid for just when something stands in the way.
    if (!scene->occluded(ray))
        return spectral_value_t(1.0f);
    // nothing that could let the light through: the first surface met blocks it
    if (shadows_blocked_)
        return spectral_value_t(0.0f);
    spectral_value_t transmittance(1.0f);
    for (std::int32_t crossing = 0; crossing < max_crossings; ++crossing) {
        surface_hit_t hit;
        reset_hit(hit);
        scene->intersect(ray, hit, context);
        ++context.ray_count;
        if (!hit.shading || (hit.shading->flags & shading_record_t::environment_flag))
            return transmittance;
        const face_group_t* group = face_group_of(hit);
        // a crossed surface without scattering blocks
        const bsdf_t* bsdf = group && group->material ? group->material->create_bsdf(ray, hit, context) : nullptr;
        if (!bsdf)
            return spectral_value_t(0.0f);
        std::uint32_t flags = 0;
        label_t label;
        float pdf = 0.0f;
        // The function is asked for light that keeps the ray's own direction. A zero density means
        // that it has no straight lobe here, and the surface then blocks like an opaque one.
        const spectral_value_t value = bsdf->eval(-direction, direction, 0.0f, pass_through_lobes, flags, label, pdf, context);
        if (!(pdf > 0.0f) || all_lanes_zero(value))
            return spectral_value_t(0.0f);
        accumulator().move(lpe_transmit, lpe_straight, label);
        transmittance *= value;
        // The largest lane serves as a survival chance, floored at 1e-5 so that one dark surface
        // can't bring the product to zero. Two surfaces passing 0.5 and 0.4 at lane weight 1 leave
        // 0.2. The transmittance is not scaled by it; it reaches the weights through
        // join.roulette.
        roulette *= held_to(largest_lane(value * context.lane_weight), 1e-5f, 1.0f);
        // The origin and far end stay, so distances remain comparable and the walk still stops
        // short of b. Without the epsilon the same surface could be met again and its
        // transmittance counted twice.
        ray.t_near = hit.t + settings_.epsilon * hit.epsilon_scale;
    }
    // as many crossings as that are a wall: counting the join as open would leak light
    return spectral_value_t(0.0f);
}

// Replays the light subpath backwards, since path events run from eye to light. events[e] holds
// the flags of the scattering at vertex e - 1, whose label sits in the slot of events[e - 1]; the
// slots between belong to surfaces passed straight. With slots 4 and 7, labels 6 and 5 go out as
// straight transmissions, then 4 as the scattering itself. At t = 0 nothing is moved.
void bidirectional_integrator_instance_t::move_light_events(std::int32_t t)
{
    path_accumulator_t& acc = accumulator();
    for (std::int32_t e = t; e >= 1; --e) {
        const path_event_t& event = light_.events[static_cast<std::size_t>(e)];
        const path_event_t& before = light_.events[static_cast<std::size_t>(e - 1)];
        for (std::int32_t slot = event.label_slot - 1; slot > before.label_slot; --slot)
            acc.move(lpe_transmit, lpe_straight, light_.labels[static_cast<std::size_t>(slot)]);
        const std::uint32_t flags = static_cast<std::uint32_t>(event.flags_prev);
        acc.move(e == 1 ? lpe_light : lpe_event_number(flags), scattering_number(flags),
                 light_.labels[static_cast<std::size_t>(before.label_slot)]);
    }
}

// Covers the strategy without a join: the eye subpath reached the background or an emitter by
// itself. A hit can carry both flags, so the background part goes on to the emitter part and does
// not return.
void bidirectional_integrator_instance_t::add_emitted(std::int32_t s, render_context_t& context)
{
    path_accumulator_t& acc = accumulator();
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    const std::uint32_t flags = record_flags(y.hit);
    float remaining = 1.0f;
    if (flags & shading_record_t::environment_flag) {
        // weighed by the eye subpath, as the path tracer's background is: seen through tinted glass it
        // is covered as much as it is dimmed. Eye vertex 1 ends the camera's own ray when no pass-through
        // took a sampling of its own before it.
        const bool seen_directly = s == 1 && eye_.events[1].label_slot == eye_.events[0].label_slot + 1;
        add_background_event(acc, seen_directly, y.throughput, context);
        i_2d_spectrum_t* image = factory().background_image();
        i_2d_numeric_t* opacity = factory().background_opacity();
        // The background image is looked up by film position, not by direction, and covers what
        // lies behind it by its opacity. At an opacity of 0.25 it adds a quarter of itself, and
        // `remaining` leaves 0.75 for the emission below. Its light event is popped again so that
        // it doesn't precede the emitter's.
        if (straight_camera_ray_ && image && opacity) {
            const camera_sample_t& sample = context.sampler->sample;
            const point_2d_t st{{sample.film_x * inverse_width(), -(sample.film_y * inverse_height())}};
            const float alpha = held_to(opacity->evaluate(st, context), 0.0f, 1.0f);
            acc.push_state();
            acc.move(lpe_light, lpe_diffuse, lpe_symbol_t());
            acc.accumulate(y.throughput * image->evaluate_illuminant(st, context) * alpha, 0);
            acc.pop_state();
            remaining = 1.0f - alpha;
        }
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
    // This is the density with which the light side would start at this very point: the chance of
    // picking the element times the density over its area. At zero the point can't be weighed
    // against the light side, and the emission is left out.
    const float e = lights->element_probability(y.hit.instance_id, y.hit.primitive_id) * area_density;
    if (!(e > 0.0f) || !light_bsdf)
        return;
    std::uint32_t light_flags = 0;
    label_t label;
    float o = 0.0f;
    // a light's eval leaves out the cosine at the light: the radiance it sends back along the eye ray
    const spectral_value_t f =
        light_bsdf->eval(y.hit.Ng, y.wo, eye_number(s, context), lobe_flags::all, light_flags, label, o, context);
    const spectral_value_t v = f * emitted;
    if (all_lanes_zero(v))
        return;
    const float w = emitted_weight(s, e, o, roulette_factor(f, o, context), context);
    if (!(w > 0.0f))
        return;
    acc.push_state();
    move_light(acc, lpe_light, light_flags, label);
    spectral_value_t value = y.throughput * v * (remaining * w);
    // Paths of singular bounces alone have a bound of their own. For the others the bound follows
    // min_pdf, so improbable paths are held harder: half the min_pdf halves the largest value that
    // can be added.
    hold_below(value, y.all_specular ? settings_.specular_clamping : y.min_pdf * secondary_bound_);
    acc.accumulate(value, 0);
    acc.pop_state();
}

// Joins eye vertex s to the light subpath's start, going from cheap to costly: distance, light
// end, eye end, shadow walk, weight. The early returns come before push_state and leave the
// accumulator untouched; later failures run down to the one pop_state. dir points from the light
// to the eye, so the eye end is evaluated toward -dir.
void bidirectional_integrator_instance_t::connect_light_start(std::int32_t s, render_context_t& context)
{
    path_accumulator_t& acc = accumulator();
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    const path_vertex_t& z = light_.vertices[0];
    const vector4_t delta = y.hit.P - z.hit.P;
    const float d2 = length_squared3(delta);
    const float d = std::sqrt(d2);
    if (too_close(y.position_error, z.position_error, d))
        return;
    const vector4_t dir = delta * (1.0f / d);
    // Asked with y's hit, this is the density for choosing the point with y in view, which the
    // weight needs to compare this join with light samples drawn for y. sample_lights passes null
    // where it wants the start's density by itself.
    const float direct_density = emitter_point_pdf(z.hit, &y.hit, context);

    join_t join;
    join.s = s;
    join.t = 0;
    join.y = &y;
    join.z = &z;
    join.to_light = -dir;
    join.d2 = d2;
    std::uint32_t light_flags = 0, eye_flags = 0;
    label_t light_label, eye_label;
    const spectral_value_t f_light = z.bsdf->eval_adjoint(z.wo, dir, light_number(0, context), lobe_flags::all,
                                                          light_flags, light_label, join.pdf_light, context);
    join.rho_light = roulette_factor(f_light, join.pdf_light, context);
    whole_join_density(*z.bsdf, z.wo, dir, true, join.pdf_light, join.rho_light, context);
    const spectral_value_t v_light = f_light * z.throughput;
    if (all_lanes_zero(v_light))
        return;
    const spectral_value_t f_eye = y.bsdf->eval(y.wo, -dir, eye_number(s, context), lobe_flags::all, eye_flags,
                                                eye_label, join.pdf_eye, context);
    join.rho_eye = roulette_factor(f_eye, join.pdf_eye, context);
    whole_join_density(*y.bsdf, y.wo, -dir, false, join.pdf_eye, join.rho_eye, context);
    const spectral_value_t v_eye = f_eye * y.throughput;
    if (all_lanes_zero(v_eye))
        return;
    join.cos_eye = std::fabs(dot3(y.hit.Ng, dir));
    join.cos_light = std::fabs(dot3(z.hit.Ng, dir));

    acc.push_state();
    move_join_end(acc, eye_flags, eye_label);
    const spectral_value_t transmittance =
        shadow_transmittance(y.hit, y.position_error, z.hit, z.position_error, -dir, join.roulette, context);
    float w = 0.0f;
    // A function of singular lobes alone can't be joined, since a direction fixed by two given
    // points has no chance of being the one it scatters into. The weight has to come after the
    // shadow walk, because it reads join.roulette.
    if (!all_lanes_zero(transmittance) && y.bsdf->matches(lobe_flags::non_singular) != 0)
        w = light_start_weight(join, direct_density, context);
    if (w > 0.0f) {
        move_light(acc, lpe_light, light_flags, light_label);
        // Two directional values joined between points fall off with the squared distance: w = 0.5
        // at d = 2 gives a scale of 0.125. The cosines were stored in the join for the weight and
        // are not multiplied in here.
        spectral_value_t value = v_light * v_eye * transmittance * (w / d2);
        hold_below(value, std::min(join.pdf_eye, y.min_pdf) * secondary_bound_);
        acc.accumulate(value, 0);
    }
    acc.pop_state();
}

// Draws light points anew for eye vertex s and joins them. A draw that fails moves on to the next
// one before push_state is reached, so the state stack stays balanced and one bad sample doesn't
// end the rest.
void bidirectional_integrator_instance_t::sample_lights(std::int32_t s, render_context_t& context)
{
    const std::int32_t n = settings_.light_samples;
    const emission_sampler_t* lights = factory().emission_sampler();
    if (n < 1 || !lights)
        return;
    path_accumulator_t& acc = accumulator();
    const camera_sample_t& sample = context.sampler->sample;
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    for (std::int32_t i = 0; i < n; ++i) {
        // light sample 0 made on the spot takes the light start's numbers, as the light start's arrays hold
        // one element; the others take their own elements of the light-pick arrays
        light_pick_t fresh{};
        const light_pick_t* pick =
            light_pick(sample, i, i == 0 ? arrays_.light_start_2d : arrays_.light_pick_2d,
                       i == 0 ? arrays_.light_start_1d : arrays_.light_pick_1d, fresh, context);
        if (!pick || !(pick->density > 0.0f) || !pick->emitter)
            continue;
        const float pick_probability = pick->density;
        surface_hit_t point;
        reset_hit(point);
        light_ray_t ray{};
        std::uint32_t light_flags = 0;
        label_t light_label;
        float emission_density = 0.0f, d = 0.0f;
        spectral_value_t radiance;
        pick->emitter->sample_toward(radiance, y.hit, point, ray, light_flags, light_label, emission_density, d,
                                     pick->sample, context);
        const emission_sampler_t::element_t& element = lights->elements()[static_cast<std::size_t>(pick->index)];
        // The point was sampled and not hit by a ray, so its ids are filled in from the picked
        // element before emitter_point_pdf receives it.
        point.instance_id = element.instance;
        point.primitive_id = element.element;
        const float direction_density = ray.density * pick_probability;
        if (!(direction_density > 0.0f) || !std::isfinite(d))
            continue;
        radiance *= refined_reciprocal(pick_probability);
        const float cos_light = std::fabs(dot3(point.Ng, ray.direction));
        const float d2 = d * d;
        // The weights compare strategies by area, so the density per direction is converted: 0.5
        // with a pick chance of 0.2, a cosine of 0.8 and d = 2 gives 0.1 * 0.8 / 4 = 0.02. A light
        // seen exactly edge-on gives zero and is skipped.
        const float area_density = direction_density * cos_light / d2;
        const float point_error = position_error_bound(point.P);
        if (!(area_density > 0.0f) || !std::isfinite(area_density) || too_close(y.position_error, point_error, d))
            continue;
        const float start_density = emitter_point_pdf(point, nullptr, context);

        join_t join;
        join.s = s;
        join.t = 0;
        join.y = &y;
        join.to_light = ray.direction;
        join.d2 = d2;
        join.cos_light = cos_light;
        join.cos_eye = std::fabs(dot3(y.hit.Ng, ray.direction));
        // the emitter's own density of sending light toward y, without the pick: the light side's step
        join.pdf_light = emission_density;
        std::uint32_t eye_flags = 0;
        label_t eye_label;
        const spectral_value_t f_eye = y.bsdf->eval(y.wo, ray.direction, eye_number(s, context), lobe_flags::all,
                                                    eye_flags, eye_label, join.pdf_eye, context);
        join.rho_eye = roulette_factor(f_eye, join.pdf_eye, context);
        whole_join_density(*y.bsdf, y.wo, ray.direction, false, join.pdf_eye, join.rho_eye, context);
        const spectral_value_t v_eye = f_eye * y.throughput;
        if (all_lanes_zero(v_eye))
            continue;

        acc.push_state();
        move_join_end(acc, eye_flags, eye_label);
        const spectral_value_t transmittance =
            shadow_transmittance(y.hit, y.position_error, point, point_error, ray.direction, join.roulette, context);
        float w = 0.0f;
        if (!all_lanes_zero(transmittance) && y.bsdf->matches(lobe_flags::non_singular) != 0)
            w = light_sample_weight(join, area_density, start_density, context);
        if (w > 0.0f) {
            move_light(acc, lpe_light, light_flags, light_label);
            // Unlike the joins of stored vertices, this one is not divided by d2, because the
            // light point was drawn by direction as seen from y and the radiance already arrives
            // there.
            spectral_value_t value = radiance * v_eye * transmittance * w;
            hold_below(value, std::min(join.pdf_eye, y.min_pdf) * secondary_bound_);
            acc.accumulate(value, 0);
        }
        acc.pop_state();
    }
}

// Joins two scattering vertices. Unlike the join to the light start, it needs a lobe that isn't
// singular at both ends, and it replays the rest of the light subpath's events once the joined
// ends are reported.
void bidirectional_integrator_instance_t::connect_vertices(std::int32_t s, std::int32_t t, render_context_t& context)
{
    path_accumulator_t& acc = accumulator();
    const path_vertex_t& y = eye_.vertices[static_cast<std::size_t>(s)];
    const path_vertex_t& z = light_.vertices[static_cast<std::size_t>(t)];
    if ((record_flags(y.hit) & (shading_record_t::environment_flag | no_connection_flag)) ||
        (record_flags(z.hit) & no_connection_flag))
        return;
    const vector4_t delta = y.hit.P - z.hit.P;
    const float d2 = length_squared3(delta);
    const float d = std::sqrt(d2);
    if (too_close(y.position_error, z.position_error, d))
        return;
    const vector4_t dir = delta * (1.0f / d);

    join_t join;
    join.s = s;
    join.t = t;
    join.y = &y;
    join.z = &z;
    join.to_light = -dir;
    join.d2 = d2;
    std::uint32_t light_flags = 0, eye_flags = 0;
    label_t light_label, eye_label;
    const spectral_value_t f_light = z.bsdf->eval_adjoint(z.wo, dir, light_number(t, context), lobe_flags::all,
                                                          light_flags, light_label, join.pdf_light, context);
    join.rho_light = roulette_factor(f_light, join.pdf_light, context);
    whole_join_density(*z.bsdf, z.wo, dir, true, join.pdf_light, join.rho_light, context);
    const spectral_value_t v_light = f_light * z.throughput;
    if (all_lanes_zero(v_light))
        return;
    const spectral_value_t f_eye = y.bsdf->eval(y.wo, -dir, eye_number(s, context), lobe_flags::all, eye_flags,
                                                eye_label, join.pdf_eye, context);
    join.rho_eye = roulette_factor(f_eye, join.pdf_eye, context);
    whole_join_density(*y.bsdf, y.wo, -dir, false, join.pdf_eye, join.rho_eye, context);
    const spectral_value_t v_eye = f_eye * y.throughput;
    if (all_lanes_zero(v_eye))
        return;
    join.cos_eye = std::fabs(dot3(y.hit.Ng, dir));
    join.cos_light = std::fabs(dot3(z.hit.Ng, dir));

    acc.push_state();
    move_join_end(acc, eye_flags, eye_label);
    const spectral_value_t transmittance =
        shadow_transmittance(y.hit, y.position_error, z.hit, z.position_error, -dir, join.roulette, context);
    float w = 0.0f;
    if (!all_lanes_zero(transmittance) && y.bsdf->matches(lobe_flags::non_singular) != 0 &&
        z.bsdf->matches(lobe_flags::non_singular) != 0)
        w = vertex_weight(join, context);
    if (w > 0.0f) {
        move_join_end(acc, light_flags, light_label);
        move_light_events(t);
        spectral_value_t value = v_light * v_eye * transmittance * (w / d2);
        hold_below(value, std::min(join.pdf_eye, y.min_pdf) * secondary_bound_);
        acc.accumulate(value, 0);
    }
    acc.pop_state();
}

// Joins light vertex t to the lens. The result belongs to whichever pixel the vertex projects to
// and not to the current sample's pixel, so it is kept apart in accumulator set 1 and appended at
// once as a film sample of its own.
void bidirectional_integrator_instance_t::connect_to_camera(std::int32_t t, film_sample_list_t& samples,
                                                            render_context_t& context)
{
    path_accumulator_t& acc = accumulator();
    const path_vertex_t& y = eye_.vertices[0];
    const path_vertex_t& z = light_.vertices[static_cast<std::size_t>(t)];
    if (record_flags(z.hit) & (shading_record_t::environment_flag | no_connection_flag))
        return;
    const vector4_t delta = y.hit.P - z.hit.P;
    const float d2 = length_squared3(delta);
    const float d = std::sqrt(d2);
    if (too_close(y.position_error, z.position_error, d))
        return;
    const vector4_t dir = delta * (1.0f / d);
    sml::float2 raster{{0.0f, 0.0f}};
    if (!context.camera_instance->raster_position(y.hit, -dir, raster))
        return;

    join_t join;
    join.s = 0;
    join.t = t;
    join.y = &y;
    join.z = &z;
    join.to_light = -dir;
    join.d2 = d2;
    std::uint32_t light_flags = 0, lens_flags = 0;
    label_t light_label, lens_label;
    const spectral_value_t f_light = z.bsdf->eval_adjoint(z.wo, dir, light_number(t, context), lobe_flags::all,
                                                          light_flags, light_label, join.pdf_light, context);
    join.rho_light = roulette_factor(f_light, join.pdf_light, context);
    whole_join_density(*z.bsdf, z.wo, dir, true, join.pdf_light, join.rho_light, context);
    const spectral_value_t v_light = f_light * z.throughput;
    if (all_lanes_zero(v_light))
        return;
    const spectral_value_t f_lens = y.bsdf->eval(y.wo, -dir, eye_number(0, context), lobe_flags::all, lens_flags,
                                                 lens_label, join.pdf_eye, context);
    join.rho_eye = roulette_factor(f_lens, join.pdf_eye, context);
    const spectral_value_t v_lens = f_lens * y.throughput;
    if (all_lanes_zero(v_lens))
        return;
    join.cos_eye = std::fabs(dot3(y.hit.Ng, dir));
    join.cos_light = std::fabs(dot3(z.hit.Ng, dir));

    acc.push_state();
    move_light(acc, lpe_camera, lens_flags, lens_label);
    // the lens is no surface: its end stays where the camera put it
    const spectral_value_t transmittance =
        shadow_transmittance(y.hit, 0.0f, z.hit, z.position_error, -dir, join.roulette, context);
    float w = 0.0f;
    if (!all_lanes_zero(transmittance) && y.bsdf->matches(lobe_flags::non_singular) != 0 &&
        z.bsdf->matches(lobe_flags::non_singular) != 0)
        w = camera_weight(join, context);
    if (w > 0.0f) {
        move_join_end(acc, light_flags, light_label);
        move_light_events(t);
        // The set is emptied for each splat, or the value of an earlier light vertex would be
        // added again at this one's position.
        acc.clear_set(1);
        const float pixels = static_cast<float>(pixel_count_);
        // a light path of singular bounces alone is held like the eye's: by "specular clamping"
        const float bound = z.all_specular ? settings_.specular_clamping * pixels
                                           : std::min(join.pdf_light, y.min_pdf) * secondary_bound_ * pixels;
        // A splat can land on any pixel of the film, hence the pixel count in its scale: w = 0.5,
        // 100 pixels and d2 = 4 give 12.5. The bound carries the same factor, or the cap would
        // tighten as the resolution grows.
        spectral_value_t value = v_light * v_lens * transmittance * (w * pixels / d2);
        hold_below(value, bound);
        acc.accumulate(value, 1);
        const float width = static_cast<float>(factory().width());
        const float height = static_cast<float>(factory().height());
        // raster holds fractions of the film, so 0.25 on a film 800 pixels wide lands at 200.
        dropped_values += append_film_sample(acc, 1, raster[0] * width, raster[1] * height, d, 1.0f, light_layer,
                                             samples, context);
    }
    acc.pop_state();
}

} // namespace quorvel
