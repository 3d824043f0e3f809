// The two interfaces through which a heterogeneous medium reads its density from a volume-grid node: the
// value at a point and sums of the density along a ray.
//
// STAND-IN: these declarations stand in for the grid interfaces that the volume-grid nodes own; once those
// are on main this header forwards to them (same names, ids and operations).
#pragma once

#include "core/framework/ids.h"
#include "core/framework/ray.h"
#include "core/framework/vector_types.h"
#include "core/framework/wavelengths.h"
#include "object_model/unknown.h"

namespace quorvel {

struct i_3d_numeric_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_3d_numeric_t;
    // The value at `point`, in the frame of the ray it comes from.
    virtual float value(const vector4_t& point, const render_context_t& context) const = 0;
};

// Sums along a ray are integrals of the density over the ray's parameter on [t_near, t_far] (so over world
// distance for the rays media receive), taken in steps no longer than a voxel, each sample weighted by its
// step.
struct i_line_integrable_3d_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_line_integrable_3d_t;
    // The integral, or +infinity as soon as it exceeds `cutoff`.
    virtual float integrate(const ray_t& ray, float cutoff, const render_context_t& context) const = 0;
    // The ray parameter at which the integral reaches `target`, or 0 when it never does on the segment.
    // `sum` is the integral before the step that reached the target (the whole integral when none did),
    // `start_density` the density at t_near and `end_density` the density sample of the step that reached
    // the target (0 when none did).
    virtual float integrate_to(const ray_t& ray, float target, float& sum, float& start_density, float& end_density,
                               const render_context_t& context) const = 0;
};

} // namespace quorvel
