// The scattering function of one lobe: the grazing cut-off, the side test against the geometric normal,
// the mask tests and the shading-normal correction of the adjoint forms around a lobe that only sees
// local directions. The lobe type is a template argument, so nothing below the ten operations is virtual.
#pragma once

#include <cmath>

#include "core/scattering/lobe.h"

namespace quorvel {

// Whether a lobe of `flags` takes part for a pair whose geometric side product (or ratio) is `s`: the
// same side admits reflection lobes only, opposite sides transmission lobes only; exactly 0 (or NaN)
// restricts nothing.
inline bool side_admits(float s, std::uint32_t mask, std::uint32_t flags)
{
    // Clearing the transmission bit and then asking for equality means that a lobe carrying that
    // bit fails here under every mask. A lobe of flags 10, transmission with diffuse, comes out as
    // 8 at most and is rejected, while flags 17 pass if the mask holds both of their bits.
    if (s > 0.0f)
        return (mask & ~lobe_flags::transmission & flags) == flags;
    if (s < 0.0f)
        return (mask & ~lobe_flags::reflection & flags) == flags;
    return true;
}

// The comparison is strict, so a cosine of exactly bsdf_epsilon still passes, from either side of
// the surface. The adjoint forms rely on this test to keep the divisor dot3(wo, Ng) away from 0.
inline bool is_grazing(const vector4_t& w, const vector4_t& Ng) { return std::fabs(dot3(w, Ng)) < bsdf_epsilon; }

// Appends one record for a lobe value at the tail when its density and weight are positive.
inline void append_lobe_record(const spectral_value_t& value, float pdf, std::uint32_t flags, label_t label,
                               float& total, lobe_record_t**& tail, render_context_t& context)
{
    // Written as a negation so that a NaN density is dropped as well, and placed ahead of the
    // division by pdf.
    if (!(pdf > 0.0f))
        return;
    // The lane average of value over density, with each lane scaled by the context. A lane whose
    // context weight is 0 adds nothing, so a path reduced to one lane is weighted by that lane
    // alone.
    const float weight = mean(value / pdf * context.lane_weight);
    if (!(weight > 0.0f) || !context.memory_pool)
        return;
    lobe_record_t* record = make_in_pool<lobe_record_t>(*context.memory_pool);
    if (!record)
        return;
    // The value is stored without the context's lane weight, which enters the record's weight
    // only.
    record->value = value;
    record->pdf = pdf;
    record->weight = weight;
    record->flags = flags;
    record->label = label;
    record->next = nullptr;
    *tail = record;
    // The tail now addresses the new record's own link, so the next append hangs behind it. The
    // early returns above leave both tail and total as they were.
    tail = &record->next;
    total += weight;
}

// Directions reach the lobe in the frame of S, T and Ns, but sides and grazing are judged against
// Ng, so a tilted shading normal cannot change which side a pair counts as. Evaluation knows both
// directions and tests them before it calls the lobe; sampling can test only the mask beforehand
// and the side once a direction is drawn.
template <class Lobe>
class single_bsdf final : public bsdf_t {
public:
    single_bsdf(const surface_hit_t& hit, const Lobe& lobe_) : lobe(lobe_)
    {
        copy_frame(*this, hit);
        // The mask and side tests read these copies, so changing the flags of the public lobe
        // member after construction does not affect them.
        flags = lobe.flags;
        label = lobe.label;
    }

    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float, std::uint32_t mask,
                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                          render_context_t& context) const override
    {
        flags_out = flags;
        label_out = label;
        return eval_pdf(wo, wi, mask, pdf, context);
    }

    spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                              render_context_t& context) const override
    {
        pdf = 0.0f;
        // Only the sign matters here, so a product serves and no division is needed. The density
        // was zeroed first, which is what a rejected pair reports.
        if (is_grazing(wo, Ng) || !side_admits(dot3(wi, Ng) * dot3(wo, Ng), mask, flags))
            return spectral_value_t(0.0f);
        const lobe_value_t v = lobe.eval(frame().to_local(wo), frame().to_local(wi), context);
        pdf = v.pdf;
        return v.value;
    }

    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const override
    {
        *tail = nullptr;
        // Rejection comes after the list has been terminated, so the caller can walk it even when
        // nothing is appended.
        if (is_grazing(wo, Ng) || !side_admits(dot3(wi, Ng) * dot3(wo, Ng), mask, flags))
            return;
        const lobe_value_t v = lobe.eval(frame().to_local(wo), frame().to_local(wi), context);
        // The scale is applied before the record is made, so it shows in both the stored value and
        // the weight; a scale of 0 yields no record.
        append_lobe_record(scale * v.value, v.pdf, flags, label, total, tail, context);
    }

    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float, std::uint32_t mask,
                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                  render_context_t& context) const override
    {
        flags_out = flags;
        label_out = label;
        return eval_adjoint_pdf(wo, wi, mask, pdf, context);
    }

    spectral_value_t eval_adjoint_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                      render_context_t& context) const override
    {
        pdf = 0.0f;
        if (is_grazing(wo, Ng))
            return spectral_value_t(0.0f);
        // The ratio has the sign of the product used in the plain form, and its size is needed
        // below. With cosines 0.3 for wi and -0.6 for wo, g is -0.5: opposite sides, and the
        // lobe's value is halved.
        const float g = dot3(wi, Ng) / dot3(wo, Ng);
        if (!side_admits(g, mask, flags))
            return spectral_value_t(0.0f);
        const lobe_value_t v = lobe.eval_adjoint(frame().to_local(wo), frame().to_local(wi), context);
        pdf = v.pdf;
        // The factor corrects the value only; the density stays the lobe's own, because it
        // describes how directions are drawn.
        return std::fabs(g) * v.value;
    }

    spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float,
                                  std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                  spectral_value_t& reverse_weight, float& reverse_pdf,
                                  render_context_t& context) const override
    {
        sample_out.pdf = 0.0f;
        reverse_pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        // The mask is tested before the lobe is called, so a masked-out lobe draws nothing. On
        // this return reverse_weight and the sample's direction keep what the caller had in them.
        if ((flags & mask) != flags)
            return spectral_value_t(0.0f);
        const lobe_sample_t s = lobe.sample_bidir(frame().to_local(wo), u2, context);
        reverse_weight = s.reverse_weight;
        reverse_pdf = s.reverse_pdf;
        const float cos_i = write_sample(s, sample_out, flags_out, label_out);
        // The grazing test falls on the sampled direction instead of wo, because cos_i is the
        // divisor below. By now the sample and the unscaled reverse values have been written, and
        // they stay written.
        if (std::fabs(cos_i) < bsdf_epsilon)
            return spectral_value_t(0.0f);
        const float r = dot3(wo, Ng) / cos_i;
        if (!side_admits(r, mask, flags))
            return spectral_value_t(0.0f);
        // The reverse of a plain sample is an adjoint one with the directions swapped, so it alone
        // takes the ratio. Cosines of 0.6 for wo and -0.3 for the sample give r = -2 and double
        // the reverse weight.
        reverse_weight = std::fabs(r) * reverse_weight;
        return s.weight;
    }

    spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float,
                            std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                            render_context_t& context) const override
    {
        sample_out.pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        if ((flags & mask) != flags)
            return spectral_value_t(0.0f);
        // once, before the lobe's library calls make the compiler read wo again
        const float cos_o = dot3(wo, Ng);
        if (std::fabs(cos_o) < bsdf_epsilon)
            return spectral_value_t(0.0f);
        const lobe_sample_t s = lobe.sample(frame().to_local(wo), u2, context);
        const float cos_i = write_sample(s, sample_out, flags_out, label_out);
        // The side is known only after sampling, so a rejection here returns weight 0 while
        // sample_out already holds a direction and a density. Callers have to go by the returned
        // weight.
        if (!side_admits(cos_i * cos_o, mask, flags))
            return spectral_value_t(0.0f);
        return s.weight;
    }

    spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2,
                                          float, std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                          spectral_value_t& reverse_weight, float& reverse_pdf,
                                          render_context_t& context) const override
    {
        sample_out.pdf = 0.0f;
        reverse_pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        if ((flags & mask) != flags || is_grazing(wo, Ng))
            return spectral_value_t(0.0f);
        const lobe_sample_t s = lobe.sample_adjoint_bidir(frame().to_local(wo), u2, context);
        // Here the roles are exchanged: the reverse of an adjoint sample is the plain form, so its
        // weight stays unscaled and the forward weight takes the ratio.
        reverse_weight = s.reverse_weight;
        reverse_pdf = s.reverse_pdf;
        const float g = write_sample(s, sample_out, flags_out, label_out) / dot3(wo, Ng);
        if (!side_admits(g, mask, flags))
            return spectral_value_t(0.0f);
        return std::fabs(g) * s.weight;
    }

    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override
    {
        sample_out.pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        if ((flags & mask) != flags || is_grazing(wo, Ng))
            return spectral_value_t(0.0f);
        const lobe_sample_t s = lobe.sample_adjoint(frame().to_local(wo), u2, context);
        const float g = write_sample(s, sample_out, flags_out, label_out) / dot3(wo, Ng);
        if (!side_admits(g, mask, flags))
            return spectral_value_t(0.0f);
        return std::fabs(g) * s.weight;
    }

    // Every bit of the lobe must be in the mask; sharing some is not enough.
    std::int32_t matches(std::uint32_t mask) const override { return (flags & mask) == flags ? 1 : 0; }

    Lobe lobe;

private:
    shading_frame_t frame() const { return shading_frame_t{S, T, Ns}; }

    // Writes the sample's world direction, density, flags and label; returns its geometric cosine.
    float write_sample(const lobe_sample_t& s, bsdf_sample_t& sample_out, std::uint32_t& flags_out,
                       label_t& label_out) const
    {
        flags_out = flags;
        label_out = label;
        // The cosine returned below is taken from this world direction and Ng, not from the local
        // z, which would measure against Ns.
        sample_out.direction = frame().to_world(s.direction);
        sample_out.pdf = s.pdf;
        return dot3(sample_out.direction, Ng);
    }
};

} // namespace quorvel
