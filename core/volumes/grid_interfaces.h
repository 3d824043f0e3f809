// What media and other readers of a volume ask of a grid node: a number at a point, and sums of that
// number along a ray. Volume-grid nodes (VDBFloatGrid, VDBVec3fGrid) implement both.
#pragma once

#include "core/framework/ids.h"
#include "core/framework/ray.h"
#include "core/values/evaluation.h"
#include "object_model/unknown.h"

namespace quorvel {

// A number at a 3D point of the frame the caller works in; the node's mapping takes it to the grid.
struct i_3d_numeric_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_3d_numeric_t;
    virtual float value(const point_3d_t& point, const render_context_t& context) const = 0;
};

// Sums of the number along the segment [t_near, t_far] of a ray (a direction of any length; t_far may be
// infinite). A sum is of samples taken in steps of min(1, one voxel's length along the ray), measured in
// units of the caller's ray parameter, each sample weighted by its step: where voxels are a unit or longer
// it is one sample per unit. Parts of the segment outside the grid's active regions add nothing. The
// context's thread chooses the node's per-thread state; no call allocates or blocks.
struct i_line_integrable_3d_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_line_integrable_3d_t;

    // The sum over the segment, or +infinity as soon as the running sum exceeds `limit`.
    virtual float integrate(const ray_t& ray, float limit, const render_context_t& context) const = 0;

    // The ray parameter at which the running sum, grown linearly over a step, reaches `target`; 0 when the
    // segment ends first (or misses the grid). Outputs, all 0 first:
    // - `partial_sum`: the sum before the step that reached the target, or the whole sum when none did;
    // - `start_value`: the number at the segment's start, origin + t_near * direction;
    // - `end_value`: the sample of the step that reached the target (the density there), 0 when none did.
    // A target of 0 or less is reached at the segment's start, which is returned.
    virtual float integrate_to(const ray_t& ray, float target, float& partial_sum, float& start_value,
                               float& end_value, const render_context_t& context) const = 0;
};

// A new VDBFloatGrid node holding the default grid, made outside the class table (the default source of a
// medium's density): the requested interface in `out` with one reference; false, with nothing made, when
// an outer object comes with an id other than that of iface::i_unknown_t.
bool make_vdb_grid_float_node(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out);

} // namespace quorvel
