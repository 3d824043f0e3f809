// What both sun-sky environment classes (the current one and the deprecated one) are: the daylight model,
// a 1024 x 512 importance table over the sphere of directions built in three parallel phases at each
// update, the light power, and the emission operations and light scattering function built on three
// primitives (the radiance from a direction, the density of drawing it, and the draw).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/framework/core_object.h"
#include "core/lights/distribution.h"
#include "core/lights/environment.h"
#include "core/lights/light_bsdf.h"
#include "core/lights/sun_sky.h"
#include "core/values/evaluation.h"
#include "core/values/float.h"

namespace quorvel {

// The render-time state of a sun-sky environment and everything computed from it.
class sun_sky_light_t : public sun_sky_t {
public:
    enum plug_index_t : std::int32_t { scale_plug, sun_direction_plug_index, turbidity_plug_index, cone_plug,
                                       sun_scale_plug, sky_scale_plug, theta_max_plug, transform_plug,
                                       label_plug_index, plug_count };
    static constexpr std::int32_t table_width = 1024;
    static constexpr std::int32_t table_height = 512;
    // Rows go to whichever task is free this many at a time: small enough that a task the system
    // preempts holds up little of a phase.
    static constexpr std::int32_t rows_per_block = 4;

    // The table is uniform over 2 x 2 cells until the first update.
    sun_sky_light_t();

    // The cached source of a plug.
    void set_source(std::int32_t index, const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t* source);
    // The model, the table and the light power from the cached sources, over `tasks` parallel tasks (0:
    // as many as the task scheduler's arena allows).
    void rebuild(std::int32_t tasks = 0);

    // The radiance arriving from a unit local direction at the path's wavelengths.
    spectral_value_t radiance(const vector4_t& local, const render_context_t& context) const;
    // The density per steradian of drawing a local direction; 0 at the poles.
    float direction_pdf(const vector4_t& local) const;
    // A local direction drawn from the table and its density; false for a failed draw.
    bool draw_direction(float u0, float u1, vector4_t& local, float& pdf) const;

    float power() const { return power_; }
    float mean_sky_luminance() const { return mean_sky_; }
    const regular_distribution_2d& distribution() const { return distribution_; }
    const environment_transform_t& orientation() const { return transform_; }
    label_t label() const { return label_; }

