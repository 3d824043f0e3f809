// The sampler interfaces: the node's render face, the factory that prepares every pass of a render and
// lends per-thread samplers, and the per-thread sampler that walks tiles and hands each camera path its
// image position, lens position, wavelength set and requested random arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "core/framework/allocation.h"
#include "core/framework/ids.h"
#include "core/framework/wavelengths.h"
#include "core/samplers/rng.h"
#include "object_model/sml.h"
#include "object_model/unknown.h"

namespace quorvel {

struct i_scene_t;
struct i_camera_factory_t;
struct i_film_t;
struct film_sample_t;
struct i_sampler_factory_t;

// One request for a per-sample array: `count` values (1D) or pairs (2D) that start at `offset` inside a
// sample's array storage.
struct sample_request_t {
    std::int32_t offset;
    std::int32_t count;
    std::int32_t flags;
};

// Request flag: the per-thread sampler draws the array itself, stratified afresh (per tile for the
// low-discrepancy sampler, per sample for the multi-jittered one), instead of taking the pass table's.
constexpr std::int32_t request_redrawn = 1;

// The sample in flight, as the camera and the integrators read it. The array pointers point into storage
// of the factory or the sampler and stay valid until the sampler's next `next_sample` or `next_tile`.
struct camera_sample_t : pixel_sample_head_t {
    // the sample's place in the current pass table (0..J-1); -1 where there is none (Metropolis)
    std::int32_t sample_index = 0;
    // entry k: request k's `count` values (pairs); a per-thread sampler points them anew for every sample
    line_vector<const float*> arrays_1d;
    line_vector<const sml::float2*> arrays_2d;
};

// The per-thread sampler: made by `take_sampler` for one task of one pass, used by that task's thread
// alone, deleted by `return_sampler`.
class sampler_t : public aligned_object_t {
public:
    virtual ~sampler_t() = default;
    // Claims the next tile of the pass; false when every tile is taken.
    virtual bool next_tile() = 0;
    // Makes the next sample of the claimed tile the current `sample` and writes its film position to `out`;
    // false (nothing written) once the tile is exhausted.
    virtual bool next_sample(float out[2]) = 0;
    // Hands the finished camera path (the list starting at *samples) to the film.
    virtual void add_sample(i_film_t& film, film_sample_t* const* samples, render_context_t& context) = 0;

    camera_sample_t sample;
    // the image resolution
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pass_index = 0;
    rng_t rng;
    // the current tile has no samples left
    bool done = true;
    // the owner, which outlives its samplers
    i_sampler_factory_t* factory = nullptr;

protected:
    sampler_t() = default;
    sampler_t(const sampler_t&) = delete;
    sampler_t& operator=(const sampler_t&) = delete;
};

// What the low-discrepancy and multi-jittered samplers do with a finished camera path: the film files
// copies of the list under the context's worker index, every weight times `weight_scale`. A null list
// pointer hands nothing.
void add_to_film(i_film_t& film, film_sample_t* const* samples, render_context_t& context, float weight_scale);

// The node's render face.
struct i_sampler_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_sampler_t;

    // A new factory with the node's settings of this moment, holding one reference for the caller.
    virtual iface::iptr<i_sampler_factory_t> create_factory() = 0;
};

// One per render. All operations but `take_sampler` and `return_sampler` run on the render thread while
// no task of the render runs.
struct i_sampler_factory_t : iface::i_unknown_t {
    static constexpr iface::guid_t iid = iids::i_sampler_factory_t;

    // Appends a request and returns its index (the entry of `arrays_1d`), not its offset. A negative count
    // or a total beyond 2^31 - 1 is refused with std::invalid_argument.
    virtual std::int32_t request_1d(std::int32_t count, std::int32_t flags) = 0;
    virtual std::int32_t request_2d(std::int32_t count, std::int32_t flags) = 0;
    virtual void clear_requests() = 0;
    // Stores the image resolution and tile size and derives the tile grid; the scene and the camera factory
    // are kept without a reference. Refuses sizes that are not positive, and grids of more than 2^31 - 1
    // pixels, with std::invalid_argument, leaving the factory as it was.
    virtual void setup(const sml::int2& resolution, const sml::int2& tile_size, i_scene_t* scene,
                       i_camera_factory_t* camera_factory) = 0;
    // Builds the tables of pass `pass_index` (0 on every (re)start) and rewinds the tiles. The fraction of
    // the image a pass can afford is held to 0.05..1 (not a number counts as 1); a negative pass index is
    // refused with std::invalid_argument.
    virtual void prepare_pass(std::int32_t pass_index, float pass_fraction) = 0;
    // Lends a sampler for one task of the current pass; concurrent calls are safe.
    virtual sampler_t* take_sampler() = 0;
    // Takes a sampler back (keeping its random stream for the next one) and deletes it; null is ignored.
    virtual void return_sampler(sampler_t* sampler) = 0;
    // The samples of every pass since pass 0, this one included: the film's splat scale is its reciprocal.
    virtual std::int64_t total_samples() const = 0;
    // The pass table as samples, by `sample_index`, for integrators that precompute per-sample data.
    virtual const std::vector<camera_sample_t>& pass_samples() const = 0;
    virtual sml::int2 resolution() const = 0;
    virtual sml::int2 tile_size() const = 0;
    virtual const std::vector<sample_request_t>& requests_1d() const = 0;
    virtual const std::vector<sample_request_t>& requests_2d() const = 0;
};

} // namespace quorvel
