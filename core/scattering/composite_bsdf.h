// The scattering function of several lobes at one hit: densities summed over the admitted lobes, or one
// lobe chosen at random in proportion to its contribution (a one-sample estimate). The lobe types are
// template arguments; the loops over them unroll per instance.
#pragma once

#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

#include "core/scattering/lobe_choice.h"
#include "core/scattering/single_bsdf.h"

namespace quorvel {

// The mask a pair of directions admits lobes by: reflection lobes on the same side, transmission lobes
// otherwise (opposite sides, exactly 0 or NaN).
inline std::uint32_t side_mask(float s, std::uint32_t mask)
{
    return s > 0.0f ? mask & ~lobe_flags::transmission : mask & ~lobe_flags::reflection;
}

// All of a lobe's bits must be in the mask, not just one. Flags 9 pass mask 31, since 9 & 31 is 9,
// but flags 66 fail it, since 66 & 31 is only 2. This is why clearing a single bit in side_mask is
// enough to shut out a lobe.
inline bool lobe_admitted(std::uint32_t lobe_flags, std::uint32_t mask) { return (lobe_flags & mask) == lobe_flags; }

// Two normals are at work here: the geometric normal Ng decides which side a direction is on and
// supplies the cosine ratios, while the lobes see directions in the frame of the shading normal
// Ns. The two can disagree, so a direction drawn in the shading frame has to be tested against Ng
// again afterwards.
template <class... Lobes>
class composite_bsdf final : public bsdf_t {
public:
    static constexpr int lobe_count = static_cast<int>(sizeof...(Lobes));
    static_assert(lobe_count >= 2, "a single lobe is a single_bsdf");

    // The lobes are copied into the tuple, so the caller's lobe objects may go out of scope once
    // this returns.
    composite_bsdf(const surface_hit_t& hit, const Lobes&... lobes_) : lobes(lobes_...)
    {
        copy_frame(*this, hit);
        // The object's own flags and label describe the first lobe only. The choosing calls hand
        // out those of the chosen lobe through flags_out and label_out.
        flags = std::get<0>(lobes).flags;
        label = std::get<0>(lobes).label;
    }

    spectral_value_t eval(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                          std::uint32_t& flags_out, label_t& label_out, float& pdf,
                          render_context_t& context) const override
    {
        return eval_choosing<false>(wo, wi, u, mask, flags_out, label_out, pdf, context);
    }

    spectral_value_t eval_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                              render_context_t& context) const override
    {
        // Zeroed before the grazing exit, and also because eval_sum adds to pdf rather than
        // assigning it.
        pdf = 0.0f;
        if (is_grazing(wo, Ng))
            return spectral_value_t(0.0f);
        return eval_sum<false>(wo, wi, side_mask(dot3(wo, Ng) * dot3(wi, Ng), mask), pdf, context);
    }

    // Gives each admitted lobe its own record, with its own density and no choice probability. The
    // total is added to and never reset, so a caller can gather several calls into one list and
    // one sum.
    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const override
    {
        *tail = nullptr;
        if (is_grazing(wo, Ng))
            return;
        // The product of the two cosines is positive exactly when both directions lie on one side
        // of Ng, so its sign alone picks the kind of lobe.
        const std::uint32_t admitted = side_mask(dot3(wo, Ng) * dot3(wi, Ng), mask);
        const vector4_t lo = frame().to_local(wo), li = frame().to_local(wi);
        for_each_lobe([&](int, const auto& lobe) {
            if (!lobe_admitted(lobe.flags, admitted))
                return;
            const lobe_value_t v = lobe.eval(lo, li, context);
            // The tail is passed on by reference, so that each record goes after the one before it
            // and the caller can continue the list from there.
            append_lobe_record(scale * v.value, v.pdf, lobe.flags, lobe.label, total, tail, context);
        });
    }

    spectral_value_t eval_adjoint(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                  std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                  render_context_t& context) const override
    {
        return eval_choosing<true>(wo, wi, u, mask, flags_out, label_out, pdf, context);
    }

    spectral_value_t eval_adjoint_pdf(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                      render_context_t& context) const override
    {
        pdf = 0.0f;
        if (is_grazing(wo, Ng))
            return spectral_value_t(0.0f);
        // The ratio has the same sign as the product of the cosines, so it serves both as side
        // test and as factor. With cosines 0.5 for wi and -0.25 for wo it is -2: transmission
        // lobes are admitted and the value is doubled. The density is not scaled.
        const float g = dot3(wi, Ng) / dot3(wo, Ng);
        return std::fabs(g) * eval_sum<true>(wo, wi, side_mask(g, mask), pdf, context);
    }

    spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                                  std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                  spectral_value_t& reverse_weight, float& reverse_pdf,
                                  render_context_t& context) const override
    {
        // Set here because sample_choosing has several early exits that leave the reverse outputs
        // untouched.
        reverse_weight = spectral_value_t(0.0f);
        reverse_pdf = 0.0f;
        return sample_choosing<false, true>(wo, sample_out, u2, u1, mask, flags_out, label_out, &reverse_weight,
                                            &reverse_pdf, context);
    }

    spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                            std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                            render_context_t& context) const override
    {
        // The null pointers are never dereferenced: with reverse false, the condition that would
        // use them stops at its first operand.
        return sample_choosing<false, false>(wo, sample_out, u2, u1, mask, flags_out, label_out, nullptr, nullptr,
                                             context);
    }

    spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2,
                                          float u1, std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                          spectral_value_t& reverse_weight, float& reverse_pdf,
                                          render_context_t& context) const override
    {
        reverse_weight = spectral_value_t(0.0f);
        reverse_pdf = 0.0f;
        return sample_choosing<true, true>(wo, sample_out, u2, u1, mask, flags_out, label_out, &reverse_weight,
                                           &reverse_pdf, context);
    }

    spectral_value_t sample_adjoint(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                                    std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                    render_context_t& context) const override
    {
        return sample_choosing<true, false>(wo, sample_out, u2, u1, mask, flags_out, label_out, nullptr, nullptr,
                                            context);
    }

    std::int32_t matches(std::uint32_t mask) const override
    {
        // No directions are involved, so lobes of both sides are counted together.
        std::int32_t count = 0;
        for_each_lobe([&](int, const auto& lobe) { count += lobe_admitted(lobe.flags, mask) ? 1 : 0; });
        return count;
    }

    // The position in this tuple is the index used for the per-lobe arrays, for the choice and by
    // report, so the order of the template arguments also settles which lobe comes first at u = 0.
    std::tuple<Lobes...> lobes;

