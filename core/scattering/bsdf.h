// The scattering-function base: what every path vertex's scattering function carries (its frame, lobe
// flags and label), the ten operations through which integrators evaluate and sample it, and the records
// those operations fill. Scattering functions live in the render thread's memory pool.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "core/framework/memory_pool.h"
#include "core/framework/wavelengths.h"
#include "core/scattering/label.h"
#include "core/framework/vector.h"
#include "object_model/sml.h"

namespace quorvel {

// Lobe flags: one side bit and one kind bit per lobe; a lobe mask selects lobes by them.
namespace lobe_flags {
constexpr std::uint32_t reflection = 1;
constexpr std::uint32_t transmission = 2;
constexpr std::uint32_t volume = 4; // phase functions: with neither side bit, the light-path event "V"
constexpr std::uint32_t diffuse = 8;
constexpr std::uint32_t glossy = 16;
constexpr std::uint32_t singular = 32; // a direction delta
constexpr std::uint32_t straight = 64; // pass-through without change of direction
constexpr std::uint32_t all = 127;
// every kind that is not a delta or a pass-through: what direct-light connections ask for
constexpr std::uint32_t non_singular = 31;
} // namespace lobe_flags

// Geometric cosines below this reject a direction: 2^-16, the distance from 1 to the float 128 units in
// the last place above it.
constexpr float bsdf_epsilon = 1.52587890625e-05f;

// A sampled direction and its density per unit solid angle.
struct bsdf_sample_t {
    vector4_t direction{};
    float pdf = 0.0f;
};

// One lobe of a pair of directions, appended by `eval_lobes`; the records of one list live in the same pool.
struct alignas(32) lobe_record_t {
    spectral_value_t value;
    float pdf;
    float weight;
    std::uint32_t flags;
    label_t label;
    lobe_record_t* next;
};

// Directions are unit world vectors pointing away from the vertex: `wo` towards the previous vertex of the
// path being extended, `wi` towards the next. The adjoint operations serve light paths. A value or weight
// of 0 means no contribution, whatever else was written.
class bsdf_t {
public:
    // Geometric normal, shading normal and shading tangents of the vertex.
    vector4_t Ng, Ns, S, T;
    // The lobe flags of the function; a single lobe's own flags.
    std::uint32_t flags = 0;
    // The null label means none.
    label_t label;

    // f(wo, wi) |cos wi| and the density of sampling wi from wo; `u` chooses among several lobes.
    virtual spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                  render_context_t& context) const = 0;
    // Value and density summed over the admitted lobes; no lobe choice, no flags or label.
    virtual spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                      render_context_t& context) const = 0;
    // Appends one record per admitted lobe that scatters the pair at `*tail`, moves `tail` to the last
    // record's `next` and adds the records' weights to `total`.
    virtual void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                            lobe_record_t**& tail, render_context_t& context) const = 0;
    virtual spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                          render_context_t& context) const = 0;
    virtual spectral_value_t eval_adjoint_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask,
                                              float& pdf, render_context_t& context) const = 0;
    // `sample`, and the weight and density of the same vertex traversed the other way.
    virtual spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                          std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                          spectral_value_t& reverse_weight, float& reverse_pdf,
                                          render_context_t& context) const = 0;
    // Draws wi from wo with `u2` (`u1` chooses the lobe) and returns f |cos wi| / pdf.
    virtual spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const = 0;
    virtual spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2,
                                                  float u1, std::uint32_t mask, std::uint32_t& flags_out,
                                                  label_t& label_out, spectral_value_t& reverse_weight,
                                                  float& reverse_pdf, render_context_t& context) const = 0;
    virtual spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2,
                                            float u1, std::uint32_t mask, std::uint32_t& flags_out,
                                            label_t& label_out, render_context_t& context) const = 0;
    // The number of lobes whose flags lie wholly inside `mask`.
    virtual std::int32_t matches(std::uint32_t mask) const = 0;

protected:
    bsdf_t() = default;
    bsdf_t(const bsdf_t&) = default;
    bsdf_t& operator=(const bsdf_t&) = default;
    // Never destroyed one by one: the pool's owner recycles the storage.
    ~bsdf_t() = default;
};

// A scattering function or lobe record made in the render thread's pool, never destroyed on its own.
template <class T, class... Args>
T* make_in_pool(memory_pool_t& pool, Args&&... args)
{
    static_assert(alignof(T) <= memory_pool_t::piece_alignment, "the pool aligns pieces to 32 bytes");
    return new (pool.allocate(sizeof(T))) T(std::forward<Args>(args)...);
}

} // namespace quorvel
