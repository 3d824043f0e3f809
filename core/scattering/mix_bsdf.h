// The scattering function that blends up to N child functions with weights: the plain evaluations
// average the children, the choosing operations pick one child in proportion to its contribution. The
// children may be single, composite or mixed functions; they live in the same pool.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/scattering/lobe.h"
#include "core/scattering/lobe_choice.h"

namespace quorvel {

// Holds a fixed array of child functions with raw weights and offers two ways to combine them. The
// averaging path evaluates the children and returns the weighted mean of values and densities; the
// choosing path weighs the children's results, picks one with a random number and rescales it by
// the probability of that pick. The public overrides are thin wrappers that select template flags
// for the adjoint and reverse variants. Children are added first, since count and weight_sum drive
// each operation afterwards. The weights need not add up to 1, because the operations divide by
// their sum.
template <int N>
class mix_bsdf final : public bsdf_t {
public:
    explicit mix_bsdf(const surface_hit_t& hit) { copy_frame(*this, hit); }

    // The maker adds at most N children; a missing child is left out.
    void add_child(bsdf_t* child, float weight)
    {
        // A skipped child adds nothing to weight_sum either, so the remaining ones share the whole
        // weight: with weights 0.25 and 0.75 and the second child null, the first one counts
        // fully. Stored children stay contiguous, which lets the loops run to count without null
        // checks.
        if (!child || count >= N)
            return;
        children[count] = child;
        weights[count] = weight;
        ++count;
        // This sum is the divisor of every normalisation, so it has to change together with
        // weights and count.
        weight_sum = weight + weight_sum;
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
        return eval_average<false>(wo, wi, mask, pdf, context);
    }

    // Appends the children's records to one list through the shared tail reference, in the order
    // the children were added. Nested mixes work because scale carries the product of the outer
    // weights down to the leaves.
    void eval_lobes(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float scale, float& total,
                    lobe_record_t**& tail, render_context_t& context) const override
    {
        *tail = nullptr;
        // The list end was already written above, so a caller gets a properly terminated list even
        // from this early return, and total stays as it was.
        if (weight_sum == 0.0f)
            return;
        // With three weights of 1 and a scale of 1, each child receives a scale of about 1/3.
        // Children of weight 0 are skipped and add no records.
        const float normaliser = approx_reciprocal(weight_sum);
        for (int i = 0; i < count; ++i)
            if (weights[i] > 0.0f)
                children[i]->eval_lobes(wo, wi, mask, scale * weights[i] * normaliser, total, tail, context);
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
        return eval_average<true>(wo, wi, mask, pdf, context);
    }

    spectral_value_t sample_bidir(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                                  std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                  spectral_value_t& reverse_weight, float& reverse_pdf,
                                  render_context_t& context) const override
    {
        // The reverse results are references here and pointers in the shared template, so that the
        // variants without them can pass nullptr.
        return sample_choosing<false, true>(wo, sample_out, u2, u1, mask, flags_out, label_out, &reverse_weight,
                                            &reverse_pdf, context);
    }

    spectral_value_t sample(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                            std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                            render_context_t& context) const override
    {
        return sample_choosing<false, false>(wo, sample_out, u2, u1, mask, flags_out, label_out, nullptr, nullptr,
                                             context);
    }