    // The three phases of the table build, each over row blocks taken from a shared counter.
    struct phase_t {
        std::atomic<std::uint64_t> next_block{0};
    };
    void compute_intensity(std::uint64_t task, phase_t& phase, float* table, float* partial_sums) const;
    void filter_intensity(phase_t& phase, const float* source, float* target) const;
    void build_row_distributions(phase_t& phase, const float* filtered, float* totals);

private:
    i_spectrum_t* scale_ = nullptr;
    i_pspectrum_t* scale_quadrature_ = nullptr;
    i_float3_t* direction_ = nullptr;
    i_float_t* turbidity_ = nullptr;
    i_float_t* cone_angle_ = nullptr;
    i_spectrum_t* sun_scale_ = nullptr;
    i_pspectrum_t* sun_scale_quadrature_ = nullptr;
    i_spectrum_t* sky_scale_ = nullptr;
    i_pspectrum_t* sky_scale_quadrature_ = nullptr;
    i_float_t* theta_max_ = nullptr;
    environment_transform_t transform_;
    label_t label_;
    regular_distribution_2d distribution_;
    float power_ = 0.0f;
    float mean_sky_ = 0.0f;
    // per update: the sky's daylight sums and the sun's luminance, both with their scales
    daylight_quadrature_t sky_sums_;
    float sun_luminance_ = 0.0f;
};

// The scattering function of a point of the environment sphere: L / pi toward the scene with the table's
// density of the way back.
using sun_sky_bsdf_t = drawn_direction_bsdf_t<sun_sky_light_t, light_front_lobe>;

// The eight emission operations of a sun-sky environment on the environment sphere.
struct sun_sky_emission_t {
    static void emission_at_hit(const sun_sky_light_t& light, const surface_hit_t& from, const surface_hit_t& light_hit,
                                float scale, float& weight_sum, emission_record_t**& tail, render_context_t& context);
    static light_sample_t* prepare_light_sample(const sun_sky_light_t& light, const float uv[2],
                                                render_context_t& context);
    // `fill` places the light point: (hit, P, N, epsilon scale).
    template <class Fill>
    static spectral_value_t& sample_toward(const sun_sky_light_t& light, spectral_value_t& out,
                                           const surface_hit_t& receiver, surface_hit_t& light_hit, light_ray_t& ray,
                                           std::uint32_t& lobe_flags, label_t& label, float& emission_density,
                                           float& distance, const light_sample_t* sample, render_context_t& context,
                                           const Fill& fill)
    {
        out = spectral_value_t(0.0f);
        distance = 0.0f;
        const auto* own = static_cast<const direction_light_sample_t*>(sample);
        if (!own)
            return out;
        ray.direction = own->direction;
        ray.density = own->pdf;
        if (!(own->pdf > 0.0f))
            return out;
        const sphere_crossing_t crossing =
            cross_environment_sphere(receiver.P, own->direction, environment_sphere(context));
        fill(light_hit, crossing.P, crossing.N, std::fmax(max_abs3(crossing.P), std::fabs(crossing.t)));
        lobe_flags = light_front_lobe;
        label = light.label();
        emission_density = own->pdf;
        distance = crossing.t;
        return out = own->value;
    }
};

// The inner object of a sun-sky environment class: the node, the light and the operations forwarded to it.
template <class Class>
class sun_sky_environment_node_t : public environment_node_t<Class> {
public:
    explicit sun_sky_environment_node_t(iface::i_unknown_t* controller) : environment_node_t<Class>(controller, true) {}

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        const auto& connections = plug->connections();
        light_.set_source(plug->index(), plug, connections.empty() ? nullptr : connections.begin()->get());
    }
    void on_update(api::i_node1_t::update_context_t) override
    {
        light_.rebuild();
        this->set_power(light_.power());
    }

    void emission_at_hit(const surface_hit_t& from, const surface_hit_t& light_hit, float scale, float& weight_sum,
                         emission_record_t**& tail, render_context_t& context) const override
    {
        sun_sky_emission_t::emission_at_hit(light_, from, light_hit, scale, weight_sum, tail, context);
    }
    light_sample_t* prepare_light_sample(const float uv[2], float, std::int32_t,
                                         render_context_t& context) const override
    {
        return sun_sky_emission_t::prepare_light_sample(light_, uv, context);
    }
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t& receiver, surface_hit_t& light_hit,
                                    light_ray_t& ray, std::uint32_t& lobe_flags, label_t& label,
                                    float& emission_density, float& distance, const light_sample_t* sample,
                                    render_context_t& context) const override
    {
        return sun_sky_emission_t::sample_toward(
            light_, out, receiver, light_hit, ray, lobe_flags, label, emission_density, distance, sample, context,
            [this](surface_hit_t& hit, const vector4_t& P, const vector4_t& N, float epsilon) {
                this->fill_light_hit(hit, P, N, epsilon);
            });
    }
    float emission_position_pdf(const surface_hit_t&, render_context_t& context) const override
    {
        return environment_area_density(environment_sphere(context));
    }
    float direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                              render_context_t&) const override
    {
        return environment_point_pdf(receiver, light_hit, [this](const vector4_t& w) {
            return light_.direction_pdf(light_.orientation().to_local(w));
        });
    }
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit, bsdf_t*& bsdf,
                                        float& area_density, render_context_t& context) const override
    {
        return this->template sphere_light_vertex<sun_sky_bsdf_t>(out, light_hit, bsdf, area_density, context, &light_,
                                                                  light_.label());
    }
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t& light_hit, bsdf_t*& bsdf,
                                      float& area_density, const float uv[2], std::int32_t,
                                      render_context_t& context) const override
    {
        return this->template sphere_emission<sun_sky_bsdf_t>(out, light_hit, bsdf, area_density, uv, context, &light_,
                                                              light_.label());
    }

    const sun_sky_light_t& light() const { return light_; }
    sun_sky_light_t& light() { return light_; }

private:
    sun_sky_light_t light_;
};

} // namespace quorvel
