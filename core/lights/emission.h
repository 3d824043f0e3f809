// How light enters a render: the emitter interface that emitting surface instances and environments
// implement, the node-side area and directional emission interfaces of materials, and the records the
// emitters hand to the emission sampler and the integrators.
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/ids.h"
#include "core/framework/wavelengths.h"
#include "core/scattering/label.h"
#include "core/scene/hit.h"
#include "object_model/unknown.h"

namespace quorvel {

class bsdf_t;

// One pickable part of an emitter: a surface instance lists one per emitting primitive, an emitting
// environment exactly one (an empty box, element 0, area 1).
struct alignas(16) light_element_t {
    vector4_t minimum;
    vector4_t maximum;
    std::int32_t element; // what the emitter's sampling operations take: the primitive index, or 0
    float area;           // world area; 1.0 where the computed area is not positive
    float power;          // emitted power per unit area (a surface element) or the environment's power
};

// One emitting component reached by a path; allocated from the render context's pool and never freed
// one by one. Weight precedes density here.
struct emission_record_t {
    spectral_value_t value; // radiance toward the receiver, directional factor included
    float weight;           // the mean over lanes of value / density times the context's lane weight
    float density;          // solid-angle density of the emitter's own next-event sampling
    std::uint32_t lobe_flags;
    label_t label;
    emission_record_t* next;
};

// What sample_toward tells the receiver about the light point.
struct alignas(16) light_ray_t {
    vector4_t direction; // unit, from the receiver to the light point
    float density;       // solid angle, at the receiver
};

// The emitter's own record between prepare_light_sample and sample_toward; each emitter derives its own.
struct light_sample_t {
};

// Node side: how much a surface emits.
struct i_surface_area_emission_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_area_emission_t;

    virtual bool emits() const = 0;
    // The emitted spectral scale at the hit, at the path's wavelengths; written to `out` and returned.
    virtual spectral_value_t& eval_emission(spectral_value_t& out, const surface_hit_t& hit,
                                            render_context_t& context) const = 0;
    // Power per unit area on the fixed sixteen-wavelength quadrature.
    virtual float emitted_power(const wavelength_quadrature_t& quadrature) const = 0;
    // True when eval_emission reads nothing but the context's wavelengths (neither the hit nor any other
    // member of the context), so that a caller may keep one value for as long as the wavelengths stay.
    virtual bool reads_wavelengths_only() const { return false; }
};

// Node side: in which directions a surface emits, as a scattering function on the light hit's frame
// (made in the context's pool). Its eval and eval_adjoint take the light's Ng first and the direction
// leaving the light second.
struct i_surface_directional_emission_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_directional_emission_t;

    virtual bsdf_t* make_light_bsdf(const surface_hit_t& light_hit, render_context_t& context) const = 0;
};

// Every emitter of a render-time scene. Spectral results are written to `out` and returned. Called by
// every render thread at once; per-call records come from the calling thread's pool.
struct i_emission_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_emission_t;

    virtual const std::vector<light_element_t>& light_elements() const = 0;
    // A path leaving `receiver` struck the emitter at `light_hit`: one record per emitting component is
    // stored at *tail, tail moves to the record's `next` and its weight is added to `weight_sum`. *tail
    // is set to null first, so a list that receives nothing stays terminated. Surface emitters ignore `scale`.
    virtual void emission_at_hit(const surface_hit_t& receiver, const surface_hit_t& light_hit, float scale,
                                 float& weight_sum, emission_record_t**& tail, render_context_t& context) const = 0;
    // The receiver-independent half of next-event sampling; null when the pool cannot allocate.
    virtual light_sample_t* prepare_light_sample(const float uv[2], float u3, std::int32_t element,
                                                 render_context_t& context) const = 0;
    // Emitted radiance toward the receiver over the solid-angle density of `ray`; zero, with distance 0,
    // when no point can be produced.
    virtual spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t& receiver,
                                            surface_hit_t& light_hit, light_ray_t& ray, std::uint32_t& lobe_flags,
                                            label_t& label, float& emission_density, float& distance,
                                            const light_sample_t* sample, render_context_t& context) const = 0;
    // Per unit area: the density with which sample_emission produces the light point.
    virtual float emission_position_pdf(const surface_hit_t& light_hit, render_context_t& context) const = 0;
    // Per unit area: the density with which sample_toward from the receiver produces the light point.
    virtual float direct_position_pdf(const surface_hit_t& receiver, const surface_hit_t& light_hit,
                                      render_context_t& context) const = 0;
    // At a light point already known: the emitted scale, the light's scattering function and its area density.
    virtual spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t& light_hit, bsdf_t*& bsdf,
                                                float& area_density, render_context_t& context) const = 0;
    // Starts a light path: a point of `element` from the two numbers, its scattering function and area
    // density; `out` is the emitted scale over the area density.
    virtual spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t& light_hit, bsdf_t*& bsdf,
                                              float& area_density, const float uv[2], std::int32_t element,
                                              render_context_t& context) const = 0;
};

// An emitter at infinity; answered by every environment with the same pointer as i_emission_t.
struct i_environment_emission_t : i_emission_t {
    static constexpr iface::guid_t iid = iids::i_environment_emission_t;
};

namespace api {
// Markers for the application; no operations.
struct i_environment_emission_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_environment_emission_t;
};
struct i_surface_area_emission_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_area_emission_t;
};
struct i_surface_directional_emission_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_directional_emission_t;
};
} // namespace api

} // namespace quorvel