    spectral_value_t sample_adjoint_bidir(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2,
                                          float u1, std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                          spectral_value_t& reverse_weight, float& reverse_pdf,
                                          render_context_t& context) const override
    {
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

    // Adds up the children's own counts, so a nested mix contributes all its matches. Weights play
    // no part: a child of weight 0 is still counted.
    std::int32_t matches(std::uint32_t mask) const override
    {
        std::int32_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += children[i]->matches(mask);
        return sum;
    }

    // Plain pointers that are not deleted here, as the children live in the pool. Only the first
    // count entries are in use.
    bsdf_t* children[N] = {};
    float weights[N] = {};
    std::int32_t count = 0;
    float weight_sum = 0.0f;

private:
    // Each child's weight over the sum, in every operation alike: the choosing operations estimate what
    // the averaging ones return, whatever the weights add up to. 0 for a sum of 0.
    float normalised_weight(int i) const { return weight_sum == 0.0f ? 0.0f : weights[i] * approx_reciprocal(weight_sum); }

    // Deterministic counterpart of eval_choosing: it takes no random number and reports no flags
    // or label, since its result belongs to the children together.
    template <bool adjoint>
    spectral_value_t eval_average(const vector4_t& wo, const vector4_t& wi, std::uint32_t mask, float& pdf,
                                  render_context_t& context) const
    {
        // Written before the early return, so the caller reads a density of 0 and not a stale
        // value when the weights add up to 0.
        pdf = 0.0f;
        if (weight_sum == 0.0f)
            return spectral_value_t(0.0f);
        spectral_value_t value(0.0f);
        float pdf_sum = 0.0f;
        for (int i = 0; i < count; ++i) {
            float p = 0.0f;
            const spectral_value_t v = adjoint ? children[i]->eval_adjoint_pdf(wo, wi, mask, p, context)
                                               : children[i]->eval_pdf(wo, wi, mask, p, context);
            // Raw weights are summed here and divided once after the loop. Weights 1 and 3 with
            // densities 0.2 and 0.4 give 1.4, then 1.4 / 4 = 0.35.
            value += weights[i] * v;
            pdf_sum += weights[i] * p;
        }
        const float normaliser = approx_reciprocal(weight_sum);
        pdf = pdf_sum * normaliser;
        return value * normaliser;
    }

    // Evaluates each child, then keeps one, picked by its weighted contribution and not by its
    // weight alone. With weights 0.5 and 0.5 and a second child that evaluates to zero, the first
    // is picked with probability 1 and half its value is returned.
    template <bool adjoint>
    spectral_value_t eval_choosing(const vector4_t& wo, const vector4_t& wi, float u, std::uint32_t mask,
                                   std::uint32_t& flags_out, label_t& label_out, float& pdf,
                                   render_context_t& context) const
    {
        // The three outputs are cleared up front because the return without a pick relies on them
        // being set.
        pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        spectral_value_t values[N];
        float pdfs[N] = {};
        std::uint32_t flags[N] = {};
        label_t labels[N];
        one_sample_choice_t<N> choice;
        for (int i = 0; i < count; ++i) {
            const spectral_value_t v = adjoint ? children[i]->eval_adjoint(wo, wi, u, mask, flags[i], labels[i], pdfs[i], context)
                                               : children[i]->eval(wo, wi, u, mask, flags[i], labels[i], pdfs[i], context);
            // The weight must be applied before the choice is weighed, so that the probabilities
            // follow what each child adds to the mix.
            values[i] = normalised_weight(i) * v;
            choice.weigh_evaluation(i, values[i], pdfs[i], context.lane_weight);
        }
        if (!choice.choose(count, u))
            return spectral_value_t(0.0f);
        const int c = choice.chosen();
        flags_out = flags[c];
        label_out = labels[c];
        // The density is the chosen child's own times the probability of its pick, while the value
        // is divided by that probability. This keeps the expected value over u equal to the
        // average.
        pdf = choice.pdf(pdfs[c]);
        return choice.value(values[c]);
    }

    // Samples all children with the same random numbers and returns one of them. Each has to be
    // sampled although a single result survives, because the pick depends on the weighted sample
    // weights. With reverse set, the caller must pass valid reverse pointers; otherwise they are
    // null and are not touched.
    template <bool adjoint, bool reverse>
    spectral_value_t sample_choosing(const vector4_t& wo, bsdf_sample_t& sample_out, const sml::float2& u2, float u1,
                                     std::uint32_t mask, std::uint32_t& flags_out, label_t& label_out,
                                     spectral_value_t* reverse_weight, float* reverse_pdf,
                                     render_context_t& context) const
    {
        // When no child is picked, direction is left untouched and the zero density and zero
        // weight mark the sample as empty.
        sample_out.pdf = 0.0f;
        flags_out = 0;
        label_out = label_t();
        // The template flag guards every dereference of these pointers, as the plain sampling
        // variants pass nullptr.
        if (reverse) {
            *reverse_weight = spectral_value_t(0.0f);
            *reverse_pdf = 0.0f;
        }
        spectral_value_t weights_out[N], reverse_weights[N];
        bsdf_sample_t samples[N];
        float reverse_pdfs[N] = {};
        std::uint32_t flags[N] = {};
        label_t labels[N];
        one_sample_choice_t<N> choice;
        for (int i = 0; i < count; ++i) {
            spectral_value_t w;
            if (reverse) {
                w = adjoint ? children[i]->sample_adjoint_bidir(wo, samples[i], u2, u1, mask, flags[i], labels[i],
                                                                reverse_weights[i], reverse_pdfs[i], context)
                            : children[i]->sample_bidir(wo, samples[i], u2, u1, mask, flags[i], labels[i],
                                                        reverse_weights[i], reverse_pdfs[i], context);
                // Reverse weights get the same normalisation as the forward ones and are handed to
                // the choice before it is made.
                reverse_weights[i] = normalised_weight(i) * reverse_weights[i];
                choice.weigh_reverse(i, reverse_weights[i], context.lane_weight);
            } else {
                w = adjoint ? children[i]->sample_adjoint(wo, samples[i], u2, u1, mask, flags[i], labels[i], context)
                            : children[i]->sample(wo, samples[i], u2, u1, mask, flags[i], labels[i], context);
            }
            weights_out[i] = normalised_weight(i) * w;
            choice.weigh_sample(i, weights_out[i], context.lane_weight);
        }
        if (!choice.choose(count, u1))
            return spectral_value_t(0.0f);
        const int c = choice.chosen();
        // Direction, density, flags and label must all come from the same index, or the sample
        // would describe a direction with another child's properties.
        sample_out.direction = samples[c].direction;
        sample_out.pdf = choice.pdf(samples[c].pdf);
        flags_out = flags[c];
        label_out = labels[c];
        // Needs the finished choice, so it comes after choose; it fills both reverse outputs from
        // the chosen child's values.
        if (reverse)
            choice.reverse(reverse_pdfs[c], reverse_weights[c], *reverse_pdf, *reverse_weight);
        return choice.value(weights_out[c]);
    }
};

} // namespace quorvel
