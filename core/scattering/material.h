// The render interfaces of materials and their parts that surface instances and integrators read: the
// material itself, its scattering node and its displacement, and the application's markers for them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/ids.h"
#include "core/framework/wavelengths.h"
#include "core/scene/hit.h"
#include "core/framework/ray.h"
#include "object_model/unknown.h"

namespace quorvel {

class bsdf_t;
struct i_medium_t;
struct i_surface_area_emission_t;
struct i_surface_directional_emission_t;

// Bits of a material's flags (and of the face-group entries that surface instances fill from them).
constexpr std::uint32_t material_emits = 1;   // its area emission emits
constexpr std::uint32_t material_visible = 2; // it is seen at all

// Three counts whose meaning belongs to the materials; surface instances and scenes carry their maxima.
struct material_settings_t {
    std::int32_t counts[3] = {1, 1, 1};
};

// Every scattering node: makes the scattering function of a hit in the context's memory pool, on the
// hit's frame (Ng, Ns, S, T); null only when the pool yields no memory. The ray passes through unchanged.
struct i_surface_scattering_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_scattering_t;
    virtual bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const = 0;
    // False when no scattering function it makes, whatever the hit, has a straight pass-through lobe
    // (lobe_flags::straight): a shadow ray that meets it is blocked. True when that is not known.
    virtual bool may_pass_straight() const { return true; }
};

// Perturbs the shading frame of a hit in the geometry's object space: may rewrite Ns, S and T (a unit
// normal with two orthonormal tangents) and nothing else. The face-group table is the caller's.
struct i_surface_displacement_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_displacement_t;
    virtual void displace(surface_hit_t& hit, const render_context_t& context,
                          const line_vector<face_group_t>& face_groups) const = 0;
};

// What a face group's material gives the instances and integrators. The parts come back without a
// reference: the material's plug connections keep them alive.
struct i_material_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_material_t;

    // material_emits | material_visible.
    virtual std::uint32_t material_flags() const = 0;
    virtual const material_settings_t* material_settings() const = 0;
    virtual i_surface_scattering_t* scattering() const = 0;
    virtual i_surface_displacement_t* displacement() const = 0;
    virtual i_surface_area_emission_t* area_emission() const = 0;
    virtual i_surface_directional_emission_t* directional_emission() const = 0;
    virtual i_medium_t* medium() const = 0;
    // The scalar power per unit area that weights the material's emitting primitives, on the fixed
    // sixteen-wavelength quadrature.
    virtual float emission_weight(const wavelength_quadrature_t& quadrature) const = 0;
    // The scattering function of a hit, in the context's memory pool.
    virtual bsdf_t* create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const = 0;
    // As the scattering's: false only when no function that `create_bsdf` makes can pass light straight.
    virtual bool may_pass_straight() const { return true; }
};

namespace api {
// Markers for the application; no operations.
struct i_material_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_material_t;
};
struct i_surface_displacement_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_displacement_t;
};
struct i_surface_scattering_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_surface_scattering_t;
};
} // namespace api

} // namespace quorvel
