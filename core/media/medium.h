// The render interface of media (what fills the space inside a closed surface) and the application's
// marker for medium nodes.
#pragma once

#include <cstdint>

#include "core/framework/ids.h"
#include "core/framework/wavelengths.h"
#include "core/framework/ray.h"
#include "object_model/unknown.h"

namespace quorvel {

class bsdf_t;

// Rays reach a medium in the local frame of the instance that holds it; distances along them (t_near,
// t_far and every distance returned) stay world distances. The segment is [t_near, t_far].
struct i_medium_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_medium_t;

    virtual spectral_value_t index_of_refraction(const render_context_t& context) const = 0;
    // Where media nest, the one of highest precedence is the current medium.
    virtual std::int32_t get_precedence() const = 0;
    // The fraction of light that crosses the segment, per lane.
    virtual spectral_value_t transmittance(const ray_t& segment, const render_context_t& context) const = 0;
    // Chooses where, if anywhere, light scatters on the segment. Returns the throughput over the
    // probability of what was chosen; `phase` is the scattering function at the event (in the context's
    // pool) or null when light passes, and `t` is read only when `phase` is not null.
    virtual spectral_value_t sample_distance(const ray_t& segment, float u, float& t, bsdf_t*& phase,
                                             float& pdf_scatter, float& pdf_scatter_reverse, float& pdf_pass,
                                             const render_context_t& context) const = 0;
    // The transmittance of the whole segment with the densities `sample_distance` would have used for it.
    virtual spectral_value_t evaluate_segment(const ray_t& segment, float& pdf_scatter_end,
                                              float& pdf_scatter_end_reverse, float& pdf_pass,
                                              const render_context_t& context) const = 0;
};

namespace api {
// Marks a node as a medium for the application; no operations.
struct i_medium_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_medium_t;
};
} // namespace api

} // namespace quorvel
