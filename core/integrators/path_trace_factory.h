// The path tracer's render-time factory and its per-thread instance, whose kernel walks camera paths with
// Russian roulette, media, emitter hits weighed against next-event estimation, and clamps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/framework/memory_pool.h"
#include "core/framework/wavelengths.h"
#include "core/integrators/integrator_factory.h"
#include "core/integrators/path_trace_settings.h"
#include "core/scene/hit.h"

namespace quorvel {

class bsdf_t;
struct camera_sample_t;
struct face_group_t;
struct i_instance_t;
struct i_medium_t;

// The sample arrays of the path tracer, as request indices; -1 until requested.
struct path_trace_arrays_t {
    std::int32_t light_pick_2d = -1;
    std::int32_t light_pick_1d = -1;
    std::int32_t direction_2d = -1; // vertex b >= 1 at element b - 1
    std::int32_t lobe_1d = -1;      // vertex b >= 1 at element b - 1
    std::int32_t roulette_1d = -1;  // vertex b at element b
    std::int32_t medium_1d = -1;    // segment b at element b
};

class path_trace_integrator_factory_t final : public integrator_factory_base_t {
public:
    path_trace_integrator_factory_t(iface::i_unknown_t* controller, const path_trace_settings_t& settings);

    void request_sample_arrays() override;
    // Throws std::logic_error before `prepare`.
    i_integrator_instance_t* create_instance() override;

    const path_trace_settings_t& settings() const { return settings_; }
    const path_trace_arrays_t& arrays() const { return arrays_; }

private:
    std::int32_t light_sample_count() const override { return settings_.light_samples; }

    path_trace_settings_t settings_;
    path_trace_arrays_t arrays_;
};

// What the kernel knows of the path at its current vertex; direct lighting reads it.
struct path_state_t {
    spectral_value_t throughput;
    surface_hit_t vertex;
    const bsdf_t* bsdf = nullptr;
    vector4_t ray_direction;
    float min_density = 3.4028235e+38f;
    std::int32_t b = 0;
    std::int32_t scatter_count = 0;
    std::int32_t direct_count = 0;
};

class path_trace_integrator_instance_t final : public integrator_instance_base_t {
public:
    explicit path_trace_integrator_instance_t(const path_trace_integrator_factory_t& factory);

    void trace_sample(film_sample_list_t& samples, render_context_t& context) override;

    float specular_threshold() const { return specular_threshold_; }
    float secondary_threshold() const { return secondary_threshold_; }

private:
    // Places the camera inside every medium whose boundary a probe from above crosses an odd number of times.
    void probe_camera_medium(const surface_hit_t& camera_vertex, render_context_t& context);
    // Emitter, background-image and environment light where the path hits a surface; false when the path ends.
    // `seen_directly`: the hit is the camera's own ray's, which crossed nothing but vacuum (accumulate_background).
    bool surface_events(const surface_hit_t& hit, bool camera_ray, bool seen_directly, bool specular_only,
                        std::uint32_t previous_flags, float mis_density, const surface_hit_t& previous,
                        const camera_sample_t& sample, path_state_t& path, render_context_t& context);
    // Next-event estimation at the path's current vertex.
    void direct_lighting(path_state_t& path, const camera_sample_t& sample, render_context_t& context);
    // The shadow ray's transmittance T and density p through media and straight pass-through surfaces;
    // false when the light is blocked.
    bool shadow_transmittance(const surface_hit_t& from, const vector4_t& direction, float t_far,
                              const path_state_t& path, spectral_value_t& transmittance, float& density,
                              render_context_t& context);
    // The same from the first surface that the occlusion query found on `ray`.
    bool walk_shadow(ray_t ray, const path_state_t& path, spectral_value_t& transmittance, float& density,
                     render_context_t& context);
    void clamp(spectral_value_t& value, float threshold) const
    {
        for (int i = 0; i < spectral_value_t::size; ++i)
            value[i] = std::min(value[i], threshold);
    }

    path_trace_settings_t settings_;
    path_trace_arrays_t arrays_;
    float specular_threshold_;
    float secondary_threshold_;
    // one null symbol per straight surface the current shadow ray crossed
    std::int32_t shadow_crossings_ = 0;
    // the factory's `shadows_blocked` for the pass
    bool shadows_blocked_;
    // The media boundaries the last camera probe crossed, from the camera position it started at. An
    // instance serves one pass, in which the scene does not change: a camera without a lens starts every
    // sample there, and its probe is replayed instead of cast again.
    struct probe_crossing_t {
        std::int32_t instance_id;
        const i_instance_t* instance;
        i_medium_t* medium;
    };
    bool probe_known_ = false;
    vector4_t probe_position_;
    line_vector<probe_crossing_t> probe_crossings_;

    // Among vacuums alone a path starts in the scene's medium every time, and no pass pushes a level, so
    // the stack's reset state is kept in the instance's own pool and used again by the next sample
    // whose context still holds it unchanged: the context's pool dies with every sample.
    void reset_vacuum_stack(medium_stack_t& stack, i_medium_t* scene_medium);
    memory_pool_t vacuum_stack_pool_;
    // the stack, its first entry and the medium of the last reset made in that pool
    const medium_stack_t* vacuum_stack_ = nullptr;
    medium_stack_entry_t vacuum_stack_entry_{};
    i_medium_t* vacuum_stack_medium_ = nullptr;
    // cleared by any change of the level since (a crossing toggled in the path)
    bool vacuum_stack_intact_ = false;
};

} // namespace quorvel