private:
    shading_frame_t frame() const { return shading_frame_t{S, T, Ns}; }

    // Calls f(index, lobe) for every lobe in tuple order.
    template <class F>
    void for_each_lobe(F&& f) const
    {
        for_each_lobe(std::forward<F>(f), std::index_sequence_for<Lobes...>{});
    }
    // The comma fold runs strictly left to right. A return inside the callback leaves only that
    // call, so it skips one lobe and the walk goes on.
    template <class F, std::size_t... I>
    void for_each_lobe(F&& f, std::index_sequence<I...>) const
    {
        (f(static_cast<int>(I), std::get<I>(lobes)), ...);
    }

    // Sums without choosing. The caller must have zeroed pdf and tested wo for grazing. As no
    // choice probability enters, the summed density of two overlapping lobes can integrate to more
    // than 1.
    template <bool adjoint>
    spectral_value_t eval_sum(const vector4_t& wo, const vector4_t& wi, std::uint32_t admitted, float& pdf,
                              render_context_t& context) const
    {
        const vector4_t lo = frame().to_local(wo), li = frame().to_local(wi);
        spectral_value_t value(0.0f);
        for_each_lobe([&](int, const auto& lobe) {
            if (!lobe_admitted(lobe.flags, admitted))
                return;
            // An ordinary conditional, so both branches are compiled and every lobe type needs
            // both eval and eval_adjoint.
            const lobe_value_t v = adjoint ? lobe.eval_adjoint(lo, li, context) : lobe.eval(lo, li, context);
            value += v.value;
            pdf += v.pdf;
        });
        return value;
    }

    // Evaluates every admitted lobe but returns one, picked by u. The chosen value is divided by
    // its choice probability and the density multiplied by it, so the value averaged over u equals
    // the sum that eval_sum gives.
    template <bool adjoint>
    spectral_value_t eval_choosing(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                   std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                   render_context_t& context) const
    {
        // The outputs get their empty values first, so each early exit below reports density 0,
        // flags 0 and a default label.
        pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        if (is_grazing(wo, Ng))
            return spectral_value_t(0.0f);
        const std::uint32_t admitted = side_mask(dot3(wo, Ng) * dot3(wi, Ng), mask);
        const vector4_t lo = frame().to_local(wo), li = frame().to_local(wi);
        spectral_value_t values[lobe_count];
        float pdfs[lobe_count] = {};
        one_sample_choice_t<lobe_count> choice;
        for_each_lobe([&](int i, const auto& lobe) {
            if (!lobe_admitted(lobe.flags, admitted))
                return;
            const lobe_value_t v = adjoint ? lobe.eval_adjoint(lo, li, context) : lobe.eval(lo, li, context);
            values[i] = v.value;
            pdfs[i] = v.pdf;
            // The lane weight of the context enters the choice, so lobes compete by what they add
            // to this path. If it is 0 in all lanes no lobe can be chosen, even when the lobes
            // themselves are not black.
            choice.weigh_evaluation(i, v.value, v.pdf, context.lane_weight);
        });
        if (!choice.choose(lobe_count, u))
            return spectral_value_t(0.0f);
        const int c = choice.chosen();
        report(c, flags_out, label_out);
        pdf = choice.pdf(pdfs[c]);
        spectral_value_t value = choice.value(values[c]);
        // The same cosine ratio that eval_adjoint_pdf applies, which keeps the chosen and the
        // summed adjoint values consistent.
        if (adjoint)
            value *= std::fabs(dot3(wi, Ng) / dot3(wo, Ng));
        return value;
    }

    // Draws a direction from every lobe the mask allows, chooses one by weight, then checks that
    // its direction lies on the side its kind belongs to. With lobe weights 0.6 and 0.2 the first
    // is chosen with probability 0.75: its density is multiplied by 0.75 and its weight becomes
    // 0.6 / 0.75 = 0.8.
    template <bool adjoint, bool reverse>
    spectral_value_t sample_choosing(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u,
                                     std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                     spectral_value_t* reverse_weight, float* reverse_pdf,
                                     render_context_t& context) const
    {
        sample_out.direction = vector4_t{0.0f, 0.0f, 0.0f, 0.0f};
        sample_out.pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        // the plain form with reverse tests the sampled direction instead
        const bool tests_wo = adjoint || !reverse;
        // The adjoint forms divide by the cosine of wo further down, so they need this test before
        // any lobe is sampled.
        if (tests_wo && is_grazing(wo, Ng))
            return spectral_value_t(0.0f);
        const vector4_t lo = frame().to_local(wo);
        lobe_sample_t samples[lobe_count];
        one_sample_choice_t<lobe_count> choice;
        for_each_lobe([&](int i, const auto& lobe) {
            // The caller's mask is used as it is, because the side is unknown until a direction
            // exists. The side test follows after the choice.
            if (!lobe_admitted(lobe.flags, mask))
                return;
            // All lobes share the same u2; u is kept for the choice alone. The template keyword is
            // needed because the type of lobe depends on a template parameter.
            samples[i] = lobe.template sample_form<adjoint, reverse>(lo, u2, context);
            choice.weigh_sample(i, samples[i].weight, context.lane_weight);
            if (reverse)
                choice.weigh_reverse(i, samples[i].reverse_weight, context.lane_weight);
        });
        if (!choice.choose(lobe_count, u))
            return spectral_value_t(0.0f);
        const int c = choice.chosen();
        const lobe_sample_t& s = samples[c];
        // Reported before the side tests, so a rejected sample still names its lobe and keeps its
        // direction, with density and weight 0.
        report(c, flags_out, label_out);
        sample_out.direction = frame().to_world(s.direction);
        const float cos_i = dot3(sample_out.direction, Ng), cos_o = dot3(wo, Ng);
        // Only the plain form with reverse gets here untested, and it divides by cos_i next.
        if (!tests_wo && std::fabs(cos_i) < bsdf_epsilon)
            return spectral_value_t(0.0f);
        // the side of the chosen sample: a product for the plain form, ratios where the form divides anyway
        const float side = adjoint ? cos_i / cos_o : reverse ? cos_o / cos_i : cos_o * cos_i;
        // A reflection sample that ends up below Ng while wo is above has a negative side, so the
        // reflection bit is cleared and the sample dropped.
        if (!lobe_admitted(lobe_flags_of(c), side_mask(side, mask)))
            return spectral_value_t(0.0f);
        sample_out.pdf = choice.pdf(s.pdf);
        // The adjoint test stands last so that choice.reverse still runs and fills the reverse
        // outputs in the adjoint form. Only the plain form scales them, by |cos_o / cos_i|, since
        // its reverse is an adjoint value.
        if (reverse && choice.reverse(s.reverse_pdf, s.reverse_weight, *reverse_pdf, *reverse_weight) && !adjoint)
            *reverse_weight *= std::fabs(side);
        spectral_value_t weight = choice.value(s.weight);
        if (adjoint)
            weight *= std::fabs(side);
        return weight;
    }

    // The tuple's elements differ in type and cannot be indexed at run time, so the lobe is found
    // by walking all of them and comparing positions.
    std::uint32_t lobe_flags_of(int c) const
    {
        std::uint32_t f = 0;
        for_each_lobe([&](int i, const auto& lobe) {
            if (i == c)
                f = lobe.flags;
        });
        return f;
    }
    // Writes only on a match, so callers set both outputs beforehand.
    void report(int c, std::uint32_t& flags_out, label_t& label_out) const
    {
        for_each_lobe([&](int i, const auto& lobe) {
            if (i == c) {
                flags_out = lobe.flags;
                label_out = lobe.label;
            }
        });
    }
};

} // namespace quorvel
