// The path tracer's next-event estimation: light samples at a vertex, shadow rays that pass through
// straight surfaces and media, and lobe-by-lobe weights against the path's own emitter hits.
#include <algorithm>
#include <cmath>

#include "core/framework/memory_pool.h"
#include "core/integrators/kernel_helpers.h"
#include "core/integrators/path_trace_factory.h"
#include "core/lights/emission_sampler.h"
#include "core/media/medium.h"
#include "core/media/medium_stack.h"
#include "core/samplers/sampler.h"
#include "core/scattering/bsdf.h"
#include "core/scattering/material.h"
#include "core/scene/scene_interfaces.h"

namespace quorvel {

namespace {

// The straight transmission lobes of a surface a shadow ray passes.
constexpr std::uint32_t pass_through_mask = lobe_flags::transmission | lobe_flags::straight;
// Tested against a vertex's whole BSDF in direct_lighting: where it matches, the medium is not
// switched for a light on the far side of the normal.
constexpr std::uint32_t volume_lobe = 4;

// The medium level pushed for one shadow ray, popped whatever way the ray ends. In a scene of vacuums
// alone no level is pushed, and the shadow ray makes no crossing on the path's level either.
class shadow_level_t {
public:
    // Remembering the stack only when a level is pushed lets the destructor pop exactly what was
    // pushed, using the one pointer as the flag.
    shadow_level_t(medium_stack_t& stack, bool media) : stack_(media ? &stack : nullptr)
    {
        if (stack_)
            medium_stack_push(*stack_);
    }
    ~shadow_level_t()
    {
        if (stack_)
            medium_stack_pop(*stack_);
    }
    // A copy would pop the same level a second time, so the guard stays with its scope.
    shadow_level_t(const shadow_level_t&) = delete;
    shadow_level_t& operator=(const shadow_level_t&) = delete;

private:
    medium_stack_t* stack_;
};

// Transmittance and density of the current medium over a world segment; (1, 1) without a medium.
bool medium_transmittance(const ray_t& segment, spectral_value_t& transmittance, float& density, bool media,
                          const render_context_t& context)
{
    // A false return means nothing gets through the segment. The outputs are written even then,
    // but callers drop them.
    i_medium_t* medium = media ? current_medium(context.medium_stack) : nullptr;
    if (!medium) {
        transmittance = spectral_value_t(1.0f);
        density = 1.0f;
        return true;
    }
    float scatter_end = 0.0f, scatter_end_reverse = 0.0f;
    density = 1.0f;
    transmittance = medium->evaluate_segment(medium_space_ray(segment, current_medium_instance(context.medium_stack)),
                                             scatter_end, scatter_end_reverse, density, context);
    return density > 0.0f && !all_lanes_zero(transmittance);
}

} // namespace

// The occlusion query alone answers most shadow rays; it is inlined into the light loop, and the walk
// through what lets light pass is a call of its own.
inline bool path_trace_integrator_instance_t::shadow_transmittance(const surface_hit_t& from,
                                                                   const vector4_t& direction, float t_far,
                                                                   const path_state_t& path,
                                                                   spectral_value_t& transmittance, float& density,
                                                                   render_context_t& context)
{
    const ray_t ray = spawn_ray(from, direction, ray_offset, t_far);
    ++context.ray_count;
    // Reset before every exit, because direct_lighting replays this count as path vertices and an
    // unoccluded ray must replay none.
    shadow_crossings_ = 0;
    const bool media = factory().has_media();
    if (!context.scene->occluded(ray)) {
        if (media)
            return medium_transmittance(ray, transmittance, density, true, context);
        transmittance = spectral_value_t(1.0f);
        density = 1.0f;
        return true;
    }
    // nothing that could let the light through: the first surface met blocks it
    if (shadows_blocked_)
        return false;
    return walk_shadow(ray, path, transmittance, density, context);
}

// Repeats the blocked ray surface by surface, multiplying media and surface factors into
// transmittance and density. On false both hold partial products and are not to be used. Medium
// toggles made on the way are not undone here; they land on the level that the caller's
// shadow_level_t pushed and will pop.
bool path_trace_integrator_instance_t::walk_shadow(ray_t ray, const path_state_t& path,
                                                   spectral_value_t& transmittance, float& density,
                                                   render_context_t& context)
{
    // transparent shadows: walk through straight surfaces, never further than the path may still go
    const vector4_t direction = ray.direction;
    i_scene_t* scene = context.scene;
    const bool media = factory().has_media();
    transmittance = spectral_value_t(1.0f);
    density = 1.0f;
    // Crossings continue the path's own count. With path.b at 3 and a maximum of 5, the first
    // surface raises it to 4 and passes, while the second reaches 5 and blocks the light.
    std::int32_t crossings = path.b;
    if (crossings >= settings_.max_path_length)
        return false;
    while (true) {
        ++context.ray_count;
        surface_hit_t hit;
        reset_hit(hit);
        scene->intersect(ray, hit, context);
        // The segment ends at the nearer of the surface and the light, so the medium is never
        // evaluated beyond either.
        const bool hit_something = hit.shading && hit.t <= ray.t_far;
        ray_t segment = ray;
        segment.t_far = hit_something ? hit.t : ray.t_far;
        spectral_value_t segment_transmittance;
        float segment_density = 0.0f;
        if (!medium_transmittance(segment, segment_transmittance, segment_density, media, context))
            return false;
        transmittance *= segment_transmittance;
        // What remains is too faint to matter, so the walk stops before it pays for more
        // intersections.
        if (largest_lane(transmittance) < 1e-6f)
            return false;
        density *= segment_density;
        // Reaching the light's distance or the environment ends the walk unblocked. This is tested
        // before the crossing count, so neither uses up path length.
        if (!hit_something || (hit.shading->flags & shading_record_t::environment_flag))
            return true;
        if (++crossings >= settings_.max_path_length)
            return false;
        const face_group_t* group = face_group_of(hit);
        const bsdf_t* bsdf = group && group->material ? group->material->create_bsdf(ray, hit, context) : nullptr;
        if (!bsdf)
            return false;
        lobe_record_t* lobes = nullptr;
        lobe_record_t** tail = &lobes;
        float total = 0.0f;
        // Light arriving along the ray must leave along it unchanged, hence the opposed directions
        // and a mask that leaves out bending lobes. A surface without such a lobe is opaque here.
        bsdf->eval_lobes(-direction, direction, pass_through_mask, 1.0f, total, tail, context);
        if (!lobes || !(total > 0.0f))
            return false;
        spectral_value_t value;
        float w = 0.0f;
        for (const lobe_record_t* r = lobes; r; r = r->next) {
            value += r->value;
            // Values add up over the lobes, while each weight counts as its share of the total,
            // making w the chance of picking a lobe that goes straight on.
            w += r->weight / total;
        }
        if (!(w > 0.0f) || all_lanes_zero(value))
            return false;
        // From the second scatter on, w also takes the chance of surviving, as lobe_density does
        // in direct_lighting. With a lane weight of one, value 0.25 and w 0.5 give 0.5, so w
        // becomes 0.25.
        if (path.scatter_count >= 2)
            w *= held_to(largest_lane(value / w * context.lane_weight), 1e-5f, 1.0f);
        transmittance *= value;
        density *= w;
        ++shadow_crossings_;
        // The next segment lies on the other side of this surface, so the switch has to come
        // before the next medium_transmittance call.
        if (group->medium && hit.instance && media)
            medium_stack_toggle(context.medium_stack, hit.instance_id, hit.instance, group->medium);
        // Only the near end moves; origin and t_far stay, so hit distances remain comparable with
        // the light's. An interval emptied by the offset means the light is reached.
        ray.t_near = hit.t + ray_offset * hit.epsilon_scale;
        if (!(ray.t_near < ray.t_far))
            return true;
    }
}

void path_trace_integrator_instance_t::direct_lighting(path_state_t& path, const camera_sample_t& sample,
                                                       render_context_t& context)
{
    path_accumulator_t& acc = accumulator();
    const emission_sampler_t* lights = factory().emission_sampler();
    ++path.direct_count;
    std::int32_t n = settings_.light_samples;
    // Only the path's first call takes the full number of samples. With light_samples at 16, the
    // first call takes 16 and each later one takes 1.
    if (path.direct_count != 1 && n > 0)
        n = 1;
    if (n == 0 || !lights || lights->elements().empty())
        return;
    const float inv_n = 1.0f / static_cast<float>(n);
    const vector4_t wo = -path.ray_direction;

    for (std::int32_t i = 0; i < n; ++i) {
        light_arrival_t light;
        // A failed sample still counts in n, so it enters the average as zero.
        if (!sample_light(path.vertex, sample, i, arrays_.light_pick_2d, arrays_.light_pick_1d, light, context))
            continue;
        const surface_hit_t& light_point = light.point;
        const light_ray_t& light_ray = light.ray;
        const float direction_density = light.density;
        const float distance = light.distance;
        const spectral_value_t& radiance = light.radiance;
        const std::uint32_t light_flags = light.flags;
        const label_t light_label = light.label;

        // Declared inside the loop so that every continue below pops the level, and ahead of the
        // first toggle so that the path's own level stays untouched.
        shadow_level_t level(context.medium_stack, factory().has_media());
        lobe_record_t* lobes = nullptr;
        lobe_record_t** tail = &lobes;
        float total = 0.0f;
        path.bsdf->eval_lobes(wo, light_ray.direction, 31, 1.0f, total, tail, context);
        if (!lobes)
            continue;
        // Opposite signs, such as 0.5 and -0.8, put the light behind the surface, so the shadow
        // ray starts in the medium across it.
        if (factory().has_media() && !path.bsdf->matches(volume_lobe) && dot3(wo, path.vertex.Ng) * dot3(light_ray.direction, path.vertex.Ng) < 0.0f) {
            const face_group_t* group = face_group_of(path.vertex);
            if (group && group->medium && path.vertex.instance)
                medium_stack_toggle(context.medium_stack, path.vertex.instance_id, path.vertex.instance, group->medium);
        }
        spectral_value_t transmittance;
        float shadow_density = 0.0f;
        // Stopping short of the light keeps its own surface from counting as an occluder.
        const float t_far = distance - ray_offset * light_point.epsilon_scale;
        if (!shadow_transmittance(path.vertex, light_ray.direction, t_far, path, transmittance, shadow_density, context) ||
            !(shadow_density > 0.0f) || all_lanes_zero(transmittance))
            continue;

        const float light_density = static_cast<float>(n) * direction_density;
        for (const lobe_record_t* r = lobes; r; r = r->next) {
            float w = 1.0f;
            if (settings_.use_mis) {
                float lobe_density = r->pdf;
                if (path.scatter_count >= 2 && r->pdf > 0.0f)
                    lobe_density *= held_to(largest_lane(r->value / r->pdf * context.lane_weight), 1e-5f, 1.0f);
                // To hit the emitter itself, the path would also have to get through everything
                // the shadow ray passed, so that density belongs to the competing strategy.
                lobe_density *= shadow_density;
                const float pb = total > 0.0f ? r->weight / total * lobe_density : 0.0f;
                // Squared densities weigh the two strategies. Four samples at density 0.5 give
                // light_density 2; against a pb of 1 the weight is 4 / 5 = 0.8. A pb of zero gives
                // 1.
                w = light_density * light_density / (pb * pb + light_density * light_density);
            }
            spectral_value_t contribution = transmittance * path.throughput * radiance * r->value * (w * inv_n);
            if (all_lanes_zero(contribution))
                continue;
            // Each lobe has its own event and label, so each starts again from the path's state,
            // and the pop restores it for the next.
            acc.push_state();
            acc.move(lpe_event_number(r->flags), lpe_scattering_number(r->flags), r->label);
            // Surfaces passed by the shadow ray count as straight transmissions, letting output
            // rules see the vertices between this one and the light.
            for (std::int32_t c = 0; c < shadow_crossings_; ++c)
                acc.move(lpe_transmit, lpe_straight, lpe_symbol_t());
            acc.move(lpe_light, light_flags & lobe_flags::glossy ? lpe_glossy : lpe_diffuse, light_label);
            clamp(contribution, secondary_threshold_ * path.min_density);
            acc.accumulate(contribution, 0);
            acc.pop_state();
        }
    }
}

} // namespace quorvel
