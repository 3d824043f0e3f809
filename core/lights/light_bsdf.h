// What the light scattering functions of emitters and environments share: their constants, the frame
// built around a normal, the records they append, the "label" plug every light has, and a base that
// answers the operations lights do not support (forward sampling) and lists lobes through the
// evaluation a light supplies.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/framework/node.h"
#include "core/lights/emission.h"
#include "core/scattering/bsdf.h"
#include "core/scene/hit.h"

namespace quorvel {

namespace light_constants {
constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;
constexpr float four_pi = 12.566371f;
constexpr float inv_pi = 0.31830987f;
constexpr float inv_two_pi = 0.15915494f;
constexpr float inv_four_pi = 0.07957747f;
constexpr float two_pi_squared = 19.73921f;
} // namespace light_constants

// The lobes of light scattering functions: the emitting side (reflection, diffuse) and the other side.
constexpr std::uint32_t light_front_lobe = lobe_flags::reflection | lobe_flags::diffuse;
constexpr std::uint32_t light_back_lobe = lobe_flags::transmission | lobe_flags::diffuse;

// 1 when the mask holds every bit of `lobe`, else 0.
inline std::int32_t admits(std::uint32_t mask, std::uint32_t lobe) { return (mask & lobe) == lobe ? 1 : 0; }

// The light-path label of a "label" plug's text; the empty text is the empty (null) label.
label_t light_label(const std::string& text);

// The "label" plug of every light that names itself, at `index`.
plug_declaration_t label_plug(std::int32_t index);

// Reads the label from the node connected to the plug (a String node); the empty label without one.
label_t label_of_source(const iface::iptr<api::i_plug1_t>& plug);

// Two unit tangents around a unit normal n: t1 from the longer of (1, 0, 0) x n and (0, 1, 0) x n (a
// tie takes the second), t2 = normalize(n x t1).
struct tangent_frame_t {
    vector4_t t1;
    vector4_t t2;
};
tangent_frame_t frame_around(const vector4_t& n);

// The mean over lanes of value / pdf x the context's lane weight: how a component competes with others.
inline float selection_weight(const spectral_value_t& value, float pdf, const render_context_t& context)
{
    return mean(value * (1.0f / pdf) * context.lane_weight);
}

// A record made in the context's pool; null when the context has no pool or the pool no memory.
template <class T, class... Args>
T* make_in_context(render_context_t& context, Args&&... args)
{
    return context.memory_pool ? make_in_pool<T>(*context.memory_pool, std::forward<Args>(args)...) : nullptr;
}

// Appends one lobe record when pdf and the selection weight are positive.
void append_lobe(const spectral_value_t& value, float pdf, std::uint32_t flags, label_t label, float& total,
                 lobe_record_t**& tail, render_context_t& context);

// Appends one emission record when pdf and the selection weight are positive.
void append_emission(const spectral_value_t& value, float pdf, std::uint32_t flags, label_t label,
                     float& weight_sum, emission_record_t**& tail, render_context_t& context);

// The base of light scattering functions. A light supplies `evaluate`: the directional factor for wi
// (times |cos| at the light when `adjoint`), its density, lobe flags and label; and `sample_adjoint`.
// Lights cannot be sampled from the camera side: both forward samplings give value 0 and density 0.
class light_bsdf_t : public bsdf_t {
public:
    virtual spectral_value_t evaluate(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, bool adjoint,
                                      std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                      render_context_t& context) const = 0;

    // The cosine at the light is left out (it is the adjoint's).
    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float, std::uint32_t mask,
                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                          render_context_t& context) const override
    {
        return evaluate(wo, wi, mask, false, flags_out, label_out, pdf, context);
    }
    spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                              render_context_t& context) const override
    {
        std::uint32_t f = 0;
        label_t l;
        return evaluate(wo, wi, mask, false, f, l, pdf, context);
    }
    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float, std::uint32_t mask,
                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                  render_context_t& context) const override
    {
        return evaluate(wo, wi, mask, true, flags_out, label_out, pdf, context);
    }
    spectral_value_t eval_adjoint_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                      render_context_t& context) const override
    {
        std::uint32_t f = 0;
        label_t l;
        return evaluate(wo, wi, mask, true, f, l, pdf, context);
    }
    // At most one record: the evaluation's value times `scale`, when it has a density.
    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const override;
    spectral_value_t sample_bidir(const vector4_t&, bsdf_sample_t& sample, const sml::float2&, float, std::uint32_t,
                                  std::uint32_t&, label_t&, spectral_value_t&, float&,
                                  render_context_t&) const override
    {
        sample.pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    spectral_value_t sample(const vector4_t&, bsdf_sample_t& sample, const sml::float2&, float, std::uint32_t,
                            std::uint32_t&, label_t&, render_context_t&) const override
    {
        sample.pdf = 0.0f;
        return spectral_value_t(0.0f);
    }
    // The reverse outputs are 0: nothing reaches a light from the other way.
    spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& sample, const sml::float2& u2, float u1,
                                          std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                          spectral_value_t& reverse_weight, float& reverse_pdf,
                                          render_context_t& context) const override
    {
        reverse_weight = spectral_value_t(0.0f);
        reverse_pdf = 0.0f;
        return sample_adjoint(wo, sample, u2, u1, mask, flags_out, label_out, context);
    }

protected:
    // Copies the hit's frame and sets the lobe flags and label the function reports.
    light_bsdf_t(const surface_hit_t& hit, std::uint32_t lobes, label_t light_label)
    {
        Ng = hit.Ng;
        Ns = hit.Ns;
        S = hit.S;
        T = hit.T;
        flags = lobes;
        label = light_label;
    }
};

} // namespace quorvel

namespace quorvel {

// Emitted light as lights hand it on: a lane that is negative or not a number emits nothing and one
// beyond 1e30 emits 1e30, so that no input from a file or a host can put NaN or infinity into a pixel.
inline spectral_value_t emitted_light(spectral_value_t value)
{
    for (int i = 0; i < lanes; ++i) {
        const float v = value.lane[i];
        value.lane[i] = v > 0.0f ? (v < 1e30f ? v : 1e30f) : 0.0f;
    }
    return value;
}

// A scalar power the same way: what the emission sampler may weigh.
inline float emitted_power_value(float power) { return power > 0.0f ? (power < 1e30f ? power : 1e30f) : 0.0f; }

} // namespace quorvel
